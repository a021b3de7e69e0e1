// The one reader of packet bytes out of a capture file. Every pass that needs the captured bytes of packets
// whose location the index (or a walk of the file) gives goes through it: the export, the rule passes and the
// rebuild, the secrets scan, the privacy inventory, the search, the replay and the export verification.
//
// Passes read packets mostly in file order, one after the other, and sometimes jump (a filter that selects a
// few packets, a packet moved by the edits, a duplicate copy). So a read is served in one of three ways:
//   - from the read-ahead window, when the window holds all of its bytes;
//   - by filling the window anew at its offset, when it follows the previous read closely (the gap no larger
//     than record headers and padding between packets) and fits in the window;
//   - by a single read of exactly its own bytes otherwise, the first read of a reader included.
// A pass in file order thus costs one system call per window instead of one per packet, and an isolated packet
// costs one read of its own bytes, never a window's worth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/fd.hpp"
#include "pcap/result.hpp"

namespace pcap {

class PacketByteReader {
 public:
  // The read-ahead of a pass: large enough that a pass in file order makes few reads, small enough to stay in
  // the cache.
  static constexpr std::size_t kWindowBytes = std::size_t{1} << 20;

  // A reader of the file at `path`, opened when the first read needs it (or by open()).
  explicit PacketByteReader(const std::filesystem::path& path, std::size_t window_bytes = kWindowBytes);
  // A reader of a file the caller opened read-only; the reader owns the descriptor from now on.
  explicit PacketByteReader(tindral::Fd fd, std::size_t window_bytes = kWindowBytes);

  PacketByteReader(PacketByteReader&&) noexcept = default;
  PacketByteReader& operator=(PacketByteReader&&) noexcept = default;

  // Opens the file now, if that has not happened yet, and notes its size; the file is taken to keep at least
  // that size while the reader lives. Fails with the OS text (kind Io). Safe to call again.
  Result<void> open();

  // A view of `length` bytes at `offset`, valid until the reader's next call. A range past the file's end is
  // "failed to fill whole buffer" before any memory is taken, so a damaged row cannot ask for gigabytes; other
  // failures are the OS text, the same as a read of those bytes alone would give. Kind Io. An empty range is
  // checked like any other but reads nothing.
  Result<std::span<const std::uint8_t>> view(std::uint64_t offset, std::uint64_t length);

  // The same bytes copied into `out` (its size is the length); a single read goes straight into `out`.
  Result<void> read_into(std::uint64_t offset, std::span<std::uint8_t> out);

  // What the reader has asked of the file so far: read calls and bytes requested by them.
  struct Stats {
    std::uint64_t reads = 0;
    std::uint64_t bytes = 0;
  };
  const Stats& stats() const noexcept { return stats_; }

 private:
  // Where the range's bytes are, or a single read into `direct` (or the reader's own buffer when null).
  Result<const std::uint8_t*> locate(std::uint64_t offset, std::uint64_t length, std::uint8_t* direct);

  // The gap after the previous read within which a read still counts as following it: record headers,
  // padding and options between two packets.
  static constexpr std::uint64_t kFollowingGap = 4096;

  std::string path_;
  tindral::Fd fd_;
  bool sized_ = false;
  std::uint64_t size_ = 0;
  std::size_t window_size_;
  std::vector<std::uint8_t> window_;  // file bytes [window_offset_, window_offset_ + window_len_)
  std::uint64_t window_offset_ = 0;
  std::size_t window_len_ = 0;
  std::vector<std::uint8_t> single_;  // a single read that goes to no caller's buffer
  std::uint64_t next_ = 0;            // the end of the previous read
  bool any_read_ = false;
  Stats stats_;
};

}  // namespace pcap
