/*
 * Chooses, without touching any state, between appending rows and rereading the page, and sizes
 * that reread.
 */
#include "backend/live_refresh_rules.hpp"

#include <algorithm>

namespace tindral {

bool live_refresh_appends(const LiveRefreshView& view) {
  const bool plain_order =
      view.sort == pcap::PacketSortColumn::EditOrder || view.sort == pcap::PacketSortColumn::Number;
  // The refresh dereferences the last shown packet whenever this holds, so has_value() must stay
  // required.
  return view.last_shown.has_value() && view.filter == pcap::PacketFilter{} && !view.descending &&
         !view.searching && plain_order;
}

std::uint64_t live_full_page_limit(std::uint64_t packet_count, std::uint64_t requested_limit) {
  // With 0 packets and limit 0 this gives 1; 250000 packets give 100000.
  return std::clamp<std::uint64_t>(std::max(packet_count, requested_limit), 1, kLiveFullPageRowLimit);
}

}  // namespace tindral
