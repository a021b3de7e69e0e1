// The temporary file beside an output: every file the system writes for the user (exported captures,
// manifests, briefs, reports, settings) is written into one of these and renamed over its target, so a
// reader never sees half a file and a failed write never destroys the previous one.
//
// Sections: System errors and writes · Names · The temporary file · Renames and folder syncs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/expected.hpp"
#include "base/fd.hpp"
#include "base/result.hpp"

namespace tindral {

// [SECTION] System errors

// "<strerror text> (os error N)": how a failed system call reads to the user.
std::string os_error_message(int errnum);

// A failed system call: its errno and the text shown to the user (normally os_error_message(code)).
struct OsError {
  int code = 0;
  std::string message;
  static OsError of(int errnum) { return OsError{errnum, os_error_message(errnum)}; }
};

template <class T>
using OsResult = expected<T, OsError>;

// A failed system call as the error of an operation: its text, of kind Io.
inline Error io_error(int errnum) { return Error(os_error_message(errnum), ErrorKind::Io); }
inline Error io_error(const OsError& e) { return Error(e.message, ErrorKind::Io); }
// The error of open_regular_file's errno in this form: 0 says the path is no regular file.
inline Error regular_file_error(int errnum) {
  return errnum == 0 ? Error(kNotRegularFileText, ErrorKind::Io) : io_error(errnum);
}

// Writes all bytes to fd at its file position (write_all) or at an offset (write_all_at, pwrite: the position
// is not used or moved), retrying interrupted and short writes. A write that accepts nothing fails with code 0
// and "failed to write whole buffer". Bytes written before a failure stay written.
OsResult<void> write_all(int fd, std::span<const std::byte> bytes);
OsResult<void> write_all_at(int fd, std::uint64_t offset, std::span<const std::byte> bytes);

// [SECTION] Names

// count characters drawn uniformly from A-Z, a-z and 0-9 with the operating system's random source.
std::string random_alphanumeric(std::size_t count);

// The folder that holds path: its parent, or "." when it has none or an empty one. Lexical only.
std::string parent_folder_of(const std::string& path);

// [SECTION] The temporary file

// How a temporary file is opened.
struct TempFileOptions {
  mode_t mode = 0600;         // permission bits of the new file (the process umask still applies)
  bool read_write = false;    // O_RDWR instead of O_WRONLY
  unsigned attempts = 65536;  // names drawn before giving up when each one already exists
};

// The text when every drawn name already existed.
inline constexpr const char* kTooManyTempFilesText = "too many temporary files exist";

// Owns a new file created exclusively (O_EXCL, so an existing file or link is never opened) and its
// descriptor. Dropped without a successful rename_to it is closed and deleted (a failed delete is ignored).
// Move-only; not shared between threads.
class TempFile {
 public:
  // Creates the file named prefix + 6 random letters or digits + suffix in folder. Fails with the OS error of the open (missing or unwritable folder) or, when
  // options.attempts names in a row already existed, with code EEXIST and kTooManyTempFilesText.
  static OsResult<TempFile> create(const std::string& folder, std::string_view prefix, std::string_view suffix,
                                   const TempFileOptions& options = TempFileOptions());

  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile(TempFile&& o) noexcept;
  TempFile& operator=(TempFile&& o) noexcept;
  ~TempFile();

  int fd() const noexcept { return fd_; }
  const std::string& path() const noexcept { return path_; }

  // Writes all bytes at the file position, retrying interrupted and short writes. A write that accepts
  // nothing fails with "failed to write whole buffer". Leaves the bytes written so far in place.
  OsResult<void> write_all(std::span<const std::byte> bytes);

  // Flushes data and metadata to the storage device (fsync, repeated when a signal interrupts it).
  OsResult<void> sync();

  // Renames the file to target in one step: replacing an existing entry when replace is set, else with the
  // kernel's no-replace rename (EEXIST when target exists). On success the file belongs to target and is
  // closed; on failure it is closed and deleted, and the error comes back. Does not sync the folder.
  OsResult<void> rename_to(const std::string& target, bool replace);

  // Closes and deletes the file now (what the destructor does).
  void discard() noexcept;

 private:
  TempFile(std::string path, int fd) noexcept : path_(std::move(path)), fd_(fd) {}
  std::string path_;  // empty once renamed or discarded
  int fd_ = -1;
};

// [SECTION] Renames and folder syncs

// rename(2) of from to to; without replace a no-replace rename (renameat2, or link + unlink on file systems
// without it), which fails with EEXIST when to exists. Returns 0 or the errno; never deletes from.
int rename_path(const std::string& from, const std::string& to, bool replace);

// Flushes the folder that holds path (its directory entries) to the storage device. Failures are ignored:
// the data is already in place, only a crash right now could still lose the rename.
void sync_folder_of(const std::string& path) noexcept;

}  // namespace tindral
