/*
 * Serves reads of a file out of one refillable window, so small requests mostly cost an index move
 * instead of a system call. A request goes to read_up_to, which answers from the window, tops it
 * up, or, when longer than the buffer, assembles the bytes in a second, growing block. The
 * descriptor's offset has to match the end of the buffered bytes, so seek, the refill and the long
 * read adjust the window fields together with it.
 */
#include "pcap/capture/capture_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "pcap/text/utf8.hpp"

namespace pcap {

namespace {

CaptureReadError io_error(const tindral::Error& e) { return CaptureReadError::io(e.message); }

}  // namespace

CaptureFile::CaptureFile(tindral::Fd fd, std::uint64_t start)
    : fd_(std::move(fd)), buf_(std::make_unique_for_overwrite<std::byte[]>(kBufferSize)), window_start_(start) {}

CaptureResult<CaptureFile> CaptureFile::open(const std::string& path) {
  auto fd = tindral::open_read_only(path, "capture path is not a regular file: " + text::decode_utf8_lossy(path));
  if (!fd) return capture_fail(io_error(fd.error()));
  return CaptureFile(std::move(*fd));
}

CaptureResult<std::uint64_t> CaptureFile::size() const {
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return capture_fail(CaptureReadError::io(tindral::os_error_text(errno)));
  return static_cast<std::uint64_t>(st.st_size);
}

// The upper bound is inclusive: a target equal to the end of the window needs no lseek, because
// the descriptor already stands there and the next read refills from it.
CaptureResult<void> CaptureFile::seek(std::uint64_t offset) {
  if (offset >= window_start_ && offset - window_start_ <= end_) {
    cur_ = static_cast<std::size_t>(offset - window_start_);
    return {};
  }
  // The range test comes first because a larger offset would turn negative in off_t; errno is not
  // set on that path, hence the explicit EINVAL.
  if (offset > static_cast<std::uint64_t>(INT64_MAX) || ::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
    return capture_fail(CaptureReadError::io(tindral::os_error_text(offset > INT64_MAX ? EINVAL : errno)));
  window_start_ = offset;
  cur_ = end_ = 0;
  return {};
}

CaptureResult<void> CaptureFile::skip(std::uint64_t n) {
  const std::uint64_t here = position();
  // Saturates instead of wrapping, since a wrapped sum would land earlier in the file; seek then
  // refuses UINT64_MAX with EINVAL.
  const std::uint64_t target = n > UINT64_MAX - here ? UINT64_MAX : here + n;
  return seek(target);
}

bool CaptureFile::reserve(std::size_t n) noexcept {
  if (n <= kBufferSize || n <= large_.size()) return true;
  try {
    large_.resize(n);
  } catch (...) {
    return false;
  }
  return true;
}

CaptureResult<std::span<const std::byte>> CaptureFile::read_up_to(std::size_t n) {
  std::size_t avail = end_ - cur_;
  if (avail >= n) {
    std::span<const std::byte> view(buf_.get() + cur_, n);
    cur_ += n;
    return view;
  }
  if (n <= kBufferSize) {
    // Keep the bytes still unread at the front, then top the buffer up in one large read.
    if (cur_ + n > kBufferSize) {
      // With a 262144-byte buffer, cur_ at 262140, end_ at 262144 and n = 16, the 4 unread bytes
      // move to the front and 262140 more can be read behind them. The regions may overlap, hence
      // memmove.
      std::memmove(buf_.get(), buf_.get() + cur_, avail);
      window_start_ += cur_;
      end_ = avail;
      cur_ = 0;
    }
    auto got = tindral::read_up_to(fd_.get(), std::span<std::byte>(buf_.get() + end_, kBufferSize - end_));
    if (!got) return capture_fail(io_error(got.error()));
    end_ += *got;
    const std::size_t take = std::min(n, end_ - cur_);
    std::span<const std::byte> view(buf_.get() + cur_, take);
    cur_ += take;
    return view;
  }
  // Longer than the buffer: the buffered bytes, then the rest straight from the descriptor.
  if (!reserve(n)) return capture_fail(CaptureReadError::io(tindral::os_error_text(ENOMEM)));
  std::memcpy(large_.data(), buf_.get() + cur_, avail);
  auto got = tindral::read_up_to(fd_.get(), std::span<std::byte>(large_.data() + avail, n - avail));
  if (!got) return capture_fail(io_error(got.error()));
  // The descriptor has passed the old window and the long read, so the empty window restarts at
  // that offset.
  window_start_ += end_ + *got;
  cur_ = end_ = 0;
  return std::span<const std::byte>(large_.data(), avail + *got);
}

CaptureResult<std::span<const std::byte>> CaptureFile::read_exact(std::size_t n) {
  auto got = read_up_to(n);
  if (!got) return got;
  if (got->size() < n) return capture_fail(CaptureReadError::io(tindral::kShortReadText));
  return got;
}

}  // namespace pcap
