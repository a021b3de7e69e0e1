// A capture file opened for reading through a buffer of its own, and the byte-order loads of the readers.
//
// The capture readers ask for a few bytes at a time (a 16-byte record header, then the packet). One system call
// per field would cost more than everything else the import does per packet, so the file is read in large
// pieces and the readers take views into the buffer. Positions, end-of-file and errors are exactly those of
// reading the file field by field: `position()` is the logical offset of the next byte a reader gets, and a read
// that meets the end of the file returns the bytes that were there and leaves the position after them.
//
// Sections: Loads (byte-order loads) · File (CaptureFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/fd.hpp"
#include "pcap/capture/records.hpp"

namespace pcap {

// [SECTION] Loads

// Loads an unsigned field stored little-endian (big == false) or big-endian (big == true). The caller makes sure
// the bytes are there.
inline std::uint16_t load_u16(const std::byte* p, bool big) noexcept {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return big ? __builtin_bswap16(v) : v;
}
inline std::uint32_t load_u32(const std::byte* p, bool big) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return big ? __builtin_bswap32(v) : v;
}

// [SECTION] File

// A capture file read sequentially through a buffer. Views it returns stay valid until the next call on the same
// object (read, skip, seek or reserve). It only ever reads: the descriptor is the caller's, opened read-only.
// Move-only; one object belongs to one pass over the file (not thread-safe). Made for regular files: a refill
// asks for a whole buffer, which a pipe would only give once that much was written or the writer closed it.
class CaptureFile {
 public:
  // Bytes read from the OS at a time. A packet larger than this goes through a separate, reused buffer. The
  // fuzzing build reads through a small buffer, so inputs of a few packets reach the refill and large-packet
  // paths, and no input pays AddressSanitizer a fresh mapping for a large buffer.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  static constexpr std::size_t kBufferSize = 2048;
#else
  static constexpr std::size_t kBufferSize = 256 * 1024;
#endif

  // Takes over an open descriptor whose position is `start` (0 for a file just opened).
  explicit CaptureFile(tindral::Fd fd, std::uint64_t start = 0);
  // Opens a capture file read-only. Fails with Io and the OS text, or with Io "capture path is not a regular
  // file: {path}" (the path as text, invalid UTF-8 as U+FFFD) for a FIFO, device or folder, at once: opening
  // never waits for a writer. Never creates anything.
  static CaptureResult<CaptureFile> open(const std::string& path);

  CaptureFile(CaptureFile&&) noexcept = default;
  CaptureFile& operator=(CaptureFile&&) noexcept = default;

  int fd() const noexcept { return fd_.get(); }
  // The logical position: the file offset of the next byte a read returns.
  std::uint64_t position() const noexcept { return window_start_ + cur_; }

  // The file's current size (fstat). Fails with Io and the OS text.
  CaptureResult<std::uint64_t> size() const;

  // Moves the position to `offset`. Within the bytes already buffered this costs nothing; otherwise the
  // descriptor is repositioned (Io on failure). A position past the end is allowed, as with lseek.
  CaptureResult<void> seek(std::uint64_t offset);

  // Returns a view of the next min(n, bytes left in the file) bytes and moves the position past them: fewer than
  // n bytes only at the end of the file. Fails with Io (the OS text) when a read fails, and with Io
  // "failed to fill whole buffer" when a buffer of n bytes could not be obtained (reserve() first to tell that
  // case apart).
  CaptureResult<std::span<const std::byte>> read_up_to(std::size_t n);

  // Like read_up_to, but an end of file before n bytes fails with Io "failed to fill whole buffer" (the position
  // then stands after the bytes that were there).
  CaptureResult<std::span<const std::byte>> read_exact(std::size_t n);

  // Passes over n bytes without keeping them (reads nothing when they lie beyond the buffer). Never fails for
  // lack of bytes: an end of file shows at the next read, as after lseek.
  CaptureResult<void> skip(std::uint64_t n);

  // Makes sure a view of n bytes can be returned by the next read without allocating. Returns false when the
  // memory cannot be had; never throws. Buffers only grow, so a pass allocates once per new largest packet.
  bool reserve(std::size_t n) noexcept;

 private:
  tindral::Fd fd_;
  std::unique_ptr<std::byte[]> buf_;  // kBufferSize bytes
  std::vector<std::byte> large_;  // views longer than the buffer
  std::uint64_t window_start_ = 0;  // file offset of buf_[0]; the descriptor stands at window_start_ + end_
  std::size_t cur_ = 0;             // the position, as an index into buf_
  std::size_t end_ = 0;             // buf_[0, end_) holds file bytes
};

}  // namespace pcap
