// The secrets scan's matcher over any bytes: byte 0 picks the link type (1 when even, else byte 0 itself), the
// rest is the packet. Every leak must lie within the packet, the counts must add up, the lists stay capped.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pcap/privacy/inventory/secrets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint32_t link = (data[0] & 1) == 0 ? 1 : data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  pcap::SecretsScanState state;
  state.anonymized_ipv4_prefixes = {{10, 77}};
  state.packets_scanned = 1;
  pcap::scan_packet_for_leaks(state, 1, link, bytes);
  const pcap::SecretsScanReport report = pcap::finish_secrets_scan(std::move(state));
  std::uint64_t total = 0;
  for (const pcap::LeakKindSummary& kind : report.kinds) {
    total += kind.occurrences;
    if (kind.examples.size() > 5 || kind.packets > 1 || (kind.occurrences > 0) != (kind.packets > 0)) std::abort();
  }
  if (total != report.total_leaks || report.leaks.size() > 250 || report.undecodable_packets > 1) std::abort();
  for (const pcap::LeakRecord& leak : report.leaks) {
    if (leak.offset > bytes.size() || leak.length > bytes.size() - leak.offset) std::abort();
  }
  return 0;
}
