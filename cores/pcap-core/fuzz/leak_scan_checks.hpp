// What every fuzz target that runs the secrets scan's matcher on one packet checks of its report: the kinds'
// counts add up to the total, the lists stay capped, at most the one packet is undecodable, and every leak lies
// inside the packet. Aborts otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pcap/privacy/inventory/secrets.hpp"

namespace pcapfuzz {

inline void check_one_packet_report(const pcap::SecretsScanReport& report, std::size_t packet_size) {
  std::uint64_t total = 0;
  for (const pcap::LeakKindSummary& kind : report.kinds) total += kind.occurrences;
  if (total != report.total_leaks || report.leaks.size() > 250 || report.undecodable_packets > 1) std::abort();
  for (const pcap::LeakRecord& leak : report.leaks) {
    if (leak.offset > packet_size || leak.length > packet_size - leak.offset) std::abort();
  }
}

}  // namespace pcapfuzz
