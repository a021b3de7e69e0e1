// Atomic output files: every document the application writes (manifest, AI brief, recipes, review report,
// acceptance report, settings) goes through write_file_atomically, so a reader never sees a half-written file
// and a failed write never destroys the previous one.
//
// Sections: Errors · Pending output file · Entry points.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/expected.hpp"
#include "base/result.hpp"
#include "base/temp_file.hpp"

namespace platform {

// [SECTION] Errors

// An operating-system I/O error with a kind. The kinds other than Os are raised by the target checks here;
// Os carries the error number that the system reported.
struct IoError {
  enum class Kind { Os, IsADirectory, PermissionDenied, AlreadyExists, InvalidInput };
  Kind kind = Kind::Os;
  int os_code = 0;      // errno for Os (and for kinds that came from the system), 0 otherwise
  std::string message;  // the display text

  // "is a directory", "permission denied", "entity already exists", "cannot make an empty path absolute", or
  // the system's message followed by " (os error N)".
  const std::string& text() const noexcept { return message; }
  static IoError os(int errnum);
  static IoError of(Kind kind);
  tindral::Error to_error() const { return tindral::Error(message, tindral::ErrorKind::Io); }
};

template <class T>
using IoResult = tindral::expected<T, IoError>;

// [SECTION] Pending output file

// An output being written. Owns its temporary file (".output-XXXXXX.part" in the target's folder):
// dropping it without committing closes the descriptor and deletes the temporary file.
class PendingOutputFile {
 public:
  PendingOutputFile(std::string target, tindral::TempFile temp, bool overwrite) noexcept
      : target_(std::move(target)), temp_(std::move(temp)), overwrite_(overwrite) {}
  PendingOutputFile(const PendingOutputFile&) = delete;
  PendingOutputFile& operator=(const PendingOutputFile&) = delete;
  PendingOutputFile(PendingOutputFile&& o) noexcept = default;
  PendingOutputFile& operator=(PendingOutputFile&& o) noexcept = default;
  ~PendingOutputFile() = default;

  const std::string& target() const noexcept { return target_; }
  const std::string& temp_path() const noexcept { return temp_.path(); }
  int fd() const noexcept { return temp_.fd(); }
  bool overwrite() const noexcept { return overwrite_; }

  // Writes all bytes, retrying interrupted writes; a write that accepts nothing fails with
  // "failed to write whole buffer". Does not delete anything on failure (dropping does).
  IoResult<void> write_all(std::span<const std::byte> bytes);

 private:
  friend IoResult<void> commit_output_file(PendingOutputFile pending);
  std::string target_;
  tindral::TempFile temp_;  // closed and deleted when dropped unless renamed over the target
  bool overwrite_ = false;
};

// [SECTION] Entry points

// Writes bytes as the whole new content of target, replacing an existing file: creates missing parent
// folders, writes a temporary file beside the target, fsyncs it, renames it over the target and fsyncs the
// folder. On failure the target keeps its previous content (or stays absent) and no temporary file remains;
// only created folders may stay behind. Holds no lock; safe on any thread.
IoResult<void> write_file_atomically(const std::string& target, std::span<const std::byte> bytes);
IoResult<void> write_file_atomically(const std::string& target, std::string_view bytes);

// Checks the target (is a folder, not writable, exists when overwriting is not allowed) and creates the
// temporary file exclusively (mode 0600) in the absolute target's folder. Creates no folders.
IoResult<PendingOutputFile> begin_output_file(const std::string& target, bool overwrite);

// Fsyncs and closes the temporary file, then persist_output_file. Every failure deletes the temporary file.
IoResult<void> commit_output_file(PendingOutputFile pending);

// The target checks that run before the temporary file is created and again right before the rename.
IoResult<void> check_output_target(const std::string& target, bool overwrite);

// Re-checks the target, renames the temporary file over it (without overwriting: a rename that refuses to
// replace an existing entry) and fsyncs the folder (failures of that last step are ignored). Every failure
// deletes the temporary file.
IoResult<void> persist_output_file(const std::string& temp_path, const std::string& target, bool overwrite);

}  // namespace platform
