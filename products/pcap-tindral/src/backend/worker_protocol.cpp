// The out-of-line parts of the request and event records: their conversions, copies, moves and ends, and the
// plain functions that read or set what every kind has (its ticket, its view), so that no other file visits
// the thirty kinds for them.
//
// Sections: Requests · Events.
#include "backend/worker_protocol.hpp"

#include <utility>

namespace tindral {

// [SECTION] Requests

template <class Kind>
  requires is_variant_kind_v<Kind, WorkerRequestKinds>
WorkerRequest::WorkerRequest(Kind kind) : WorkerRequestKinds(std::in_place_type<Kind>, std::move(kind)) {}

// Every kind's conversion, compiled here once.
template WorkerRequest::WorkerRequest(requests::OpenSampleIncident);
// The constructor template is defined only in this file, so each kind needs its own line here. A
// kind added to the variant but not to this list still compiles where it is used and then fails at
// link time.
template WorkerRequest::WorkerRequest(requests::OpenCapture);
template WorkerRequest::WorkerRequest(requests::QueryPackets);
template WorkerRequest::WorkerRequest(requests::LoadMorePackets);
template WorkerRequest::WorkerRequest(requests::InspectPacket);
template WorkerRequest::WorkerRequest(requests::SetPacketMark);
template WorkerRequest::WorkerRequest(requests::ApplyRule);
template WorkerRequest::WorkerRequest(requests::PreviewRule);
template WorkerRequest::WorkerRequest(requests::ToggleRule);
template WorkerRequest::WorkerRequest(requests::RemoveRule);
template WorkerRequest::WorkerRequest(requests::RebuildPipeline);
template WorkerRequest::WorkerRequest(requests::ApplyRecipePreset);
template WorkerRequest::WorkerRequest(requests::SavePacketBytes);
template WorkerRequest::WorkerRequest(requests::ResetPacketBytes);
template WorkerRequest::WorkerRequest(requests::EditTimestamps);
template WorkerRequest::WorkerRequest(requests::GenerateAiBrief);
template WorkerRequest::WorkerRequest(requests::ExportCapture);
template WorkerRequest::WorkerRequest(requests::ExportManifest);
template WorkerRequest::WorkerRequest(requests::ExportReviewPdf);
template WorkerRequest::WorkerRequest(requests::SaveAiBrief);
template WorkerRequest::WorkerRequest(requests::SaveRecipe);
template WorkerRequest::WorkerRequest(requests::LoadRecipe);
template WorkerRequest::WorkerRequest(requests::ListInterfaces);
template WorkerRequest::WorkerRequest(requests::StartLiveCapture);
template WorkerRequest::WorkerRequest(requests::RefreshLiveCapture);
template WorkerRequest::WorkerRequest(requests::StopLiveCapture);
template WorkerRequest::WorkerRequest(requests::SearchPackets);
template WorkerRequest::WorkerRequest(requests::ReplaceInPacket);
template WorkerRequest::WorkerRequest(requests::ApplyFieldEdits);
template WorkerRequest::WorkerRequest(requests::ReplayPackets);

// A copy carries the same ticket as its source. To send it as a request of its own, give it a new
// one with set_request_ticket.
WorkerRequest::WorkerRequest(const WorkerRequest& other) = default;
WorkerRequest::WorkerRequest(WorkerRequest&& other) noexcept = default;
// Not noexcept, unlike the move: copying a request may allocate for its strings, rules or edits.
WorkerRequest& WorkerRequest::operator=(const WorkerRequest& other) { return assign_by_copy(*this, other); }
WorkerRequest& WorkerRequest::operator=(WorkerRequest&& other) noexcept { return assign_by_move(*this, std::move(other)); }
WorkerRequest::~WorkerRequest() = default;

RequestTicket request_ticket(const WorkerRequest& request) noexcept {
  // The generic lambda is compiled for every kind, so a kind without a ticket member is rejected
  // here at compile time. The request must hold a value: std::visit throws on a valueless variant,
  // and in a noexcept function that ends the program.
  return std::visit([](const auto& r) { return r.ticket; }, request);
}

void set_request_ticket(WorkerRequest& request, const RequestTicket& ticket) noexcept {
  // Changes the ticket in place and leaves the payload and the kind as they are.
  std::visit([&ticket](auto& r) { r.ticket = ticket; }, request);
}

const ViewParams* request_view(const WorkerRequest& request) noexcept {
  // The lambda names its return type because std::visit needs one type from all kinds, and the
  // null branch alone would deduce std::nullptr_t.
  return std::visit(
      [](const auto& r) -> const ViewParams* {
        // Decided per kind at compile time, by the member name alone. QueryPackets has a view and
        // yields its address; OpenCapture has none and yields null. A kind that named its view
        // differently would yield null without any error.
        if constexpr (requires { r.view; }) {
          // Points into the request, so it is valid only while that request lives and is not
          // assigned to or moved from.
          return &r.view;
        } else {
          return nullptr;
        }
      },
      request);
}

// [SECTION] Events

template <class Kind>
  requires is_variant_kind_v<Kind, WorkerEventKinds>
WorkerEvent::WorkerEvent(Kind kind) : WorkerEventKinds(std::in_place_type<Kind>, std::move(kind)) {}

// Every kind's conversion, compiled here once.
template WorkerEvent::WorkerEvent(events::SessionUpdated);
// As with the requests, an event kind missing from this list fails only at link time.
template WorkerEvent::WorkerEvent(events::PacketsQueried);
template WorkerEvent::WorkerEvent(events::MorePacketsLoaded);
template WorkerEvent::WorkerEvent(events::PacketInspected);
template WorkerEvent::WorkerEvent(events::RulePreviewed);
template WorkerEvent::WorkerEvent(events::AiBriefReady);
template WorkerEvent::WorkerEvent(events::InterfacesListed);
template WorkerEvent::WorkerEvent(events::LiveCaptureStarted);
template WorkerEvent::WorkerEvent(events::LiveCaptureRefreshed);
template WorkerEvent::WorkerEvent(events::SearchCompleted);
template WorkerEvent::WorkerEvent(events::ReplayFinished);
template WorkerEvent::WorkerEvent(events::CaptureExported);
template WorkerEvent::WorkerEvent(events::OperationSucceeded);
template WorkerEvent::WorkerEvent(events::OperationFailed);

// There is no copy to match: SessionUpdated and other kinds own their result through a unique_ptr.
// An event therefore has one owner at a time, and sending it hands the result over.
WorkerEvent::WorkerEvent(WorkerEvent&& other) noexcept = default;
WorkerEvent& WorkerEvent::operator=(WorkerEvent&& other) noexcept { return assign_by_move(*this, std::move(other)); }
// Frees whatever the event still owns, so an event dropped unread releases its snapshot too.
WorkerEvent::~WorkerEvent() = default;

RequestTicket event_ticket(const WorkerEvent& event) noexcept {
  // Works for failures as well, since OperationFailed carries the ticket of its request. This is
  // how an answer is matched to what was asked.
  return std::visit([](const auto& e) { return e.ticket; }, event);
}

}  // namespace tindral
