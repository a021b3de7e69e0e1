// The vocabulary of the two channels between the UI thread and the worker: the ticket that every request and
// event carries, the thirty request kinds (the variant index is the kind number) and the fourteen event kinds.
// Every request is answered by exactly one event with its ticket, in the order of the requests.
//
// Sections: Ticket · Requests · Events · Fixed titles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backend/edit_ops.hpp"
#include "backend/export_ops.hpp"
#include "backend/live_ops.hpp"
#include "backend/query_ops.hpp"
#include "backend/worker_state.hpp"
#include "base/variant_kind.hpp"
#include "pcap/model/recipe_file.hpp"

namespace tindral {

// [SECTION] Ticket

// Copied unchanged from a request into its answer; the worker never interprets it.
struct RequestTicket {
  std::uint64_t request_id = 0;  // the controller's running request number
  std::uint64_t generation = 0;  // the controller's capture generation when the request was sent
  friend bool operator==(const RequestTicket&, const RequestTicket&) = default;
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

// [SECTION] Fixed titles

// The failure title of a request kind (by its number); empty for ListInterfaces, which cannot fail.
std::string_view request_failure_title(std::size_t kind) noexcept;

// The success title of the four notice kinds (17 to 20); empty for every other kind.
std::string_view request_success_title(std::size_t kind) noexcept;

inline constexpr const char* kWorkerErrorTitle = "Capture worker error";
inline constexpr const char* kWorkerErrorDetail = "An unexpected error occurred while processing the capture.";

}  // namespace tindral
