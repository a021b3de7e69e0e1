// The packet query, the next page, the inspection of one packet and the find-bar search. None of them changes
// the session or the index.
#include "backend/query_ops.hpp"

#include <utility>

#include "backend/session_ops.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/field_ops.hpp"

namespace tindral {

Result<PacketQueryResult> handle_query_packets(WorkerState& state, const pcap::PacketFilter& filter,
                                               const std::optional<SearchQuery>& search, std::uint64_t offset,
                                               std::uint64_t limit, PacketSortColumn sort, bool descending,
                                               std::optional<std::uint64_t> selected, const AiBriefOptions& brief) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  if (!state.session) return fail(kNoCaptureOpenText);
  const pcap::IndexedCapture& capture = *state.session;

  Result<ViewPage> view = load_view_page(state, filter, search, offset, limit, sort, descending);
  if (!view) return fail(view.error());
  Result<SelectedPacket> selection = load_selected_packet(capture, select_page_packet(view->page, selected));
  if (!selection) return fail(selection.error());
  Result<pcap::ExportPreflight> preflight = pcap::export_preflight(capture.index_path, preflight_filter(filter));
  if (!preflight) return fail(preflight.error());
  Result<pcap::SecretsScanReport> secrets = pcap::scan_secrets(capture, std::nullopt);
  if (!secrets) return fail(secrets.error());
  Result<pcap::CaptureOverview> overview = pcap::load_capture_overview(capture);
  if (!overview) return fail(overview.error());
  Result<std::vector<pcap::PcapEditRule>> rules = pcap::list_edit_rules(capture);
  if (!rules) return fail(rules.error());
  Result<AiBriefDocument> ai_brief =
      build_ai_brief(capture, state.session_name, *overview, *rules, *secrets, filter, brief);
  if (!ai_brief) return fail(ai_brief.error());

  PacketQueryResult result;
  result.selected_fields = std::move(selection->fields);
  result.page = std::move(view->page);
  result.export_preflight = std::move(*preflight);
  result.secrets = std::move(*secrets);
  result.ai_brief = std::move(*ai_brief);
  result.selected_detail = std::move(selection->detail);
  result.elapsed_ms = elapsed_ms_since(start);
  return result;
}

Result<MorePacketRows> handle_load_more_packets(WorkerState& state, const pcap::PacketFilter& filter,
                                                const std::optional<SearchQuery>& search, std::uint64_t offset,
                                                std::uint64_t limit, PacketSortColumn sort, bool descending) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  Result<ViewPage> view = load_view_page(state, filter, search, offset, limit, sort, descending);
  if (!view) return fail(view.error());
  MorePacketRows more;
  more.rows = std::move(view->page.rows);
  more.total = static_cast<std::uint64_t>(view->page.total);
  more.elapsed_ms = elapsed_ms_since(start);
  return more;
}

Result<InspectedPacket> handle_inspect_packet(WorkerState& state, std::uint64_t packet_number) {
  if (!state.session) return fail(kNoCaptureOpenText);
  Result<SelectedPacket> selection = load_selected_packet(*state.session, packet_number);
  if (!selection) return fail(selection.error());
  return InspectedPacket{std::move(selection->fields), std::move(*selection->detail)};
}

Result<PacketSearchResult> handle_search_packets(WorkerState& state, bool hex, const std::string& text,
                                                 bool case_sensitive, const pcap::PacketFilter& filter,
                                                 std::uint64_t offset, std::uint64_t limit, PacketSortColumn sort,
                                                 bool descending, std::optional<std::uint64_t> selected) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  if (!state.session) return fail(kNoCaptureOpenText);
  const pcap::IndexedCapture& capture = *state.session;

  std::optional<SearchQuery> search;
  if (SearchQuery query{text, hex, case_sensitive}; search_is_active(query)) search = std::move(query);
  Result<ViewPage> view = load_view_page(state, filter, search, offset, limit, sort, descending);
  if (!view) return fail(view.error());

  SearchOutcome outcome = view->search.value_or(SearchOutcome{});
  // The first hit wins the selection when its packet is on the page.
  std::optional<std::uint64_t> wanted = selected;
  if (!outcome.hits.empty()) {
    const auto first_hit = static_cast<std::uint64_t>(outcome.hits.front().packet_number);
    if (select_page_packet(view->page, first_hit) == first_hit) wanted = first_hit;
  }
  Result<SelectedPacket> selection = load_selected_packet(capture, select_page_packet(view->page, wanted));
  if (!selection) return fail(selection.error());

  PacketSearchResult result;
  result.selected_fields = std::move(selection->fields);
  result.search = std::move(outcome);
  result.page = std::move(view->page);
  result.selected_detail = std::move(selection->detail);
  result.elapsed_ms = elapsed_ms_since(start);
  return result;
}

}  // namespace tindral
