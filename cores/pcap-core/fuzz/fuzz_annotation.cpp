// The annotation alone over any bytes: the first two input bytes pick the link type (little-endian), the rest
// is the packet, copied into a block of exactly its size so that any read beyond it is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pcap/capture/annotation.hpp"
#include "pcap/text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  pcap::PacketRecordHeader record;
  record.link_type = static_cast<std::uint32_t>(data[0] | (data[1] << 8));
  const std::vector<std::uint8_t> packet(data + 2, data + size);
  record.captured_len = static_cast<std::uint32_t>(packet.size());
  const pcap::PacketAnnotation a = pcap::reannotate_packet(record, std::span<const std::uint8_t>(packet));
  if (a.protocol == "UNKNOWN" || a.protocol.empty()) __builtin_trap();
  for (const auto* text : {&a.src, &a.dst, &a.info}) {
    if (*text && !pcap::text::is_valid_utf8(**text)) __builtin_trap();
  }
  return 0;
}
