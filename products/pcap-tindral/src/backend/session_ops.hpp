// The worker's session: opening a capture or the built-in sample incident into a fresh scratch index, closing
// a session and removing its scratch files, one page of the packet view, the selection rule, and the session
// snapshot that every capture-changing operation answers with.
//
// Sections: Opening and closing · View page · Selection · Snapshot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "backend/worker_state.hpp"

namespace tindral {

// [SECTION] Opening and closing

// The display name of a capture path: its last component when that is valid UTF-8, else "capture.pcap".
std::string capture_display_name(const std::filesystem::path& path);

// Opens a capture file as the session, named after its file name. Fails with the open's text; the previous
// session then stays as it was.
Result<SessionSnapshot> handle_open_capture(WorkerState& state, const std::string& path,
                                            const AiBriefOptions& brief);

// Writes the built-in sample capture as "checkout-incident.pcap" into the index folder and opens it, focused
// on its first "POST " row.
Result<SessionSnapshot> handle_open_sample_incident(WorkerState& state, const AiBriefOptions& brief);

// What the open measured of itself, for the benchmarks.
struct OpenTimings {
  double import_ms = 0;
  double baseline_secrets_ms = 0;
  double baseline_privacy_ms = 0;
  double overview_ms = 0;  // computed beside the baselines; the longest of them sets the open's time
  double preflight_ms = 0;
  double summary_ms = 0;
  // The baseline scans run beside the import: how long the open waited for them after the import, and how
  // long all the results took after it.
  double scans_wait_ms = 0;
  double after_import_ms = 0;
  double snapshot_ms = 0;
};

// Stops a running live capture, imports the source into a new scratch index, takes both baselines (the new
// session's first secrets scan and inventory, which its first snapshot then reuses; taken from the rows while
// they are imported, see opening_scans.hpp, or over the index when that failed), and only then closes the
// previous session and installs the new one; answers the first snapshot in the default view (the sample
// focused). Any failure before the switch leaves the previous session, its name, baselines and files as they
// were, and removes the new scratch index.
Result<SessionSnapshot> open_capture_session(WorkerState& state, const std::filesystem::path& source,
                                             const std::string& display_name, bool is_sample,
                                             const AiBriefOptions& brief, OpenTimings* timings = nullptr);

// Drops the session, which removes its scratch index files (errors ignored). Never touches the capture file.
// Never fails.
void close_session(WorkerState& state) noexcept;

// The first of the first 64 rows in edit order whose info begins with "POST " (and is longer than 4 bytes),
// else the first whose protocol is exactly "HTTP", else none (also when the page cannot be read).
std::optional<std::uint64_t> find_focus_packet(const pcap::IndexedCapture& capture);

// [SECTION] View page

// One page of the view (its filter, search, offset, limit, sort and direction): through the search when it is
// non-blank (at most 2000 hits, the page read from the matched packets only), else the plain page. A limit of 0
// reads 1 row. Fails with "No capture is currently open." or the store's text.
Result<ViewPage> load_view_page(const WorkerState& state, const ViewParams& view);

// The view's plain page (no search) on the session's page connection, answered without waiting for its order's
// index (SortIndexTiming::PageFirst); the order is noted as the session's deferred sort index. Fails with the
// store's text.
Result<pcap::PacketPage> load_plain_view_page(const WorkerSession& session, const ViewParams& view,
                                              std::uint64_t limit);

// Makes the session's deferred sort index, if any, and forgets it. The worker calls it after each answer is
// sent, when no other connection of the session reads (the results' threads have ended): making an index waits
// for readers. A failure (busy readers, a read-only file) only leaves the next page to go without it again.
void make_deferred_sort_index(WorkerState& state) noexcept;

// [SECTION] Selection

// The selection rule of the snapshot and the queries: the wanted packet when a row of the page has it, else
// the page's first row, else none.
std::optional<std::uint64_t> select_page_packet(const pcap::PacketPage& page, std::optional<std::uint64_t> wanted);

struct SelectedPacket {
  std::optional<pcap::PacketDetail> detail;
  std::optional<pcap::PacketFields> fields;
};

// The detail (its failure fails) and the header fields (a failure leaves them absent) of a selection; both
// absent without one.
Result<SelectedPacket> load_selected_packet(const pcap::IndexedCapture& capture, std::optional<std::uint64_t> packet);

// Milliseconds on the monotonic clock since start.
double elapsed_ms_since(MonotonicTime start);

// [SECTION] Snapshot

// What each step of a snapshot took, for the benchmarks: the view's page and detail, the wait for the
// whole-capture results after them (computed side by side with them when the cache lacks them; each one's own
// time beside), then the brief.
struct SnapshotTimings {
  double page_ms = 0;
  double detail_ms = 0;
  double results_ms = 0;
  ResultTimings results;
  double brief_ms = 0;
};

// The snapshot of the open session for the view (its filter, offset, limit, sort, direction, selection and
// brief options; never its search): the session's overview, summary, rules, the page, the selection's detail
// and fields, the secrets scan, the preflight of the view's filter, the inventory and the brief. The first
// failure, in that order, is the result; the session's index is only read.
Result<SessionSnapshot> build_session_snapshot(WorkerState& state, const ViewParams& view, MonotonicTime start,
                                               SnapshotTimings* timings = nullptr);

// The brief of the open session for a filter and options, from the session's overview, rules and secrets scan
// and a packet sample read now.
Result<AiBriefDocument> build_session_brief(WorkerState& state, const pcap::PacketFilter& filter,
                                            const AiBriefOptions& brief);

}  // namespace tindral
