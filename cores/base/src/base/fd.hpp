// An owned POSIX file descriptor and the exact-read helpers that every reader of the system uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tindral {

// The text of the I/O error when a file ends before a read could fill its buffer.
inline constexpr const char* kShortReadText = "failed to fill whole buffer";

// The OS text of an errno value (strerror).
std::string os_error_text(int errnum);

// Owns one file descriptor and closes it when dropped. Move-only.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  ~Fd() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return valid(); }
  int release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

// The text of open_read_only's refusal of anything but a regular file, unless the caller names its own.
inline constexpr const char* kNotRegularFileText = "not a regular file";

// Opens a regular file read-only and never waits doing so: the open is non-blocking (a FIFO with no writer
// answers at once, a terminal never becomes the controlling one), then fstat refuses anything but a regular
// file (a FIFO, a pipe under /dev/fd, a folder, a device) with kind Io and `not_regular_text`. The descriptor
// returned reads blocking again. Other failures give kind Io and the OS text; never creates anything.
Result<Fd> open_read_only(const std::string& path, std::string_view not_regular_text = kNotRegularFileText);

// open_read_only's steps with the failure as its errno, or 0 when the path is no regular file: for callers
// whose errors carry the errno in their own form.
expected<Fd, int> open_regular_file(const std::string& path);

// Reads exactly buf.size() bytes from the current position of fd. Retries reads interrupted by a signal and
// goes on after short reads. Fails with kind Io: the OS text, or kShortReadText when the file ends first
// (then the bytes read so far are in buf and the position has moved past them).
Result<void> read_exact(int fd, std::span<std::byte> buf);

// Like read_exact but at an absolute offset (pread); the file position is not used or moved.
Result<void> read_exact_at(int fd, std::uint64_t offset, std::span<std::byte> buf);

// Reads at an absolute offset until buf is full or the file ends, and returns how many bytes were read. The
// first `needed` bytes must come: before them an error fails with the OS text and the end of the file with
// kShortReadText, exactly as read_exact_at of `needed` bytes would; past them either one just ends the read.
Result<std::size_t> read_at_least_at(int fd, std::uint64_t offset, std::span<std::byte> buf, std::size_t needed);

// Reads up to buf.size() bytes, retrying EINTR and short reads until the buffer is full or the file ends.
// Returns how many bytes were read (less than buf.size() only at end of file). Fails with kind Io.
Result<std::size_t> read_up_to(int fd, std::span<std::byte> buf);

}  // namespace tindral
