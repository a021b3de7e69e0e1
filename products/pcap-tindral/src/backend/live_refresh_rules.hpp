// The pure decisions of a live refresh: whether the packet table's view lets the refresh send only the rows
// captured after the last one it shows (appended mode) or needs a whole page again (full mode), and how large that
// page may grow.
#pragma once

#include <cstdint>
#include <optional>

#include "pcap/index/store/packet_list.hpp"
#include "pcap/model/packet_filter.hpp"

namespace tindral {

// Appended mode reads at most this many new rows per refresh.
inline constexpr std::uint64_t kLiveAppendedRowLimit = 10000;
// Full mode reads a page of at most this many rows, from row 0.
inline constexpr std::uint64_t kLiveFullPageRowLimit = 100000;

// The view of the packet table a refresh answers for.
struct LiveRefreshView {
  const pcap::PacketFilter& filter;
  bool searching = false;  // a search whose text is not blank
  pcap::PacketSortColumn sort = pcap::PacketSortColumn::EditOrder;
  bool descending = false;
  std::optional<std::uint64_t> last_shown;  // packet number of the table's last row (sent for the plain view)
};

// Appended mode: the table shows the plain view (no filter, no search, ascending edit or packet-number order)
// and told which packet it shows last, so new packets can only come after it.
bool live_refresh_appends(const LiveRefreshView& view);

// The row limit of a full-mode page: the larger of the capture's packet count and the requested limit,
// at least 1, at most kLiveFullPageRowLimit.
std::uint64_t live_full_page_limit(std::uint64_t packet_count, std::uint64_t requested_limit);

}  // namespace tindral
