// Lock files held with flock(2), which tell the scratch data of a living process from what a crashed one left
// behind. A process keeps the lock file of each scratch resource it uses (a scratch folder, a scratch index)
// locked for as long as it lives; the kernel drops the lock when the process ends, however it ends, so a
// later sweep can take the lock of what was left behind and never the lock of what is still in use.
//
// The protocol every owner and every sweep follows:
//   owner:  create the lock file under a fresh name, lock it, check that the path still names the locked file
//           (a sweep may have removed it in between) and start again with a new name when it does not; at the
//           end remove the data first and unlink the lock file last, while still holding it.
//   sweep:  lock an existing lock file without waiting, make the same check, remove the data, then unlink the
//           lock file while still holding it. A lock that cannot be taken belongs to a living process.
// Because only a holder ever unlinks a lock file, a lock file that exists and can be locked is stale.
//
// Sections: Lock (the held lock) · Sweep (removing what nobody holds).
#pragma once

#include <functional>
#include <string>

#include "base/temp_file.hpp"

namespace tindral {

// [SECTION] Lock

// An exclusive flock held on one lock file. Dropping it releases the lock and leaves the file; remove()
// unlinks the file first. Move-only; not shared between threads.
class FileLock {
 public:
  // Creates `path` exclusively (mode 0600, never through a symbolic link, never an existing file) and locks it
  // without waiting. Fails with EEXIST when the path exists, with ESTALE when, once locked, the path no longer
  // names the created file (a sweep took it meanwhile: pick another name), and with the OS error otherwise.
  static OsResult<FileLock> create(const std::string& path);

  // Opens the existing regular file at `path` (never creating it, never through a symbolic link, never blocking
  // on a FIFO) and locks it without waiting. Fails with EWOULDBLOCK when another open file holds the lock (a
  // living owner), with ESTALE when, once locked, the path names another file or none, with EINVAL when it is
  // not a regular file, and with the OS error otherwise (ENOENT when there is none).
  static OsResult<FileLock> take(const std::string& path);

  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

  const std::string& path() const noexcept { return path_; }
  bool held() const noexcept { return fd_ >= 0; }

  // Unlinks the lock file while still holding the lock, then releases it. Fails with the unlink's OS error;
  // the lock is released in every case.
  OsResult<void> remove();

 private:
  FileLock(std::string path, int fd) noexcept : path_(std::move(path)), fd_(fd) {}
  void release() noexcept;
  std::string path_;
  int fd_ = -1;
};

// [SECTION] Sweep

// Removes one resource that nobody holds: takes the lock at `lock_path` (FileLock::take) and, when that
// succeeds, calls remove_data() and then unlinks the lock file while still holding it. Returns true when the
// lock was taken and the resource removed. A lock held by a living process, a missing or replaced lock file,
// or any other failure to take it leaves everything as it is and returns false. remove_data must not throw.
bool sweep_unheld(const std::string& lock_path, const std::function<void()>& remove_data);

}  // namespace tindral
