// The capture file of one content scan, opened once: each packet's bytes are read with pread at the offset
// its index row gives, with the same errors as reading the packet on its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/fd.hpp"
#include "pcap/result.hpp"

namespace pcap {

class ScanCaptureFile {
 public:
  // Opens the file read-only and notes its size. Fails with the OS text (kind Io).
  static Result<ScanCaptureFile> open(const std::filesystem::path& path);

  // Reads exactly `length` bytes at `offset` into `out` (resized; its memory is reused between packets). A range
  // past the file's end is "failed to fill whole buffer" before any memory is taken, so a damaged row cannot ask
  // for gigabytes; other failures are the OS text. Kind Io.
  Result<void> read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) const;

  int fd() const noexcept { return fd_.get(); }

 private:
  tindral::Fd fd_;
  std::uint64_t size_ = 0;
};

}  // namespace pcap
