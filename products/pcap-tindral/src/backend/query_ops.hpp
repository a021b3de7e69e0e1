// The operations that read the open session without changing it: the packet query behind a change of filter,
// sort or page, the next page of rows, the inspection of one packet and the find-bar search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/worker_protocol.hpp"
#include "backend/worker_state.hpp"

namespace tindral {

// The page of the view (a search only narrows the rows; its hits are not carried), the selection rule with
// the view's selected packet, the preflight of its filter, the secrets scan and the brief with its options;
// the whole-capture parts come from the session's results. Fails with "No capture is currently open." or the
// first failing read's text. Reads only.
Result<PacketQueryResult> handle_query_packets(WorkerState& state, const ViewParams& view);

// The rows of the view's next page (filter, search, offset, limit, sort, direction; a limit of 0 reads one
// row) with the view's total; nothing else is read.
Result<MorePacketRows> handle_load_more_packets(WorkerState& state, const ViewParams& view);

// The detail of one packet (its failure fails, "packet {} not found" for a number beyond the capture) and
// its header fields (absent when they cannot be read).
Result<InspectedPacket> handle_inspect_packet(WorkerState& state, std::uint64_t packet_number);

// The search over the view (filter, offset, limit, sort, direction, selected packet; the view's own search is
// replaced by this one): a blank text is no search. The packet of the first hit wins the selection when it is
// on the page; otherwise the selection rule with the view's selected packet.
Result<PacketSearchResult> handle_search_packets(WorkerState& state, bool hex, const std::string& text,
                                                 bool case_sensitive, const ViewParams& view);

}  // namespace tindral
