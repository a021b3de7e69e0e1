// The worker's session: opening a capture or the built-in sample incident into a fresh scratch index, closing
// a session and removing its scratch files, one page of the packet view, the selection rule, and the session
// snapshot that every capture-changing operation answers with.
//
// Sections: opening and closing · view page · selection · snapshot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "backend/worker_state.hpp"

namespace tindral {

// ---- opening and closing --------------------------------------------------------------------------------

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
  double snapshot_ms = 0;
};

// Stops a running live capture, imports the source into a new scratch index, takes both baselines, and only
// then closes the previous session and installs the new one; answers the first snapshot (first page of 2000
// rows in edit order, the sample focused). Any failure before the switch leaves the previous session, its
// name, baselines and files as they were, and removes the new scratch index.
Result<SessionSnapshot> open_capture_session(WorkerState& state, const std::filesystem::path& source,
                                             const std::string& display_name, bool is_sample,
                                             const AiBriefOptions& brief, OpenTimings* timings = nullptr);

// Resets live_indexed, takes the session out of the state and removes its scratch index files (errors
// ignored). Never touches the capture file. Never fails.
void close_session(WorkerState& state) noexcept;

// Removes the index file, then "{}-wal", "{}-shm" and "{}-journal" (a rollback journal left by a crash). A file that does not exist is no failure; others are
// collected into "Failed to remove scratch index files: {path}: {error}; ...".
Result<void> remove_scratch_index_files(const std::filesystem::path& index_path);

// The first of the first 64 rows in edit order whose info begins with "POST " (and is longer than 4 bytes),
// else the first whose protocol is exactly "HTTP", else none (also when the page cannot be read).
std::optional<std::uint64_t> find_focus_packet(const pcap::IndexedCapture& capture);

// ---- view page ------------------------------------------------------------------------------------------

// One page of the view: through the search when it is non-blank (at most 2000 hits, the page read from the
// matched packets only), else the plain page. A limit of 0 reads 1 row. Fails with "No capture is currently
// open." or the store's text.
Result<ViewPage> load_view_page(const WorkerState& state, const pcap::PacketFilter& filter,
                                const std::optional<SearchQuery>& search, std::uint64_t offset, std::uint64_t limit,
                                PacketSortColumn sort, bool descending);

// ---- selection ------------------------------------------------------------------------------------------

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

// The preflight's filter: none when the view's filter is the default one, else a copy.
std::optional<pcap::PacketFilter> preflight_filter(const pcap::PacketFilter& filter);

// Milliseconds on the monotonic clock since start.
double elapsed_ms_since(MonotonicTime start);

// ---- snapshot -------------------------------------------------------------------------------------------

// What each step of a snapshot took, for the benchmarks.
struct SnapshotTimings {
  double overview_ms = 0;
  double summary_ms = 0;
  double rules_ms = 0;
  double page_ms = 0;
  double detail_ms = 0;
  double secrets_ms = 0;
  double preflight_ms = 0;
  double inventory_ms = 0;
  double brief_ms = 0;
};

// The snapshot of the open session for the view: overview, summary, rules, the page (never searched), the
// selection's detail and fields, the secrets scan, the preflight, the inventory and the brief, in that order,
// nothing cached. The first failure is the result; the session is only read.
Result<SessionSnapshot> build_session_snapshot(const WorkerState& state, const pcap::PacketFilter& filter,
                                               std::uint64_t offset, std::uint64_t limit, PacketSortColumn sort,
                                               bool descending, std::optional<std::uint64_t> selected,
                                               const AiBriefOptions& brief, MonotonicTime start,
                                               SnapshotTimings* timings = nullptr);

}  // namespace tindral
