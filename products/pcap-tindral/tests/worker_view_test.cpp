// The view travels as one record, and the session computes its whole-capture results once per revision:
//   - every view-carrying request kind, sent with a view other than the default one, answers the page (and
//     selection, preflight and brief) that QueryPackets answers for the same view;
//   - after every kind of edit the snapshot's whole-capture parts equal the ones computed fresh;
//   - opening an unedited capture runs each whole-capture computation once.
#include <fcntl.h>

#include <functional>

#include "backend/session_ops.hpp"
#include "backend/worker.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/summary.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "support/index_probe.hpp"
#include "support/temp_dir.hpp"
#include "support/worker_harness.hpp"

namespace worker_view_test {

namespace {

using namespace workertest;

// What an answer shows of its view.
struct ViewAnswer {
  std::vector<std::int64_t> rows;  // packet numbers, in page order
  std::int64_t total = 0;
  std::optional<std::int64_t> selected;
  std::optional<pcap::ExportPreflight> preflight;
  std::optional<std::string> brief;
};

std::vector<std::int64_t> numbers(const std::vector<pcap::PacketListRow>& rows) {
  std::vector<std::int64_t> out;
  for (const auto& row : rows) out.push_back(row.packet_number);
  return out;
}

std::optional<std::int64_t> number_of(const std::optional<pcap::PacketDetail>& detail) {
  if (!detail) return std::nullopt;
  return detail->row.packet_number;
}

// The view part of any answer; fails the test for an answer that carries none.
ViewAnswer answer_of(WorkerEvent& event) {
  ViewAnswer a;
  if (auto* updated = std::get_if<events::SessionUpdated>(&event)) {
    const SessionSnapshot& s = *updated->snapshot;
    return {numbers(s.page.rows), s.page.total, number_of(s.selected_detail), s.export_preflight, s.ai_brief.text};
  }
  if (auto* queried = std::get_if<events::PacketsQueried>(&event)) {
    const PacketQueryResult& r = queried->result;
    return {numbers(r.page.rows), r.page.total, number_of(r.selected_detail), r.export_preflight, r.ai_brief.text};
  }
  if (auto* more = std::get_if<events::MorePacketsLoaded>(&event)) {
    return {numbers(more->rows), static_cast<std::int64_t>(more->total), std::nullopt, std::nullopt, std::nullopt};
  }
  if (auto* searched = std::get_if<events::SearchCompleted>(&event)) {
    const PacketSearchResult& r = searched->result;
    return {numbers(r.page.rows), r.page.total, number_of(r.selected_detail), std::nullopt, std::nullopt};
  }
  if (auto* refreshed = std::get_if<events::LiveCaptureRefreshed>(&event)) {
    const LiveCaptureUpdate& u = *refreshed->update;
    EXPECT_TRUE(u.page.has_value());
    if (u.page) a.rows = numbers(u.page->rows);
    a.total = static_cast<std::int64_t>(u.total.value_or(0));
    a.selected = number_of(u.focus_detail);
    return a;
  }
  auto* failed = std::get_if<events::OperationFailed>(&event);
  ADD_FAILURE() << "no view in event kind " << event.index() << (failed ? ": " + failed->detail : std::string());
  return a;
}

WorkerEvent query(WorkerState& state, const ViewParams& view) {
  return dispatch_request(state, requests::QueryPackets{{}, view});
}

pcap::PcapEditRule rule_of(pcap::PcapEditAction action, std::string id) {
  pcap::PcapEditRule rule;
  rule.id = std::move(id);
  rule.action = std::move(action);
  return rule;
}

// A live capture over a finished file: an idle stand-in engine, its whole file already "written".
std::unique_ptr<LiveCaptureHandle> live_over(const std::string& file) {
  auto handle = std::make_unique<LiveCaptureHandle>();
  handle->interface = "test0";
  handle->capture_path = file;
  handle->engine = "sleep";
  handle->shared = std::make_shared<LiveCaptureShared>(Fd(::open("/dev/null", O_WRONLY | O_CLOEXEC)));
  auto engine = system_process_runner().spawn(SpawnRequest{"sleep", {"600"}});
  EXPECT_TRUE(engine.has_value());
  if (engine) handle->engine_process = std::move(*engine);
  handle->shared->bytes_written.store(std::filesystem::file_size(file));
  return handle;
}

class WorkerView : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = new_worker_state(dir_.path() / "indexes");
    ASSERT_TRUE(handle_open_sample_incident(state_, {}));
    // A view unlike the default one in every field a page depends on; its selection sits on its page.
    view_.filter.protocol = "UDP";
    view_.offset = 2;
    view_.limit = 6;
    view_.sort = PacketSortColumn::Source;
    view_.descending = true;
    view_.brief.format = kAiBriefJson;
    view_.brief.filtered_sample = true;
    view_.brief.sample_size = 0;
    WorkerEvent first = query(state_, view_);
    const ViewAnswer page = answer_of(first);
    ASSERT_GE(page.rows.size(), 4u) << page.total << " " << first.index();
    view_.selected = static_cast<std::uint64_t>(page.rows[3]);
  }

  const pcap::IndexedCapture& capture() { return state_.session->capture; }
  // A fresh scan of the effective capture as the session scans its current revision: with the residual search
  // for the baseline's identifiers once the capture has changed.
  Result<pcap::SecretsScanReport> fresh_secrets() {
    return pcap::scan_secrets(capture(), std::nullopt,
                              pcap::SecretsScanOptions{.residual = residual_identifiers(*state_.session)});
  }

  pcaptest::TempDir dir_;
  WorkerState state_;
  ViewParams view_;
};

TEST_F(WorkerView, EveryViewCarryingKindAnswersThePageOfItsView) {
  WorkerEvent first = query(state_, view_);
  const auto packet = static_cast<std::uint64_t>(answer_of(first).rows.back());
  const std::string recipe = dir_.file("recipe.json");
  pcaptest::write_file(recipe, pcap::serialize_saved_recipe_file(
                                   {"pcap-tindral.recipe.v1", "r", "", {rule_of(pcap::action::ZeroPayloads{}, "z")}}));
  std::vector<std::uint8_t> bytes = pcaptest::effective_bytes(capture(), packet);
  bytes.back() ^= 0x01;
  const std::vector<std::uint8_t> source_mac(bytes.begin() + 6, bytes.begin() + 12);

  // The view of the QueryPackets each answer is compared with: the same view, except where the kind's payload
  // makes the selection or the search, or where a live refresh reads its page from row 0.
  const auto same = [](ViewParams v) { return v; };
  const auto on_packet = [&](ViewParams v) {
    v.selected = packet;
    return v;
  };
  struct Case {
    const char* name;
    std::function<WorkerRequest(const ViewParams&)> request;
    std::function<ViewParams(ViewParams)> reference;
    bool same_selection = true;  // a search's first hit may win the selection instead
  };
  const Case cases[] = {
      {"QueryPackets", [](const ViewParams& v) { return WorkerRequest(requests::QueryPackets{{}, v}); }, same},
      {"LoadMorePackets", [](const ViewParams& v) { return WorkerRequest(requests::LoadMorePackets{{}, v}); }, same},
      {"SetPacketMark",
       [&](const ViewParams& v) {
         return WorkerRequest(requests::SetPacketMark{{}, packet, pcap::PacketMark::Drop, v});
       },
       on_packet},
      {"ApplyRule",
       [](const ViewParams& v) {
         return WorkerRequest(requests::ApplyRule{{}, rule_of(pcap::action::ScrubHttpSecrets{}, "scrub"), v});
       },
       same},
      {"ToggleRule", [](const ViewParams& v) { return WorkerRequest(requests::ToggleRule{{}, "scrub", false, v}); },
       same},
      {"RemoveRule", [](const ViewParams& v) { return WorkerRequest(requests::RemoveRule{{}, "scrub", v}); }, same},
      {"RebuildPipeline",
       [](const ViewParams& v) {
         return WorkerRequest(requests::RebuildPipeline{{}, {rule_of(pcap::action::AnonymizeMac{}, "mac")}, v});
       },
       same},
      {"ApplyRecipePreset",
       [](const ViewParams& v) {
         return WorkerRequest(requests::ApplyRecipePreset{{}, RecipePreset::Headers, "", v});
       },
       same},
      {"SavePacketBytes",
       [&](const ViewParams& v) {
         return WorkerRequest(requests::SavePacketBytes{{}, packet, pcaptest::hex_text(bytes), false, v});
       },
       on_packet},
      {"ResetPacketBytes",
       [&](const ViewParams& v) { return WorkerRequest(requests::ResetPacketBytes{{}, packet, v}); }, on_packet},
      {"EditTimestamps",
       [](const ViewParams& v) {
         requests::EditTimestamps edit{{}, {}, v};
         edit.params.offset_seconds = 5.0;
         return WorkerRequest(std::move(edit));
       },
       same},
      {"LoadRecipe", [&](const ViewParams& v) { return WorkerRequest(requests::LoadRecipe{{}, recipe, v}); }, same},
      {"SearchPackets",
       [](const ViewParams& v) { return WorkerRequest(requests::SearchPackets{{}, true, "08 00", false, v}); },
       [](ViewParams v) {
         v.search = SearchQuery{"08 00", true, false};
         return v;
       },
       false},
      {"ReplaceInPacket",
       [&](const ViewParams& v) {
         return WorkerRequest(requests::ReplaceInPacket{
             {}, packet, true, pcaptest::hex_text(source_mac), "02 00 00 00 00 01", true, true, v});
       },
       on_packet},
      {"ApplyFieldEdits",
       [&](const ViewParams& v) {
         requests::ApplyFieldEdits edit{{}, packet, {}, v};
         edit.edits.ttl = 9;
         return WorkerRequest(std::move(edit));
       },
       on_packet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerEvent answered = dispatch_request(state_, c.request(view_));
    const ViewAnswer got = answer_of(answered);
    WorkerEvent queried = query(state_, c.reference(view_));
    const ViewAnswer want = answer_of(queried);
    EXPECT_FALSE(want.rows.empty());
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.total, want.total);
    if (c.same_selection && answered.index() != event_kind_v<events::MorePacketsLoaded>) {
      EXPECT_EQ(got.selected, want.selected);
    }
    if (got.preflight) {
      EXPECT_EQ(*got.preflight, *want.preflight);
    }
    if (got.brief) {
      EXPECT_EQ(*got.brief, *want.brief);
    }
  }

  // The live refresh reads its page from row 0, with at least the capture's packets as its limit, and focuses
  // the first row when nothing is selected.
  SCOPED_TRACE("RefreshLiveCapture");
  WorkerState live = new_worker_state(dir_.path() / "live-indexes");
  ASSERT_TRUE(create_index_folder(live.index_dir));
  live.live = live_over(capture().source_path.string());
  ViewParams unselected = view_;
  unselected.selected.reset();
  WorkerEvent refreshed = dispatch_request(live, requests::RefreshLiveCapture{{}, unselected, std::nullopt});
  const ViewAnswer got = answer_of(refreshed);
  ASSERT_TRUE(live.session);
  ViewParams from_top = unselected;
  from_top.offset = 0;
  from_top.limit = 37;
  WorkerEvent queried = query(live, from_top);
  const ViewAnswer want = answer_of(queried);
  EXPECT_EQ(got.rows, want.rows);
  EXPECT_EQ(got.total, want.total);
  EXPECT_EQ(got.selected, want.rows.front());
  release_worker_state(live);
}

// Offsets beyond the capture, a limit of 0 and a sort key the table does not know go through the same path for
// every kind: an empty page, one row, and the packet table's default order.
TEST_F(WorkerView, OddViewsGetTheSameAnswerFromEveryKind) {
  ViewParams beyond = view_;
  beyond.offset = 1000;
  ViewParams one = view_;
  one.limit = 0;
  ViewParams unknown_sort = view_;
  unknown_sort.sort = static_cast<PacketSortColumn>(42);
  ViewParams edit_order = view_;
  edit_order.sort = PacketSortColumn::EditOrder;
  edit_order.descending = true;

  for (WorkerRequest request : {WorkerRequest(requests::LoadMorePackets{{}, beyond}),
                                WorkerRequest(requests::RebuildPipeline{{}, {}, beyond}),
                                WorkerRequest(requests::QueryPackets{{}, beyond})}) {
    WorkerEvent empty = dispatch_request(state_, std::move(request));
    const ViewAnswer answer = answer_of(empty);
    EXPECT_TRUE(answer.rows.empty());
    EXPECT_FALSE(answer.selected);
    EXPECT_GT(answer.total, 0);
  }

  WorkerEvent one_row = dispatch_request(state_, requests::LoadMorePackets{{}, one});
  EXPECT_EQ(answer_of(one_row).rows.size(), 1u);
  WorkerEvent queried_one = query(state_, one);
  EXPECT_EQ(answer_of(queried_one).rows.size(), 1u);

  WorkerEvent unknown = query(state_, unknown_sort);
  WorkerEvent known = query(state_, edit_order);
  EXPECT_EQ(answer_of(unknown).rows, answer_of(known).rows);
}

// The cached results of a revision are the fresh ones: after every kind of edit, and after a change of filter.
TEST_F(WorkerView, TheSnapshotAfterEveryEditEqualsTheFreshResults) {
  const auto fresh = [&](const SessionSnapshot& snapshot, const pcap::PacketFilter& filter) {
    const pcap::IndexedCapture& c = capture();
    EXPECT_EQ(snapshot.secrets, *fresh_secrets());
    EXPECT_EQ(snapshot.privacy, *pcap::build_privacy_inventory(c, kInventoryExamples, kInventoryBytesPerPacket));
    EXPECT_EQ(snapshot.overview, *pcap::load_capture_overview(c));
    EXPECT_EQ(snapshot.summary, *pcap::read_capture_summary(c));
    EXPECT_EQ(snapshot.rules, *pcap::list_edit_rules(c));
    const std::optional<pcap::PacketFilter> scope =
        filter == pcap::PacketFilter{} ? std::nullopt : std::optional<pcap::PacketFilter>(filter);
    EXPECT_EQ(snapshot.export_preflight, *pcap::export_preflight(c.index_path, scope));
  };
  const ViewParams plain = default_view({});
  const std::uint64_t secrets_before = state_.session->baseline_secrets.total_leaks;

  pcap::PacketFilter dns;
  dns.protocol = "DNS";
  pcap::PcapEditRule drop = rule_of(pcap::action::DropMatching{}, "drop");
  drop.filter = dns;
  TimestampEditParams doubled;
  doubled.factor = 2.0;
  PacketFieldEdits ttl;
  ttl.ttl = 7;
  const std::vector<std::pair<const char*, WorkerRequest>> edits = {
      {"scrub", requests::ApplyRule{{}, rule_of(pcap::action::ScrubHttpSecrets{}, "scrub"), plain}},
      {"anonymise", requests::ApplyRule{{}, rule_of(pcap::action::AnonymizeIpv4{}, "anon"), plain}},
      {"drop", requests::ApplyRule{{}, drop, view_}},
      {"toggle", requests::ToggleRule{{}, "drop", false, plain}},
      {"remove", requests::RemoveRule{{}, "anon", plain}},
      {"preset", requests::ApplyRecipePreset{{}, RecipePreset::Vendor, "", plain}},
      {"rebuild", requests::RebuildPipeline{{}, {rule_of(pcap::action::AnonymizeMac{}, "mac")}, plain}},
      {"mark", requests::SetPacketMark{{}, 3, pcap::PacketMark::Drop, plain}},
      {"bytes", requests::SavePacketBytes{{}, 4, "00 11 22", false, plain}},
      {"reset", requests::ResetPacketBytes{{}, 4, plain}},
      {"timestamps", requests::EditTimestamps{{}, doubled, plain}},
      {"replace", requests::ReplaceInPacket{{}, 5, true, "08 00", "08 00", true, true, plain}},
      {"fields", requests::ApplyFieldEdits{{}, 6, ttl, plain}},
  };
  std::uint64_t revision = state_.session->revision;
  for (const auto& [name, request] : edits) {
    SCOPED_TRACE(name);
    WorkerEvent event = dispatch_request(state_, request);
    auto* updated = as<events::SessionUpdated>(event);
    ASSERT_NE(updated, nullptr);
    EXPECT_GT(state_.session->revision, revision);
    revision = state_.session->revision;
    const bool filtered = std::get_if<requests::ApplyRule>(&request) &&
                          std::get<requests::ApplyRule>(request).view.filter == view_.filter;
    fresh(*updated->snapshot, filtered ? view_.filter : pcap::PacketFilter{});
    if (std::string(name) == "scrub") {
      EXPECT_LT(updated->snapshot->secrets.total_leaks, secrets_before);
    }
  }

  // A change of filter: the query's preflight is that filter's, fresh.
  WorkerEvent queried = query(state_, view_);
  auto* result = as<events::PacketsQueried>(queried);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->result.export_preflight.subset);
  EXPECT_EQ(result->result.export_preflight, *pcap::export_preflight(capture().index_path, view_.filter));
  EXPECT_EQ(result->result.secrets, *fresh_secrets());
}

TEST_F(WorkerView, AnUneditedCaptureIsScannedOnceAndAnEditScansItAgainOnce) {
  // The open's baselines are the first snapshot's results; the view's query in SetUp added only its preflight.
  const ResultComputations opened{1, 1, 1, 1, 1, 2};
  EXPECT_EQ(state_.session->computed, opened);
  EXPECT_EQ(state_.session->baseline_secrets, *state_.session->results.secrets);
  // That first scan collected the identifiers; the capture as opened is not searched for them.
  const pcap::ResidualIdentifiers* identifiers = state_.session->baseline_identifiers.get();
  ASSERT_NE(identifiers, nullptr);
  EXPECT_FALSE(identifiers->empty());
  EXPECT_EQ(residual_identifiers(*state_.session), nullptr);

  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(query(state_, default_view({})).index(), event_kind_v<events::PacketsQueried>);
    ASSERT_EQ(query(state_, view_).index(), event_kind_v<events::PacketsQueried>);
    ASSERT_EQ(dispatch_request(state_, requests::GenerateAiBrief{{}, view_.filter, view_.brief}).index(),
              event_kind_v<events::AiBriefReady>);
  }
  EXPECT_EQ(state_.session->computed, opened);

  ASSERT_EQ(dispatch_request(state_, requests::SetPacketMark{{}, 2, pcap::PacketMark::Drop, view_}).index(),
            event_kind_v<events::SessionUpdated>);
  EXPECT_EQ(state_.session->computed, (ResultComputations{2, 2, 2, 2, 2, 3}));
  // The edited capture's scan searches for the same set, collected no more.
  EXPECT_EQ(residual_identifiers(*state_.session), identifiers);
  // A failed change starts a new revision too: the next answer computes afresh, once.
  ASSERT_EQ(dispatch_request(state_, requests::SetPacketMark{{}, 999, pcap::PacketMark::Drop, view_}).index(),
            event_kind_v<events::OperationFailed>);
  ASSERT_EQ(query(state_, view_).index(), event_kind_v<events::PacketsQueried>);
  ASSERT_EQ(query(state_, view_).index(), event_kind_v<events::PacketsQueried>);
  // The query's brief needs the inventory beside the scan, for its verdict.
  EXPECT_EQ(state_.session->computed, (ResultComputations{3, 3, 3, 2, 3, 4}));
}

// A computation that fails caches nothing: once the cause is gone, the next request computes it.
TEST_F(WorkerView, AFailedComputationIsComputedAgainByTheNextRequest) {
  mark_session_changed(*state_.session);
  const std::filesystem::path source = capture().source_path;
  const std::filesystem::path aside = source.string() + ".aside";
  std::filesystem::rename(source, aside);
  WorkerEvent failed = query(state_, view_);
  ASSERT_NE(as<events::OperationFailed>(failed), nullptr);
  EXPECT_FALSE(state_.session->results.secrets);
  std::filesystem::rename(aside, source);
  WorkerEvent queried = query(state_, view_);
  ASSERT_NE(as<events::PacketsQueried>(queried), nullptr);
  EXPECT_EQ(std::get<events::PacketsQueried>(queried).result.secrets, *fresh_secrets());
}

}  // namespace

}  // namespace worker_view_test
