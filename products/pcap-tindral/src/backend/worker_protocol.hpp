// The vocabulary of the two channels between the UI thread and the worker: the ticket that every request and
// event carries, the view that requests carry, the records the operations answer with, the thirty request kinds
// (the variant index is the kind number) and the fourteen event kinds. Every request is answered by exactly one
// event with its ticket, in the order of the requests. Records only: the operations (backend/*_ops.hpp) and the
// worker's state include this header, never the reverse, so that the interface can name what it sends and
// receives without the store.
//
// Sections: Ticket · View · Results · Requests · Events · Serving · Fixed titles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backend/live_capture.hpp"
#include "backend/recipe_presets.hpp"
#include "backend/replay.hpp"
#include "base/variant_kind.hpp"
#include "deliverables/ai_brief.hpp"
#include "pcap/editing/export_records.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/editing/verification.hpp"
#include "pcap/index/store/overview.hpp"
#include "pcap/index/store/packet_detail_records.hpp"
#include "pcap/index/store/packet_list_records.hpp"
#include "pcap/index/store/schema_records.hpp"
#include "pcap/index/store/search_records.hpp"
#include "pcap/index/store/summary_records.hpp"
#include "pcap/index/store/timestamps.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/model/recipe_file.hpp"
#include "pcap/model/rule_preview.hpp"
#include "pcap/privacy/inventory/builder.hpp"
#include "pcap/privacy/inventory/secrets.hpp"

namespace tindral {

// [SECTION] Ticket

// Copied unchanged from a request into its answer; the worker never interprets it.
struct RequestTicket {
  std::uint64_t request_id = 0;  // the controller's running request number
  std::uint64_t generation = 0;  // the controller's capture generation when the request was sent
  friend bool operator==(const RequestTicket&, const RequestTicket&) = default;
};

// [SECTION] View

// The sort key of the packet table (0 EditOrder, 1 packet number, 2 timestamp, 3 protocol, 4 source,
// 5 destination, 6 length), the store's own enum, which turns it into its ORDER BY clause.
using PacketSortColumn = pcap::PacketSortColumn;

// An optional text or byte search over the packet view. A text that is empty or only white space is no search.
struct SearchQuery {
  std::string text;  // the pattern as typed
  bool hex = false;
  bool case_sensitive = false;
  friend bool operator==(const SearchQuery&, const SearchQuery&) = default;
};

// True when the query's text, trimmed of white space at both ends, is not empty.
bool search_is_active(const SearchQuery& query);

// The rows of the first page after an open, and the most hits a search lists.
inline constexpr std::uint64_t kFirstPageRows = 2000;
inline constexpr std::size_t kSearchHitLimit = 2000;

// The controller's view of the packet table, one record in every request that answers with a page or a
// snapshot. Each kind reads only the fields its payload lists; the others stay at their defaults.
// Every member has an initializer, so that a designated initializer may name only the fields it sets.
struct ViewParams {
  pcap::PacketFilter filter{};
  std::optional<SearchQuery> search{};
  std::uint64_t offset = 0;
  std::uint64_t limit = kFirstPageRows;
  PacketSortColumn sort = PacketSortColumn::EditOrder;
  bool descending = false;
  std::optional<std::uint64_t> selected{};
  AiBriefOptions brief{};
  friend bool operator==(const ViewParams&, const ViewParams&) = default;
};

// The view an opened capture is shown in first: the default filter, no search, the first 2000 rows in edit
// order, ascending, with the selection and brief options given.
ViewParams default_view(const AiBriefOptions& brief, std::optional<std::uint64_t> selected = std::nullopt);

inline constexpr const char* kNoCaptureOpenText = "No capture is currently open.";
inline constexpr const char* kSampleCaptureName = "checkout-incident.pcap";

// [SECTION] Results

// Everything the interface shows about the session, answered by every capture-changing operation. The
// whole-capture parts come from the session's results of its current revision.
struct SessionSnapshot {
  std::string session_name;
  std::filesystem::path source_path;
  pcap::CaptureFacts facts;  // the session's handle's: source text, time bounds, counts, link type, units
  pcap::CaptureOverview overview;
  pcap::CaptureSummary summary;
  std::vector<pcap::PcapEditRule> rules;
  pcap::PacketPage page;  // never restricted by a search
  std::optional<pcap::PacketDetail> selected_detail;
  std::optional<pcap::PacketFields> selected_fields;
  pcap::SecretsScanReport baseline_secrets;
  pcap::SecretsScanReport secrets;  // of the whole effective capture
  pcap::ExportPreflight export_preflight;  // for the view's filter
  pcap::PrivacyInventory privacy;
  AiBriefDocument ai_brief;
  double elapsed_ms = 0;
  bool is_sample = false;
};

// The hits of a search; the matched packet numbers only serve to read the page and are not kept.
struct SearchOutcome {
  std::vector<pcap::SearchHit> hits;
  std::uint64_t total = 0;  // matches found
  bool truncated = false;   // the hit list stopped at its maximum
  friend bool operator==(const SearchOutcome&, const SearchOutcome&) = default;
};

struct ViewPage {
  pcap::PacketPage page;
  std::optional<SearchOutcome> search;  // only when a non-blank search was given
};

// The answer of QueryPackets. The overview and the rules are read for the brief but not carried.
struct PacketQueryResult {
  std::optional<pcap::PacketFields> selected_fields;
  pcap::PacketPage page;
  pcap::ExportPreflight export_preflight;  // for the view's filter
  pcap::SecretsScanReport secrets;         // of the whole effective capture
  AiBriefDocument ai_brief;
  std::optional<pcap::PacketDetail> selected_detail;
  double elapsed_ms = 0;
};

// The answer of LoadMorePackets: rows only.
struct MorePacketRows {
  std::vector<pcap::PacketListRow> rows;
  std::uint64_t total = 0;  // rows that match the view
  double elapsed_ms = 0;
};

// The answer of InspectPacket.
struct InspectedPacket {
  std::optional<pcap::PacketFields> selected_fields;
  pcap::PacketDetail detail;
};

// The answer of SearchPackets.
struct PacketSearchResult {
  std::optional<pcap::PacketFields> selected_fields;
  SearchOutcome search;  // empty, 0 and false when the text was blank
  pcap::PacketPage page;  // restricted to the matched packets when there was a search
  std::optional<pcap::PacketDetail> selected_detail;
  double elapsed_ms = 0;
};

// The payload of EditTimestamps and of ApplyFieldEdits: the store's own records.
using TimestampEditParams = pcap::TimestampEditParams;
using PacketFieldEdits = pcap::PacketFieldEdits;

// The result of an export.
struct ExportOutcome {
  std::string output_path;  // as requested
  pcap::ExportResult result;
  std::optional<pcap::VerificationReport> verification;  // present when verification or a manifest was asked
  std::optional<std::filesystem::path> manifest_path;    // present only when one was written
  bool subset = false;  // only the packets matching the request's filter
};

// The answer of RefreshLiveCapture. At most one of page and appended_rows is present; the focus members only
// when the request has no selected packet.
struct LiveCaptureUpdate {
  std::optional<std::uint64_t> total;
  std::optional<pcap::CaptureSummary> summary;
  std::optional<pcap::PacketFields> focus_fields;
  LiveCaptureStatus status;  // running false when no live capture runs
  std::string session_name;
  std::filesystem::path capture_path;
  std::optional<pcap::CaptureFacts> capture;  // the session's source text and facts
  std::optional<pcap::CaptureOverview> overview;
  std::optional<pcap::PacketPage> page;                         // full mode
  std::optional<std::vector<pcap::PacketListRow>> appended_rows;  // appended mode
  std::optional<pcap::PacketDetail> focus_detail;
  double elapsed_ms = 0;
};

// [SECTION] Requests

// One record per request kind, its fields in the order the dispatcher hands them to the operation. The kinds
// that answer with a page or a snapshot carry the packet table's view as one ViewParams; the comment beside it
// lists the view fields the kind reads, the others staying at their defaults.
namespace requests {

struct OpenSampleIncident {  // 0
  RequestTicket ticket;
  AiBriefOptions brief;
};

struct OpenCapture {  // 1
  RequestTicket ticket;
  std::string path;
  AiBriefOptions brief;
};

struct QueryPackets {  // 2
  RequestTicket ticket;
  ViewParams view;  // reads: filter, search, offset, limit, sort, descending, selected, brief
};

struct LoadMorePackets {  // 3
  RequestTicket ticket;
  ViewParams view;  // reads: filter, search, offset, limit, sort, descending
};

struct InspectPacket {  // 4
  RequestTicket ticket;
  std::uint64_t packet_number = 0;
};

struct SetPacketMark {  // 5
  RequestTicket ticket;
  std::uint64_t packet_number = 0;
  pcap::PacketMark mark = pcap::PacketMark::Keep;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, brief
};

struct ApplyRule {  // 6
  RequestTicket ticket;
  pcap::PcapEditRule rule;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, selected, brief
};

struct PreviewRule {  // 7
  RequestTicket ticket;
  pcap::PcapEditRule rule;
};

struct ToggleRule {  // 8
  RequestTicket ticket;
  std::string rule_id;
  bool enabled = false;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, selected, brief
};

struct RemoveRule {  // 9
  RequestTicket ticket;
  std::string rule_id;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, selected, brief
};

struct RebuildPipeline {  // 10
  RequestTicket ticket;
  std::vector<pcap::PcapEditRule> rules;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, selected, brief
};

struct ApplyRecipePreset {  // 11
  RequestTicket ticket;
  RecipePreset preset = RecipePreset::Vendor;
  std::string anonymize_prefix;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, selected, brief
};

struct SavePacketBytes {  // 12
  RequestTicket ticket;
  std::uint64_t packet_number = 0;
  std::string hex_text;
  bool repair_checksums = false;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, brief
};

struct ResetPacketBytes {  // 13
  RequestTicket ticket;
  std::uint64_t packet_number = 0;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, brief
};

struct EditTimestamps {  // 14
  RequestTicket ticket;
  TimestampEditParams params;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, selected, brief
};

struct GenerateAiBrief {  // 15
  RequestTicket ticket;
  pcap::PacketFilter filter;
  AiBriefOptions brief;
};

struct ExportCapture {  // 16
  RequestTicket ticket;
  std::string output_path;
  bool subset = false;
  pcap::PacketFilter filter;
  bool verify = false;
  bool write_manifest = false;
};

struct ExportManifest {  // 17
  RequestTicket ticket;
  std::string output_path;
  bool subset = false;
  pcap::PacketFilter filter;
};

struct ExportReviewPdf {  // 18
  RequestTicket ticket;
  std::string output_path;
  bool subset = false;
  pcap::PacketFilter filter;
};

struct SaveAiBrief {  // 19
  RequestTicket ticket;
  std::string output_path;
  pcap::PacketFilter filter;
  AiBriefOptions brief;
};

struct SaveRecipe {  // 20
  RequestTicket ticket;
  std::string output_path;
  pcap::SavedRecipeFile recipe;
};

struct LoadRecipe {  // 21
  RequestTicket ticket;
  std::string path;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, selected, brief
};

struct ListInterfaces {  // 22
  RequestTicket ticket;
};

struct StartLiveCapture {  // 23
  RequestTicket ticket;
  std::string interface;
  std::string capture_filter;
  // Set only after the user confirmed that granting the engine the raw-socket capability is system-wide and
  // lasts until removed; without it an engine lacking the capability starts elevated for this capture only.
  bool grant_capability = false;
};

struct RefreshLiveCapture {  // 24
  RequestTicket ticket;
  ViewParams view;  // reads: filter, search, limit, sort, descending, selected; never the offset
  std::optional<std::uint64_t> last_shown_packet;
};

struct StopLiveCapture {  // 25
  RequestTicket ticket;
  AiBriefOptions brief;
};

struct SearchPackets {  // 26
  RequestTicket ticket;
  bool hex = false;
  std::string text;
  bool case_sensitive = false;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, selected
};

struct ReplaceInPacket {  // 27
  RequestTicket ticket;
  std::uint64_t packet_number = 0;
  bool hex = false;
  std::string find;
  std::string replace;
  bool case_sensitive = false;
  bool repair_checksums = false;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, brief
};

struct ApplyFieldEdits {  // 28
  RequestTicket ticket;
  std::uint64_t packet_number = 0;
  PacketFieldEdits edits;
  ViewParams view;  // reads: filter, offset, limit, sort, descending, brief
};

struct ReplayPackets {  // 29
  RequestTicket ticket;
  ReplayOptions options;
  pcap::PacketFilter filter;
  std::optional<std::uint64_t> selected;
};

}  // namespace requests

using WorkerRequestKinds =
    std::variant<requests::OpenSampleIncident, requests::OpenCapture, requests::QueryPackets,
                 requests::LoadMorePackets, requests::InspectPacket, requests::SetPacketMark, requests::ApplyRule,
                 requests::PreviewRule, requests::ToggleRule, requests::RemoveRule, requests::RebuildPipeline,
                 requests::ApplyRecipePreset, requests::SavePacketBytes, requests::ResetPacketBytes,
                 requests::EditTimestamps, requests::GenerateAiBrief, requests::ExportCapture,
                 requests::ExportManifest, requests::ExportReviewPdf, requests::SaveAiBrief, requests::SaveRecipe,
                 requests::LoadRecipe, requests::ListInterfaces, requests::StartLiveCapture,
                 requests::RefreshLiveCapture, requests::StopLiveCapture, requests::SearchPackets,
                 requests::ReplaceInPacket, requests::ApplyFieldEdits, requests::ReplayPackets>;

// One request, of one of the kinds. A class of its own rather than a name for the variant, so that a header can
// name it without including this one, and so that a copy, a move and the end of a request (each a switch over
// the thirty kinds) are compiled once, in worker_protocol.cpp, instead of in every file that sends or keeps
// requests. std::visit, std::get_if, std::holds_alternative and index() take it as they take the variant.
struct WorkerRequest final : WorkerRequestKinds {
  using Kinds = WorkerRequestKinds;

  template <class Kind>
    requires is_variant_kind_v<Kind, WorkerRequestKinds>
  WorkerRequest(Kind kind);  // NOLINT(google-explicit-constructor): converts like the variant; out of line
  WorkerRequest(const WorkerRequest& other);
  WorkerRequest(WorkerRequest&& other) noexcept;
  WorkerRequest& operator=(const WorkerRequest& other);
  WorkerRequest& operator=(WorkerRequest&& other) noexcept;
  ~WorkerRequest();
};

inline constexpr std::size_t kWorkerRequestKinds = 30;
static_assert(std::variant_size_v<WorkerRequestKinds> == kWorkerRequestKinds);

// The kind number of a request or event record: its index in the variant.
template <class Request>
inline constexpr std::size_t request_kind_v = variant_kind<Request, WorkerRequest>::value;

// The ticket of any request.
RequestTicket request_ticket(const WorkerRequest& request) noexcept;

// Gives the request another ticket, whatever its kind.
void set_request_ticket(WorkerRequest& request, const RequestTicket& ticket) noexcept;

// The view a request carries, for the kinds that carry one; null for the others.
const ViewParams* request_view(const WorkerRequest& request) noexcept;

// [SECTION] Events

namespace events {

struct SessionUpdated {  // 0
  RequestTicket ticket;
  std::unique_ptr<SessionSnapshot> snapshot;
};

struct PacketsQueried {  // 1
  RequestTicket ticket;
  PacketQueryResult result;
};

struct MorePacketsLoaded {  // 2
  RequestTicket ticket;
  std::vector<pcap::PacketListRow> rows;
  std::uint64_t total = 0;
  double elapsed_ms = 0;
};

struct PacketInspected {  // 3
  RequestTicket ticket;
  std::optional<pcap::PacketFields> selected_fields;
  std::unique_ptr<pcap::PacketDetail> detail;
};

struct RulePreviewed {  // 4
  RequestTicket ticket;
  pcap::PcapRulePreview preview;
};

struct AiBriefReady {  // 5
  RequestTicket ticket;
  AiBriefDocument brief;
};

struct InterfacesListed {  // 6
  RequestTicket ticket;
  std::vector<CaptureInterface> interfaces;
};

struct LiveCaptureStarted {  // 7
  RequestTicket ticket;
  LiveCaptureStatus status;
};

struct LiveCaptureRefreshed {  // 8
  RequestTicket ticket;
  std::unique_ptr<LiveCaptureUpdate> update;
};

struct SearchCompleted {  // 9
  RequestTicket ticket;
  PacketSearchResult result;
};

struct ReplayFinished {  // 10
  RequestTicket ticket;
  ReplaySummary summary;
};

struct CaptureExported {  // 11
  RequestTicket ticket;
  std::unique_ptr<ExportOutcome> outcome;
};

struct OperationSucceeded {  // 12
  RequestTicket ticket;
  std::string title;
  std::string detail;
};

struct OperationFailed {  // 13
  RequestTicket ticket;
  std::string title;
  std::string detail;
};

}  // namespace events

using WorkerEventKinds =
    std::variant<events::SessionUpdated, events::PacketsQueried, events::MorePacketsLoaded,
                 events::PacketInspected, events::RulePreviewed, events::AiBriefReady, events::InterfacesListed,
                 events::LiveCaptureStarted, events::LiveCaptureRefreshed, events::SearchCompleted,
                 events::ReplayFinished, events::CaptureExported, events::OperationSucceeded,
                 events::OperationFailed>;

// One event, of one of the kinds; move-only (several kinds hold their result on the heap). A class of its own
// for the reasons WorkerRequest is one.
struct WorkerEvent final : WorkerEventKinds {
  using Kinds = WorkerEventKinds;

  template <class Kind>
    requires is_variant_kind_v<Kind, WorkerEventKinds>
  WorkerEvent(Kind kind);  // NOLINT(google-explicit-constructor): converts like the variant; out of line
  WorkerEvent(WorkerEvent&& other) noexcept;
  WorkerEvent& operator=(WorkerEvent&& other) noexcept;
  ~WorkerEvent();
};

inline constexpr std::size_t kWorkerEventKinds = 14;
static_assert(std::variant_size_v<WorkerEventKinds> == kWorkerEventKinds);

template <class Event>
inline constexpr std::size_t event_kind_v = variant_kind<Event, WorkerEvent>::value;

// The ticket of any event.
RequestTicket event_ticket(const WorkerEvent& event) noexcept;

// [SECTION] Serving

struct WorkerState;  // backend/worker_state.hpp: what the worker thread owns

// Runs one request's operation against the state and wraps its result into the answer event.
using WorkerDispatcher = std::function<WorkerEvent(WorkerState&, WorkerRequest)>;

// The real dispatcher (backend/worker.cpp): one operation per kind, its payload moved in, the kind's fixed
// titles on the answer.
WorkerEvent dispatch_request(WorkerState& state, WorkerRequest request);

// [SECTION] Fixed titles

// The failure title of a request kind (by its number); empty for ListInterfaces, which cannot fail.
std::string_view request_failure_title(std::size_t kind) noexcept;

// The success title of the four notice kinds (17 to 20); empty for every other kind.
std::string_view request_success_title(std::size_t kind) noexcept;

inline constexpr const char* kWorkerErrorTitle = "Capture worker error";
inline constexpr const char* kWorkerErrorDetail = "An unexpected error occurred while processing the capture.";

}  // namespace tindral
