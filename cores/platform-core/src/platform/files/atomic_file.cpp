/*
 * An output is written to a temporary file in the target's own folder and takes the target's name
 * by a rename, so readers meet the old content or the new. begin_output_file checks and creates,
 * write_all fills, and commit_output_file syncs, checks again and renames; write_file_atomically
 * runs these steps in that order. persist_output_file does the final part for a temporary file
 * known only by its path.
 */
#include "platform/files/atomic_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

tindral::unexpected<IoError> io_fail(IoError e) { return tindral::unexpected<IoError>(std::move(e)); }

// The message of a write that accepted nothing is ours, not the system's: keep it as it is.
IoError from_os(const tindral::OsError& e) {
  // Code 0 marks a message with no system error behind it; looking up error 0 would replace it
  // with a meaningless text.
  return e.code == 0 ? IoError{IoError::Kind::Os, 0, e.message} : IoError::os(e.code);
}

}  // namespace

IoError IoError::os(int errnum) {
  return IoError{Kind::Os, errnum, tindral::os_error_message(errnum)};
}

IoError IoError::of(Kind kind) {
  switch (kind) {
    case Kind::IsADirectory: return IoError{kind, 0, "is a directory"};
    case Kind::PermissionDenied: return IoError{kind, 0, "permission denied"};
    case Kind::AlreadyExists: return IoError{kind, 0, "entity already exists"};
    case Kind::InvalidInput: return IoError{kind, 0, "cannot make an empty path absolute"};
    case Kind::Os: break;
  }
  return IoError{Kind::Os, 0, "unknown error"};
}

IoResult<void> PendingOutputFile::write_all(std::span<const std::byte> bytes) {
  auto written = temp_.write_all(bytes);
  if (!written) return io_fail(from_os(written.error()));
  return {};
}

IoResult<void> check_output_target(const std::string& target, bool overwrite) {
  struct stat st {};
  if (overwrite) {
    // stat follows a symbolic link, so the checks apply to what the link points to. An absent
    // target is fine.
    if (::stat(target.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return io_fail(IoError::of(IoError::Kind::IsADirectory));
      // Tests the write bits of owner, group and others together: mode 0444 gives 0 and is
      // refused, 0644 gives 0200 and passes. A rename needs write access to the folder only, so it
      // would replace a read-only file without this check.
      if ((st.st_mode & 0222) == 0) return io_fail(IoError::of(IoError::Kind::PermissionDenied));
    } else if (errno != ENOENT) {
      return io_fail(IoError::os(errno));
    }
  } else {
    // lstat looks at the entry itself, so even a dangling symbolic link counts as existing.
    if (::lstat(target.c_str(), &st) == 0) return io_fail(IoError::of(IoError::Kind::AlreadyExists));
    if (errno != ENOENT) return io_fail(IoError::os(errno));
  }
  struct stat parent {};
  // A parent that cannot be examined is not an error here; creating the temporary file there
  // reports the problem.
  if (::stat(tindral::parent_folder_of(target).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode) &&
      (parent.st_mode & 0222) == 0)
    return io_fail(IoError::of(IoError::Kind::PermissionDenied));
  return {};
}

IoResult<PendingOutputFile> begin_output_file(const std::string& target, bool overwrite) {
  auto checked = check_output_target(target, overwrite);
  if (!checked) return io_fail(checked.error());
  // With overwriting allowed, an empty target passes the check, because stat fails on it with
  // ENOENT.
  if (target.empty()) return io_fail(IoError::of(IoError::Kind::InvalidInput));
  std::error_code ec;
  // Fixing the absolute path now keeps the commit on the same target if the working directory
  // changes in between.
  const fs::path absolute = fs::absolute(fs::path(target), ec);
  if (ec) return io_fail(IoError::os(ec.value()));
  // A rename cannot cross file systems, so the temporary file is created in the target's folder.
  auto temp = tindral::TempFile::create(tindral::parent_folder_of(absolute.string()), ".output-", ".part");
  if (!temp) return io_fail(IoError::os(temp.error().code));
  return PendingOutputFile(absolute.string(), std::move(*temp), overwrite);
}

IoResult<void> commit_output_file(PendingOutputFile pending) {
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on incomplete content.
  auto synced = pending.temp_.sync();
  if (!synced) return io_fail(IoError::os(synced.error().code));  // dropping deletes the temporary file
  auto checked = check_output_target(pending.target_, pending.overwrite_);
  if (!checked) return io_fail(checked.error());
  auto renamed = pending.temp_.rename_to(pending.target_, pending.overwrite_);
  if (!renamed) {
    // Another process can create the target between the check and the rename. The refused rename
    // then gives the same error kind as the check.
    if (!pending.overwrite_ && renamed.error().code == EEXIST)
      return io_fail(IoError::of(IoError::Kind::AlreadyExists));
    return io_fail(IoError::os(renamed.error().code));
  }
  tindral::sync_folder_of(pending.target_);
  return {};
}

IoResult<void> persist_output_file(const std::string& temp_path, const std::string& target, bool overwrite) {
  auto checked = check_output_target(target, overwrite);
  // Only a path is held here, with no owner to delete the file, so each failure branch unlinks it
  // explicitly.
  if (!checked) {
    ::unlink(temp_path.c_str());
    return io_fail(checked.error());
  }
  const int err = tindral::rename_path(temp_path, target, overwrite);
  if (err != 0) {
    ::unlink(temp_path.c_str());
    if (!overwrite && err == EEXIST) return io_fail(IoError::of(IoError::Kind::AlreadyExists));
    return io_fail(IoError::os(err));
  }
  tindral::sync_folder_of(target);
  return {};
}

IoResult<void> write_file_atomically(const std::string& target, std::span<const std::byte> bytes) {
  const fs::path parent = fs::path(target).parent_path();
  // A bare name such as "notes.txt" has no parent part, and there is no folder to create.
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return io_fail(IoError::os(ec.value()));
  }
  auto pending = begin_output_file(target, true);
  if (!pending) return io_fail(pending.error());
  auto written = pending->write_all(bytes);
  if (!written) return io_fail(written.error());
  return commit_output_file(std::move(*pending));
}

IoResult<void> write_file_atomically(const std::string& target, std::string_view bytes) {
  return write_file_atomically(target, std::as_bytes(std::span<const char>(bytes.data(), bytes.size())));
}

}  // namespace platform
