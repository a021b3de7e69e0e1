// The export warnings: what the user is told before and after an export about what the written file will
// and will not contain.
#pragma once

#include <vector>

#include "pcap/index/store/effective_stream.hpp"
#include "pcap/model/rule_preview.hpp"

namespace pcap {

// The warnings of an export scope, in this order: info "export.no-edits" (no changed row), info
// "export.subset" (subset set), warning "export.empty" (no packet written), warning
// "export.raw-byte-checksums" (a packet with raw byte edits written), warning "export.mixed-link-types" (two
// or more link types written, whatever the output format); then the stored preview warnings of the enabled
// rules in rule order, those with a packet number only when that packet is written. Malformed previews and
// unreadable warnings are skipped silently. Reads the index on conn (inside its transaction, if any); fails
// only with the query's error, returning no partial list.
Result<std::vector<PcapExportWarning>> compute_export_warnings(SqliteConnection& conn, bool subset,
                                                               const ExportTally& tally);

}  // namespace pcap
