// Reading recipe files: what the path names, how much of it, and whether its bytes are a recipe.
#include "pcap/model/recipe_reader.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <span>

#include <fmt/format.h>

#include "base/fd.hpp"
#include "base/temp_file.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

namespace {

constexpr const char* kNotRegularText = "recipe file is not a regular file";
constexpr const char* kTooLargeText = "recipe file is larger than 64 MiB";
constexpr const char* kNotUtf8Text = "stream did not contain valid UTF-8";

// O_NONBLOCK so that opening a FIFO without a writer returns at once; O_NOCTTY so that a terminal never
// becomes the process's controlling terminal. Both are harmless for the regular files that are read.
Result<tindral::Fd> open_recipe(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(tindral::os_error_message(errno), ErrorKind::Io);
  return tindral::Fd(fd);
}

// Reads to the end, at most the cap plus one byte, so a file that grew since fstat is still refused.
Result<std::string> read_bounded(int fd, std::uint64_t size_hint) {
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(std::min(size_hint, kMaxRecipeFileBytes)) + 1);
  std::size_t filled = 0;
  for (;;) {
    auto got = tindral::read_up_to(
        fd, std::as_writable_bytes(std::span<char>(bytes.data() + filled, bytes.size() - filled)));
    if (!got) return fail(std::move(got.error()));
    filled += *got;
    if (filled > kMaxRecipeFileBytes) return fail(kTooLargeText, ErrorKind::Io);
    if (filled < bytes.size()) break;  // the end of the file came first
    bytes.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(bytes.size()) * 2, kMaxRecipeFileBytes + 1)));
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

Result<SavedRecipeFile> parse_recipe_file(std::string_view bytes) {
  if (!text::is_valid_utf8(bytes)) return fail(kNotUtf8Text, ErrorKind::InvalidData);
  auto recipe = deserialize_saved_recipe(bytes);
  if (!recipe) return fail(std::move(recipe.error()));
  if (recipe->schema != kRecipeSchema) {
    return fail(fmt::format("Unsupported recipe schema '{}'.", recipe->schema), ErrorKind::InvalidData);
  }
  return recipe;
}

Result<SavedRecipeFile> read_recipe_file(const std::string& path) {
  auto fd = open_recipe(path);
  if (!fd) return fail(std::move(fd.error()));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return fail(tindral::os_error_message(errno), ErrorKind::Io);
  if (!S_ISREG(st.st_mode)) return fail(kNotRegularText, ErrorKind::Io);
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxRecipeFileBytes) {
    return fail(kTooLargeText, ErrorKind::Io);
  }
  auto bytes = read_bounded(fd->get(), static_cast<std::uint64_t>(st.st_size));
  if (!bytes) return fail(std::move(bytes.error()));
  return parse_recipe_file(*bytes);
}

}  // namespace pcap
