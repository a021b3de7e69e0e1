/*
 * Fetches byte ranges of a file by offset, reading ahead when requests run forward and reading
 * exactly the range when they jump. Both view and read_into go through locate, which opens the
 * file on first use, checks the range against the size taken then, and returns a pointer to
 * wherever the bytes ended up. That may be the shared window, so a returned view must be used
 * before the next request overwrites it.
 */
#include "pcap/capture/packet_reader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace pcap {

PacketByteReader::PacketByteReader(const std::filesystem::path& path, std::size_t window_bytes)
    : path_(path.string()), window_size_(window_bytes) {}

PacketByteReader::PacketByteReader(tindral::Fd fd, std::size_t window_bytes)
    : fd_(std::move(fd)), window_size_(window_bytes) {}

Result<void> PacketByteReader::open() {
  if (sized_) return {};
  if (!fd_) {
    auto opened = tindral::open_read_only(path_);
    if (!opened) return fail(opened.error().message, ErrorKind::Io);
    fd_ = std::move(*opened);
  }
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return fail(tindral::os_error_text(errno), ErrorKind::Io);
  size_ = static_cast<std::uint64_t>(st.st_size);
  sized_ = true;
  return {};
}

// Tries the window, then a window refill, then an exact read into direct, or into single_ when
// direct is null. The result can therefore differ from direct even when one was given.
Result<const std::uint8_t*> PacketByteReader::locate(std::uint64_t offset, std::uint64_t length,
                                                     std::uint8_t* direct) {
  if (auto opened = open(); !opened) return fail(opened.error());
  if (offset > size_ || length > size_ - offset) return fail(tindral::kShortReadText, ErrorKind::Io);
  // Returns before next_ is touched, so an empty request does not disturb the detection of forward
  // runs.
  if (length == 0) return direct;
  const std::uint64_t previous_end = next_;
  // The first request, a step backwards and a gap above kFollowingGap all count as jumps, so
  // isolated lookups do not pay for a whole window.
  const bool follows = any_read_ && offset >= previous_end && offset - previous_end <= kFollowingGap;
  any_read_ = true;
  next_ = offset + length;

  if (offset >= window_offset_ && offset - window_offset_ <= window_len_ &&
      window_len_ - (offset - window_offset_) >= length) {
    return window_.data() + (offset - window_offset_);
  }
  if (follows && length <= window_size_) {
    // Marks the window empty first, so a failed read cannot leave overwritten bytes to be served
    // as a hit.
    window_len_ = 0;
    // At least length, as both operands are: with a window of 1000, an offset of 5000 and a size
    // of 5300, want is 300.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(window_size_, size_ - offset));
    // Never larger than what is left of the file: a small capture must not pay for zero-filling a whole window.
    if (window_.size() < want) window_.resize(want);
    ++stats_.reads;
    stats_.bytes += want;
    auto got = tindral::read_at_least_at(fd_.get(), offset, std::as_writable_bytes(std::span(window_.data(), want)),
                                         static_cast<std::size_t>(length));
    if (!got) return fail(got.error().message, ErrorKind::Io);
    window_offset_ = offset;
    window_len_ = *got;
    return window_.data();
  }
  if (direct == nullptr) {
    try {
      single_.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
      return fail(tindral::os_error_text(ENOMEM), ErrorKind::Io);
    }
    direct = single_.data();
  }
  ++stats_.reads;
  stats_.bytes += length;
  const std::span<std::uint8_t> into(direct, static_cast<std::size_t>(length));
  if (auto r = tindral::read_exact_at(fd_.get(), offset, std::as_writable_bytes(into)); !r) {
    return fail(r.error().message, ErrorKind::Io);
  }
  return direct;
}

Result<std::span<const std::uint8_t>> PacketByteReader::view(std::uint64_t offset, std::uint64_t length) {
  auto at = locate(offset, length, nullptr);
  if (!at) return fail(at.error());
  if (length == 0) return std::span<const std::uint8_t>();
  return std::span<const std::uint8_t>(*at, static_cast<std::size_t>(length));
}

Result<void> PacketByteReader::read_into(std::uint64_t offset, std::span<std::uint8_t> out) {
  auto at = locate(offset, out.size(), out.data());
  if (!at) return fail(at.error());
  // Copies only when the bytes came from the window; an exact read has already put them in out.
  if (!out.empty() && *at != out.data()) std::memcpy(out.data(), *at, out.size());
  return {};
}

}  // namespace pcap
