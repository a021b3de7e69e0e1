/*
 * Opens regular files and reads them in loops that absorb EINTR and short reads. The functions
 * come in layers: the opener that reports a bare errno sits under the one that reports an Error,
 * and each exact read is a thin check over a looser read that returns a count.
 */
#include "base/fd.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tindral {

std::string os_error_text(int errnum) {
  char buf[256];
  // GNU strerror_r returns a pointer that may or may not be buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return std::string(text);
}

// Closes the old descriptor before storing the new one, so fd must not be the number already held:
// that would be closed and then kept.
void Fd::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

expected<Fd, int> open_regular_file(const std::string& path) {
  int raw;
  do {
    raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return unexpected(errno);
  // From here the descriptor has an owner, so each early return closes it. The errno is copied
  // into the result before that close can change it.
  Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unexpected(errno);
  // A pipe, a device or a folder has no size to read against and may never end.
  if (!S_ISREG(st.st_mode)) return unexpected(0);
  // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
  // O_NONBLOCK is taken out.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return unexpected(errno);
  return fd;
}

Result<Fd> open_read_only(const std::string& path, std::string_view not_regular_text) {
  expected<Fd, int> fd = open_regular_file(path);
  if (!fd) return fail(fd.error() == 0 ? std::string(not_regular_text) : os_error_text(fd.error()), ErrorKind::Io);
  return std::move(*fd);
}

Result<std::size_t> read_up_to(int fd, std::span<std::byte> buf) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const ssize_t n = ::read(fd, buf.data() + done, buf.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno), ErrorKind::Io);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<void> read_exact(int fd, std::span<std::byte> buf) {
  auto got = read_up_to(fd, buf);
  if (!got) return fail(got.error());
  if (*got < buf.size()) return fail(kShortReadText, ErrorKind::Io);
  return {};
}

Result<std::size_t> read_at_least_at(int fd, std::uint64_t offset, std::span<std::byte> buf, std::size_t needed) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const ssize_t n = ::pread(fd, buf.data() + done, buf.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // With needed 24 and a buffer of 4096, an error after 100 bytes still returns 100, while one
      // after 10 bytes fails.
      if (done >= needed) break;
      return fail(os_error_text(errno), ErrorKind::Io);
    }
    if (n == 0) {
      if (done >= needed) break;
      return fail(kShortReadText, ErrorKind::Io);
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<void> read_exact_at(int fd, std::uint64_t offset, std::span<std::byte> buf) {
  // With needed equal to the whole buffer, success can only mean a full buffer, so the count is
  // not checked.
  auto got = read_at_least_at(fd, offset, buf, buf.size());
  if (!got) return fail(got.error());
  return {};
}

}  // namespace tindral
