// The packet query, the next page, the inspection of one packet and the find-bar search. None of them changes
// the session or the index.
#include "backend/query_ops.hpp"

#include <utility>

#include "backend/session_ops.hpp"

namespace tindral {

Result<PacketQueryResult> handle_query_packets(WorkerState& state, const ViewParams& view) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  if (!state.session) return fail(kNoCaptureOpenText);
  WorkerSession& session = *state.session;
  // The whole-capture results the cache lacks are computed while the page and the detail are read.
  ResultPrefetch prefetch(session, WantedResults{.secrets = true, .privacy = true, .overview = true, .rules = true,
                                                 .preflight = view.filter});

  Result<ViewPage> page = load_view_page(state, view);
  if (!page) return fail(page.error());
  Result<SelectedPacket> selection =
      load_selected_packet(session.capture, select_page_packet(page->page, view.selected));
  if (!selection) return fail(selection.error());
  prefetch.finish();
  Result<const pcap::ExportPreflight*> preflight = session_preflight(session, view.filter);
  if (!preflight) return fail(preflight.error());
  Result<const pcap::SecretsScanReport*> secrets = session_secrets(session);
  if (!secrets) return fail(secrets.error());
  // The brief reads the overview and the rules besides the scan; only the sample depends on the view.
  Result<AiBriefDocument> ai_brief = build_session_brief(state, view.filter, view.brief);
  if (!ai_brief) return fail(ai_brief.error());

  PacketQueryResult result;
  result.selected_fields = std::move(selection->fields);
  result.page = std::move(page->page);
  result.export_preflight = **preflight;
  result.secrets = **secrets;
  result.ai_brief = std::move(*ai_brief);
  result.selected_detail = std::move(selection->detail);
  result.elapsed_ms = elapsed_ms_since(start);
  return result;
}

Result<MorePacketRows> handle_load_more_packets(WorkerState& state, const ViewParams& view) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  Result<ViewPage> page = load_view_page(state, view);
  if (!page) return fail(page.error());
  MorePacketRows more;
  more.rows = std::move(page->page.rows);
  more.total = static_cast<std::uint64_t>(page->page.total);
  more.elapsed_ms = elapsed_ms_since(start);
  return more;
}

Result<InspectedPacket> handle_inspect_packet(WorkerState& state, std::uint64_t packet_number) {
  if (!state.session) return fail(kNoCaptureOpenText);
  Result<SelectedPacket> selection = load_selected_packet(state.session->capture, packet_number);
  if (!selection) return fail(selection.error());
  return InspectedPacket{std::move(selection->fields), std::move(*selection->detail)};
}

Result<PacketSearchResult> handle_search_packets(WorkerState& state, bool hex, const std::string& text,
                                                 bool case_sensitive, const ViewParams& view) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  if (!state.session) return fail(kNoCaptureOpenText);

  ViewParams searched = view;
  searched.search.reset();
  if (SearchQuery query{text, hex, case_sensitive}; search_is_active(query)) searched.search = std::move(query);
  Result<ViewPage> page = load_view_page(state, searched);
  if (!page) return fail(page.error());

  SearchOutcome outcome = page->search.value_or(SearchOutcome{});
  // The first hit wins the selection when its packet is on the page.
  std::optional<std::uint64_t> wanted = view.selected;
  if (!outcome.hits.empty()) {
    const auto first_hit = static_cast<std::uint64_t>(outcome.hits.front().packet_number);
    if (select_page_packet(page->page, first_hit) == first_hit) wanted = first_hit;
  }
  Result<SelectedPacket> selection =
      load_selected_packet(state.session->capture, select_page_packet(page->page, wanted));
  if (!selection) return fail(selection.error());

  PacketSearchResult result;
  result.selected_fields = std::move(selection->fields);
  result.search = std::move(outcome);
  result.page = std::move(page->page);
  result.selected_detail = std::move(selection->detail);
  result.elapsed_ms = elapsed_ms_since(start);
  return result;
}

}  // namespace tindral
