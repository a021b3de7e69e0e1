// The layer locators and the checksum code over any bytes: the first byte picks the link type, the rest is the
// packet. The repair must keep the length, leave no applicable checksum invalid, and change nothing when run a
// second time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pcap/editing/checksums.hpp"
#include "pcap/editing/layer_layout.hpp"

namespace {
constexpr std::uint32_t kLinkTypes[] = {0, 1, 101, 113, 276, 147};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t link_type = kLinkTypes[data[0] % std::size(kLinkTypes)];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  std::vector<pcap::PcapExportWarning> warnings;
  (void)pcap::locate_network_layer(link_type, bytes);
  if (auto ipv4 = pcap::locate_ipv4_header(1, link_type, bytes, warnings)) {
    if (ipv4->offset + ipv4->header_len > bytes.size() || ipv4->offset + ipv4->total_len > bytes.size()) {
      __builtin_trap();
    }
    (void)pcap::locate_transport_header(1, bytes, *ipv4, warnings);
  }
  if (auto ipv6 = pcap::locate_ipv6_header(link_type, bytes)) {
    if (ipv6->offset + 40 + ipv6->payload_len > bytes.size()) __builtin_trap();
  }
  if (auto payload = pcap::locate_l4_payload(1, link_type, bytes)) {
    if (payload->payload_offset + payload->payload_len > bytes.size()) __builtin_trap();
  }
  if (warnings.size() > 2) __builtin_trap();

  (void)pcap::check_packet_checksums(link_type, bytes);
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  (void)pcap::repair_checksums_in_packet(1, link_type, copy);
  if (copy.size() != bytes.size()) __builtin_trap();
  const pcap::PacketChecksumStatus after = pcap::check_packet_checksums(link_type, copy);
  if (after.ipv4_header == pcap::ChecksumState::Invalid || after.transport == pcap::ChecksumState::Invalid) {
    __builtin_trap();
  }
  const std::vector<std::uint8_t> repaired = copy;
  (void)pcap::repair_checksums_in_packet(1, link_type, copy);
  if (copy != repaired) __builtin_trap();

  pcap::PacketRewriteOutcome outcome;
  pcap::repair_l4_checksum(1, link_type, copy, outcome);
  if (copy != repaired) __builtin_trap();
  return 0;
}
