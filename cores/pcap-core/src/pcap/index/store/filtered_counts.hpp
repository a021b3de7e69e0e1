// Filtered counts and selections on the caller's connection: how many packets a filter selects, how many a
// drop or keep-only rule would change, which packets a rewrite visits and their timestamps.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pcap/model/packet_filter.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// One packet's timestamp, captured or effective depending on the query; the fraction in resolution units.
struct PacketTimestampRow {
  std::int64_t packet_number = 0;
  std::uint32_t timestamp_sec = 0;
  std::uint32_t timestamp_usec = 0;
  friend bool operator==(const PacketTimestampRow&, const PacketTimestampRow&) = default;
};

// Every query below runs on the caller's connection (and sees its open transaction), reads the timestamp
// resolution there, writes nothing, and fails with the first SQLite or column error.

// The number of packets the filter selects, whatever their mark.
Result<std::uint64_t> count_filtered_packets(SqliteConnection& conn, const PacketFilter& filter);

// The number of selected packets whose mark text differs from `mark`'s.
Result<std::uint64_t> count_filtered_packets_with_mark(SqliteConnection& conn, const PacketFilter& filter,
                                                       PacketMark mark);

// The number of packets whose mark a keep-only rule with this filter changes: selected packets now dropped
// plus the others now not dropped. A packet whose condition is null (a port filter on a packet without
// ports) counts as not selected, exactly as the keep-only update treats it.
Result<std::uint64_t> count_keep_only_changes(SqliteConnection& conn, const PacketFilter& filter);

// Every selected packet, dropped ones included, in ascending packet number, with captured timestamps.
Result<std::vector<StoredPacketRecord>> select_rewrite_targets(SqliteConnection& conn, const PacketFilter& filter);

// Calls `visit` with each packet select_rewrite_targets gives, in the same order; the first error (the query's
// or the visitor's) ends the walk. Without a filter the rows are read in slices of packet numbers, so a pass
// over the whole capture holds one slice of records and their edited payloads, not all of them; between
// slices the visitor may write the rows it was given (a later slice reads only rows after them).
Result<void> for_each_rewrite_target(SqliteConnection& conn, const PacketFilter& filter,
                                     const std::function<Result<void>(StoredPacketRecord&)>& visit);

// The selected packets in ascending packet number with their captured timestamps.
Result<std::vector<PacketTimestampRow>> select_original_timestamps(SqliteConnection& conn, const PacketFilter& filter);

// The selected packets in ascending packet number with their effective timestamps (seconds and fraction each
// the edited value when set, else the captured one).
Result<std::vector<PacketTimestampRow>> select_effective_timestamps(SqliteConnection& conn,
                                                                    const PacketFilter& filter);

}  // namespace pcap
