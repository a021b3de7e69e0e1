/*
 * Decides whether an output path may be written: it reduces the path to one canonical absolute
 * form, then compares that form, and after it device and inode, with the files to protect. An
 * existing path is resolved by realpath; for an absent one a lexical split yields the parent,
 * which is resolved instead, and the last name is joined back on. The wider guards chain the
 * single-file check and stop at the first failure. No state is kept, so a verdict describes the
 * disk at the time of the call. Only prepare_document_output changes the disk, making parent
 * folders before it asks the guards.
 */
#include "pcap/editing/output_path.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include <fmt/format.h>

#include "base/temp_file.hpp"

namespace pcap {
namespace {

constexpr const char* kNoFileNameText = "export output path must name a file";

// The path split as the system reads it: empty and "." components dropped, so "a//b/./" is a and b.
struct LexicalPath {
  bool absolute = false;
  // Views into the text given to split_path, which must outlive this struct.
  std::vector<std::string_view> parts;
};

LexicalPath split_path(std::string_view path) {
  LexicalPath out;
  out.absolute = !path.empty() && path.front() == '/';
  std::size_t start = 0;
  // The bound includes size() so that an empty last piece ends the loop normally: for "a/" the
  // pass at start 2 finds an empty part, drops it and moves start to 3.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out.parts.push_back(part);
    start = end + 1;
  }
  return out;
}

// The final component when it is a name (not "..").
std::optional<std::string_view> final_name(const LexicalPath& p) {
  if (p.parts.empty() || p.parts.back() == "..") return std::nullopt;
  return p.parts.back();
}

std::string parent_text(const LexicalPath& p) {
  // Components stay as written, ".." included, since behind a symbolic link only realpath can tell
  // where ".." leads. "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
  std::string out = p.absolute ? "/" : "";
  for (std::size_t i = 0; i + 1 < p.parts.size(); ++i) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += p.parts[i];
  }
  return out.empty() ? std::string(".") : out;
}

// realpath(3): Ok with the canonical path, or the errno.
tindral::expected<std::string, int> canonical(const std::string& path) {
  // Reported as an absent path, so require_output_file_name goes on to its lexical branch and
  // answers that the name is missing.
  if (path.empty()) return tindral::unexpected<int>(ENOENT);
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return tindral::unexpected<int>(errno);
  return std::string(buf);
}

std::string join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool same_file_on_disk(const struct stat& a, const struct stat& b) {
  // Inode numbers repeat across file systems, so the device has to match too.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

Result<std::string> require_output_file_name(const std::string& output) {
  auto resolved = canonical(output);
  if (resolved) return *resolved;
  // ENOENT alone goes on, as it may mean just that the file is new. Resolving the parent then
  // separates a new name in an existing folder from a missing folder, which fails below.
  if (resolved.error() != ENOENT) return fail(tindral::io_error(resolved.error()));
  const LexicalPath lexical = split_path(output);
  const auto name = final_name(lexical);
  if (!name) return fail(kNoFileNameText, ErrorKind::Io);
  auto parent = canonical(parent_text(lexical));
  if (!parent) return fail(tindral::io_error(parent.error()));
  return join(*parent, *name);
}

Result<void> check_output_not_same_file(const std::string& protected_path, const std::string& output,
                                        std::string_view what) {
  auto protected_canonical = canonical(protected_path);
  if (!protected_canonical) return fail(tindral::io_error(protected_canonical.error()));
  auto resolved = require_output_file_name(output);
  if (!resolved) return fail(resolved.error());
  bool same = *protected_canonical == *resolved;
  // Status only, never an open: a FIFO at the output must not block us, a write-only file must not fail.
  struct stat out_st {};
  // Hard links to one file have different canonical paths, so unequal texts do not yet prove
  // different files.
  if (!same && ::stat(output.c_str(), &out_st) == 0) {
    struct stat prot_st {};
    if (::stat(protected_path.c_str(), &prot_st) != 0) return fail(tindral::io_error(errno));
    same = same_file_on_disk(out_st, prot_st);
  }
  if (same) return fail(fmt::format("export output must not overwrite the {}", what), ErrorKind::Io);
  return {};
}

Result<void> check_output_not_source(const std::string& source_path, const std::string& output) {
  return check_output_not_same_file(source_path, output, "source capture");
}

Result<void> check_output_not_index(const std::string& index_path, const std::string& output) {
  auto checked = check_output_not_same_file(index_path, output, "capture index");
  if (!checked) return checked;
  auto index_canonical = canonical(index_path);
  if (!index_canonical) return fail(tindral::io_error(index_canonical.error()));
  auto resolved = require_output_file_name(output);
  if (!resolved) return fail(resolved.error());
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    // Built on the canonical path, so an index reached through a link at /tmp/i to /data/cap.db is
    // checked against /data/cap.db-wal.
    const std::string candidate = *index_canonical + suffix;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0) {
      auto journal = check_output_not_same_file(candidate, output, "capture index journal");
      if (!journal) return journal;
    } else if (errno != ENOENT) {
      // Any other error leaves open whether the journal exists, so the check fails instead of
      // passing over it.
      return fail(tindral::io_error(errno));
    }
    // An absent journal has no inode to compare, yet SQLite may create it later under this name,
    // so the path text decides.
    if (*resolved == candidate) return fail("export output must not overwrite a capture index journal", ErrorKind::Io);
  }
  return {};
}

Result<void> check_output_not_capture_files(const std::string& source_path, const std::string& index_path,
                                            const std::string& output) {
  if (auto c = check_output_not_source(source_path, output); !c) return c;
  return check_output_not_index(index_path, output);
}

Result<void> prepare_document_output(const std::string& source_path, const std::string& index_path,
                                     const std::string& output) {
  const LexicalPath lexical = split_path(output);
  if (final_name(lexical)) {
    // Resolving a path through a folder that does not exist fails; once the folder is made, "missing/.."
    // leads back to where the kernel will put the file, which is what must be judged.
    const std::string parent = parent_text(lexical);
    struct stat st {};
    // Other stat errors are left to the guards, which meet them again when they resolve the path.
    if (::stat(parent.c_str(), &st) != 0 && errno == ENOENT) {
      std::error_code ec;
      std::filesystem::create_directories(parent, ec);
      if (ec) return fail(tindral::io_error(ec.value()));
    }
  }
  return check_output_not_capture_files(source_path, index_path, output);
}

bool extension_is_pcapng(std::string_view output) {
  // The split is a temporary, but its views point into output, so name stays valid after this
  // line.
  const auto name = final_name(split_path(output));
  if (!name) return false;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name->substr(dot + 1);
  if (ext.size() != 6) return false;
  static constexpr std::string_view want = "pcapng";
  for (std::size_t i = 0; i < 6; ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != want[i]) return false;
  }
  return true;
}

}  // namespace pcap
