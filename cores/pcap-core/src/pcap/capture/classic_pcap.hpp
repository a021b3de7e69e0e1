// Classic pcap reading: the format test by the first four bytes, the 24-byte file header, the records that
// follow it, a packet's preview and its captured bytes fetched by offset.
//
// A full read goes: detect_capture_format, read_pcap_global_header, take the file's size once, then
// read_next_pcap_record until it reports the end. Records come as views into the CaptureFile's buffer, so a
// reader of millions of packets allocates nothing per packet.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pcap/capture/capture_file.hpp"
#include "pcap/capture/records.hpp"

namespace pcap {

enum class CaptureFormat { ClassicPcap, Pcapng };

// The bytes a preview holds at most.
inline constexpr std::uint32_t kPacketPreviewLength = 64;

// Reads the first four bytes (from offset 0 onwards, whatever the position) and goes back to offset 0. The bytes
// 0A 0D 0D 0A mean pcapng, anything else classic pcap. A file of fewer than four bytes fails with InvalidData
// "truncated capture header"; any other read or seek failure is Io. Reads nothing else.
CaptureResult<CaptureFormat> detect_capture_format(CaptureFile& file);

// Reads the 24-byte file header at the current position (callers leave it at 0). Fails with InvalidData
// "truncated pcap global header" when the file ends first, UnsupportedFormat "unsupported pcap magic header
// (expected classic pcap or pcapng)" for an unknown magic, Io on a read failure. Checks nothing else: any
// version, snaplen and link type are accepted.
CaptureResult<PcapGlobalHeader> read_pcap_global_header(CaptureFile& file);

// Reads the record at the current position and leaves the position after its data. `file_size` is the size the
// caller took once after the header; `previous_number` the packet number of the record before (0 before the
// first). Gives nullopt at the end of the capture (the file ends exactly before a record header), otherwise the
// record and a view of its bytes that stays valid until the next call on `file`.
// Fails with InvalidData "truncated pcap packet record header" (file ends inside the record header),
// "truncated pcap packet data" (the data runs past `file_size`, or the file ends inside it: the length is
// checked before any memory is taken, so a record claiming 4 GiB in a small file costs nothing),
// "pcap packet allocation failed" (no memory for a packet larger than the read buffer), or Io.
CaptureResult<std::optional<CapturedPacket>> read_next_pcap_record(CaptureFile& file, const PcapGlobalHeader& header,
                                                                   std::uint64_t file_size,
                                                                   std::uint64_t previous_number);

// The first min(captured length, 64) bytes of a packet already read: what read_packet_preview gives for it.
inline std::span<const std::byte> packet_preview(std::span<const std::byte> bytes) noexcept {
  return bytes.first(std::min<std::size_t>(bytes.size(), kPacketPreviewLength));
}

// Reads the first min(captured_len, 64) bytes of the packet at data_offset: seeks there and reads them through
// `file` (a handle of its own, not the one a record pass is using, whose position this moves). A captured
// length of 0 gives an empty view without reading. Fails with the OS I/O error unchanged (Io), the end of file
// as "failed to fill whole buffer". The view lasts until the next call on `file`.
CaptureResult<std::span<const std::byte>> read_packet_preview(CaptureFile& file, std::uint64_t data_offset,
                                                              std::uint32_t captured_len);

// Opens the capture at `path` read-only and reads exactly `length` bytes from `offset` (callers pass a packet's
// data_offset and captured_len). Fails with Io: the OS text, or "failed to fill whole buffer" when the file ends
// before (checked against the file's size before memory is taken). Never creates or writes anything.
CaptureResult<std::vector<std::byte>> read_capture_bytes_at(const std::string& path, std::uint64_t offset,
                                                            std::uint64_t length);

}  // namespace pcap
