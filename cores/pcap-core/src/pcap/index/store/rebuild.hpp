// The rebuild of the effective capture: every packet reset to its captured state, then the enabled rules in rule
// order, then the manual marks, orders and timestamps, the manual payloads and the byte overrides. Every change
// of rules or manual edits runs it inside its own write transaction before committing.
#pragma once

#include <filesystem>
#include <vector>

#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/edit_rule.hpp"

namespace pcap {

// Reads the stored rules (list_edit_rule_rows) and runs rebuild_effective_capture over them. Begins and ends no
// transaction: the caller holds one. Fails with the listing's or the rebuild's first error.
Result<void> reload_rules_and_rebuild(const std::filesystem::path& source_path, SqliteConnection& conn);

// Derives the whole effective state again on the caller's connection and transaction:
//   1. packet_duplicates and packet_notes emptied;
//   2. every packet reset: captured bytes read from the capture file (one read-only descriptor), preview and
//      summary columns decoded from them, edit_order = packet number, mark "keep", no edited timestamp or
//      payload, checksum_repairs 0, raw_byte_edited 0;
//   3. each enabled rule in list order: its preview built (build_rule_preview; its error ends the rebuild) and
//      written into that rule's stored preview_json, so stored previews describe each enabled rule at its real
//      place in the pipeline; then the rewrite, or the mark, duplicate or note rule and the timestamp passes.
//      Duplicates get created_at_ms T + k (T read once, k counted over the copies inserted) so copies keep rule
//      order. Disabled rules are skipped without a preview;
//   4. manual marks, orders and timestamps; 5. manual payloads; 6. manual byte overrides (raw_byte_edited 1).
// A pass that writes an indexed column in a large share of the rows drops the indexes on it for the rest of the
// pass and makes them again from their definitions at its end (BulkIndexes): the same indexes, far fewer writes.
// The sort indexes that pages made on the columns a pass writes (or, for a rule of the rule-by-rule path, may
// write) are dropped and not made again: the next page in that order makes its index. A run of anonymisers of
// the one-pass rebuild gathers the addresses of its maps in one read of the packets.
// Fails with the first error unchanged: SQLite's, the capture read's, a rule's, "packet {} not found" or
// "manual byte override is outside the packet". Neither commits nor rolls back; the capture file is only read.
Result<void> rebuild_effective_capture(const std::filesystem::path& source_path, SqliteConnection& conn,
                                       const std::vector<PcapEditRule>& rules);

}  // namespace pcap
