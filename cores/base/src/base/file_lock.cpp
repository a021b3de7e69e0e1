#include "base/file_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tindral {

namespace {

OsResult<void> os_fail(int errnum) { return unexpected<OsError>(OsError::of(errnum)); }

int open_retrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Locks fd without waiting; 0 or the errno (EWOULDBLOCK when another open file holds it).
int lock_now(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

// 0 when `path` still names the file open as fd, else ESTALE (or the errno of a failing fstat).
int still_named(const std::string& path, int fd) {
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0) return errno;
  if (::lstat(path.c_str(), &named) != 0) return ESTALE;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? 0 : ESTALE;
}

// Locks the file just opened at `path` and checks that the path still names it; closes fd on failure.
OsResult<int> lock_opened(const std::string& path, int fd) {
  int error = lock_now(fd);
  if (error == 0) error = still_named(path, fd);
  if (error != 0) {
    ::close(fd);
    return unexpected<OsError>(OsError::of(error));
  }
  return fd;
}

}  // namespace

OsResult<FileLock> FileLock::create(const std::string& path) {
  const int fd = open_retrying(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return unexpected<OsError>(OsError::of(errno));
  auto locked = lock_opened(path, fd);
  if (!locked) return unexpected<OsError>(locked.error());
  return FileLock(path, *locked);
}

OsResult<FileLock> FileLock::take(const std::string& path) {
  // O_NONBLOCK: a FIFO planted under the name must not stall the sweep; it is refused below.
  const int fd = open_retrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return unexpected<OsError>(OsError::of(errno));
  struct stat st {};
  const int error = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
  if (error != 0) {
    ::close(fd);
    return unexpected<OsError>(OsError::of(error));
  }
  auto locked = lock_opened(path, fd);
  if (!locked) return unexpected<OsError>(locked.error());
  return FileLock(path, *locked);
}

FileLock::FileLock(FileLock&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() noexcept {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor of the open file drops the flock
  fd_ = -1;
}

OsResult<void> FileLock::remove() {
  if (fd_ < 0) return os_fail(EBADF);
  const int rc = ::unlink(path_.c_str());
  const int error = rc == 0 ? 0 : errno;
  release();
  if (error != 0) return os_fail(error);
  return {};
}

bool sweep_unheld(const std::string& lock_path, const std::function<void()>& remove_data) {
  auto lock = FileLock::take(lock_path);
  if (!lock) return false;
  remove_data();
  static_cast<void>(lock->remove());
  return true;
}

}  // namespace tindral
