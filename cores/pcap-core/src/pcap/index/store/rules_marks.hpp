// Mark, duplicate and note rules: the rule kinds that the rebuild carries out through SQL alone. Drop, keep-only
// and trim rules set the packets' marks; duplicate and annotate rules recreate the rule-made copies and notes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/edit_action.hpp"
#include "pcap/model/packet_filter.hpp"

namespace pcap {

// Carries out one non-rewrite rule on the caller's connection and transaction:
//   drop_matching         every selected packet is marked "drop" (an empty filter selects all);
//   keep_only_matching,
//   trim_range            selected packets "keep", all others "drop"; a filter without any selector fails with
//                         "keep-only and trim rules need a selector" (invalid input) and nothing is written;
//   duplicate_packet      a copy of packet_number after after_packet (or after itself), created at
//                         `duplicate_created_at_ms`;
//   annotate_packet       the comment as the packet's note;
//   any other kind        nothing.
// The filter is the rule's, with a trim range already merged in. The missing-packet errors are
// "packet {} not found"; SQLite's errors pass unchanged. Filter values only ever reach SQL as bound parameters.
Result<void> apply_mark_rules(SqliteConnection& conn, const PcapEditAction& action, const PacketFilter& filter,
                              std::uint64_t duplicate_created_at_ms);

// Prepares the statement, binds the texts as ?1, ?2 ... and executes it once, giving the number of rows changed.
// The count of texts must equal the statement's parameter count (else the parameter-count error, nothing run);
// a statement that yields a row is an error; other failures are SQLite's.
Result<std::int64_t> execute_text_params(SqliteConnection& conn, std::string_view sql,
                                         const std::vector<std::string>& texts);

}  // namespace pcap
