// Manual timestamp edits: the inspector's timestamp editor shifts, scales, re-bases or normalises the
// timestamps of the packets of the current view, stored as manual edits that override every rule's timestamp.
#pragma once

#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/timestamps.hpp"
#include "pcap/result.hpp"

namespace pcap {

// Computes the selected packets' new timestamps from their captured ones exactly as a timestamp_scale rule
// would, stores them in manual_packet_edits (an existing row keeps its mark and order), rebuilds and commits,
// all in one transaction on a connection of its own. An empty selection writes nothing and still rebuilds and
// commits. Fails with the timestamp messages ("scaled timestamp is outside the pcap range" and the others),
// the rebuild's errors and SQLite's text; every failure rolls the whole edit back, so no manual timestamp of
// the failed edit survives and the effective capture stays as it was.
Result<void> apply_timestamp_edits(const IndexedCapture& capture, const TimestampEditParams& params);

}  // namespace pcap
