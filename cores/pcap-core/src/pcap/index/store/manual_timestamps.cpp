// Manual timestamp edits: the timestamp pass with the manual destination, then the rebuild, in one transaction.
#include "pcap/index/store/manual_timestamps.hpp"

#include "pcap/index/store/edit_transaction.hpp"
#include "pcap/index/store/rebuild.hpp"

namespace pcap {

Result<void> apply_timestamp_edits(const IndexedCapture& capture, const TimestampEditParams& params) {
  return with_index_write_transaction(capture, [&](SqliteConnection& conn) -> Result<void> {
    if (auto r = scale_selected_timestamps(conn, params, TimestampDestination::ManualEdit); !r) return r;
    return reload_rules_and_rebuild(capture.source_path, conn);
  });
}

}  // namespace pcap
