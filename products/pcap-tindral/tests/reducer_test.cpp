// The reducer over a worker link the test plays itself: a table of actions, each row stating the change of
// App, the request that went out (kind, ticket and the view it carries), the busy text and the notice; then
// the arithmetic of StepMatch and MoveSelection down to the extreme deltas, the mark of a packet that is not
// loaded, the brief's copy notices with the clipboard, the settings window and the replay progress reset.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/controller_requests.hpp"
#include "app/reducer.hpp"
#include "app/settings.hpp"
#include "app/ui_action.hpp"
#include "support/app_harness.hpp"

namespace reducer_test {

namespace {

using namespace tindral;
namespace a = tindral::actions;
using tindraltest::WorkerLink;

pcap::PacketListRow row(std::int64_t number, bool dropped = false) {
  pcap::PacketListRow r;
  r.packet_number = number;
  r.dropped = dropped;
  return r;
}

// The length is fixed at 2, which is why the highlights expected in the StepMatch test are two
// bytes long.
pcap::SearchHit hit(std::int64_t packet, std::size_t offset) {
  return pcap::SearchHit{.packet_number = packet, .offset = offset, .length = 2, .context = {}};
}

pcap::PcapEditRule rule(std::string id) {
  pcap::PcapEditRule r;
  r.id = std::move(id);
  r.action = pcap::action::ZeroPayloads{};
  return r;
}

// Each test gets a fresh App joined to a link whose worker side is the test. Nothing answers a
// request by itself, so state that waits for an answer, such as a busy text or a load under way,
// stays as the reducer left it.
class ReducerTest : public tindraltest::AppTest {
 protected:
  // The base set-up runs first, and the link is joined to app_ only after it. Before that point
  // there is nothing to collect requests from.
  void SetUp() override {
    AppTest::SetUp();
    link_ = link_app(app_);
  }

  // A capture of packets 1..n in the page, its facts loaded.
  void load_rows(std::int64_t n) {
    std::vector<pcap::PacketListRow> rows;
    for (std::int64_t i = 1; i <= n; ++i) rows.push_back(row(i));
    // The page reports n as its total, equal to the rows it holds, so nothing is left to load
    // until a test raises the total.
    change_loaded_rows(app_.page, RowsChange::Replace, PageRows{rows, n, 0, 0});
    app_.capture_info = CaptureInfo{"/data/cap.pcap", {}};
    app_.capture_info->facts.packet_count = static_cast<std::uint64_t>(n);
  }

  // Taking the requests also empties the link, so the result holds what has gone out since the
  // last take. A test that calls reduce directly leaves its requests for the next take.
  std::vector<WorkerRequest> reduce_and_take(UiAction action) {
    reduce(app_, std::move(action));
    return link_.take_requests();
  }

  App app_;
  WorkerLink link_;
};

// What one row expects of its request: the kind, whether it carries the selection with the view, and the
// busy text (none: the busy state is left alone).
struct Sent {
  // The kind is the index of the alternative in WorkerRequest, which is what request_kind_v is
  // compared with in the loop.
  std::size_t kind = 0;
  bool with_selected = true;
  std::optional<std::string> busy = std::nullopt;
};

// The action is a factory, so each row builds its own value when it is reached. A null "then" is
// skipped, but "given" is called unconditionally and must hold a function. An empty "sent" states
// that no request may go out.
struct Row {
  const char* name;
  std::function<void(App&)> given;
  std::function<UiAction()> action;
  std::optional<Sent> sent;
  std::function<void(const App&)> then;
};

TEST_F(ReducerTest, EachKindChangesAppAndSendsItsRequestWithTheViewOfApp) {
  const auto no_setup = [](App&) {};
  // The rows run on one App, and the loop resets only some of its fields. Workspace, overlay, sort
  // column and direction, brief options, export scope, query offset and generation carry over, so
  // moving or adding a row can change what a later one starts from.
  const std::vector<Row> rows = {
      {"SwitchWorkspace", no_setup, [] { return a::SwitchWorkspace{Workspace::Deliver}; }, std::nullopt,
       [](const App& app) { EXPECT_EQ(app.workspace, Workspace::Deliver); }},
      {"OpenBatchModal", no_setup, [] { return a::OpenBatchModal{}; }, std::nullopt,
       [](const App& app) { EXPECT_EQ(app.form.overlay, Overlay::Sanitize); }},
      {"RefreshInterfaces", no_setup, [] { return a::RefreshInterfaces{}; },
       Sent{request_kind_v<requests::ListInterfaces>}, nullptr},
      {"SetProtocolFilter", [](App& app) { app.query_offset = 40; }, [] { return a::SetProtocolFilter{"DNS"}; },
       Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) {
         // The offset starts at 40 and must return to 0, since a narrower result may have no rows
         // that far down.
         EXPECT_EQ(app.filter.protocol, "DNS");
         EXPECT_EQ(app.query_offset, 0U);
       }},
      {"ToggleEditedOnly on", no_setup, [] { return a::ToggleEditedOnly{}; },
       Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) { EXPECT_EQ(app.filter.editedOnly, true); }},
      {"ToggleDroppedOnly off", [](App& app) { app.filter.droppedOnly = true; },
       [] { return a::ToggleDroppedOnly{}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) { EXPECT_EQ(app.filter.droppedOnly, std::nullopt); }},
      {"SetTimeWindow", no_setup,
       [] { return a::SetTimeWindow{std::pair{1.5, 2.5}}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) {
         EXPECT_EQ(app.filter.timeStartSeconds, 1.5);
         EXPECT_EQ(app.filter.timeEndSeconds, 2.5);
       }},
      {"SetTimeWindow cleared", [](App& app) { app.filter.timeStartSeconds = 1; },
       [] { return a::SetTimeWindow{}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) { EXPECT_EQ(app.filter.timeStartSeconds, std::nullopt); }},
      {"ToggleConversationFilter same", [](App& app) { app.filter.conversation = "c1"; },
       [] { return a::ToggleConversationFilter{"c1"}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) { EXPECT_EQ(app.filter.conversation, std::nullopt); }},
      {"ToggleConversationFilter other", [](App& app) { app.filter.conversation = "c1"; },
       [] { return a::ToggleConversationFilter{"c2"}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) { EXPECT_EQ(app.filter.conversation, "c2"); }},
      {"ResetFilter", [](App& app) {
         app.filter.protocol = "TCP";
         app.search = SearchQuery{"ab", false, false};
         app.search_hits = {hit(1, 0)};
         app.form.match_highlight = ByteRange{0, 2};
         app.match_count = 1;
       },
       [] { return a::ResetFilter{}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) {
         // The reset takes the search with it. Hits, highlight and match count must go together,
         // or the view would still mark bytes of a search that has ended.
         EXPECT_EQ(app.filter, pcap::PacketFilter{});
         EXPECT_EQ(app.search, std::nullopt);
         EXPECT_TRUE(app.search_hits.empty());
         EXPECT_EQ(app.form.match_highlight, std::nullopt);
         EXPECT_EQ(app.match_count, 0U);
       }},
      {"SortBy same column flips", [](App& app) { app.loading_more = true; },
       [] { return a::SortBy{pcap::PacketSortColumn::EditOrder}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) {
         // The row sorts by the column already in use, so only the direction turns. The load-more
         // flag must drop as well, because rows fetched for the old order do not continue the new
         // one.
         EXPECT_TRUE(app.descending);
         EXPECT_FALSE(app.loading_more);
       }},
      {"SortBy new column ascends", [](App& app) { app.descending = true; },
       [] { return a::SortBy{pcap::PacketSortColumn::Length}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) {
         // The direction starts as descending, so the check shows that a new column begins
         // ascending instead of inheriting or flipping the old direction.
         EXPECT_EQ(app.sort_column, pcap::PacketSortColumn::Length);
         EXPECT_FALSE(app.descending);
       }},
      {"SetSearch", [](App& app) { app.filter.text = "old"; },
       [] { return a::SetSearch{.hex = true, .case_sensitive = false, .pattern = " 50 4f "}; },
       Sent{request_kind_v<requests::SearchPackets>},
       [](const App& app) {
         // The pattern is stored with its outer spaces; the two flags after it are hex and
         // case-sensitive. The text filter is dropped, so the search does not run inside the
         // remains of an earlier text query.
         EXPECT_EQ(app.search, (SearchQuery{" 50 4f ", true, false}));
         EXPECT_EQ(app.filter.text, std::nullopt);
       }},
      {"SetSearch blank refreshes", [](App& app) { app.search = SearchQuery{"x", false, false}; },
       [] { return a::SetSearch{.pattern = " \t "}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) { EXPECT_EQ(app.search, std::nullopt); }},
      {"SelectPacket", no_setup, [] { return a::SelectPacket{7}; }, Sent{request_kind_v<requests::InspectPacket>},
       [](const App& app) { EXPECT_EQ(app.selected_packet, 7U); }},
      {"SetMark", [](App& app) { app.selected_packet = 3; }, [] { return a::SetMark{.drop = true, .packet_number = 4}; },
       Sent{request_kind_v<requests::SetPacketMark>, false}, nullptr},
      {"ReplaceInPacket", [](App& app) { app.selected_packet = 3; },
       [] { return a::ReplaceInPacket{.packet_number = 3, .find = "a", .replacement = "b"}; },
       Sent{request_kind_v<requests::ReplaceInPacket>, false, "Replacing in packet #3…"}, nullptr},
      {"ApplyFieldEdits", no_setup, [] { return a::ApplyFieldEdits{.packet_number = 9, .edits = {}}; },
       Sent{request_kind_v<requests::ApplyFieldEdits>, false, "Updating packet #9…"}, nullptr},
      {"SavePacketBytes", no_setup, [] { return a::SavePacketBytes{.packet_number = 2, .hex_text = "00"}; },
       Sent{request_kind_v<requests::SavePacketBytes>, false}, nullptr},
      {"ResetPacketBytes", [](App& app) { app.form.hex_synced_for = 2; },
       [] { return a::ResetPacketBytes{2}; }, Sent{request_kind_v<requests::ResetPacketBytes>, false},
       [](const App& app) { EXPECT_EQ(app.form.hex_synced_for, std::nullopt); }},
      {"TimestampEdit", [](App& app) { app.selected_packet = 5; }, [] { return a::TimestampEdit{}; },
       Sent{request_kind_v<requests::EditTimestamps>}, nullptr},
      {"ApplyRecipePreset", [](App& app) { app.rules = {rule("r1")}; },
       [] { return a::ApplyRecipePreset{RecipePreset::Lab}; },
       Sent{request_kind_v<requests::ApplyRecipePreset>, true, "Applying tindral recipe…"},
       [](const App& app) {
         // The snapshot is taken when the action is reduced and holds the list from before the
         // preset, so an undo can bring back "r1" alone.
         EXPECT_EQ(app.history.undo, std::vector<RuleList>{RuleList{rule("r1")}});
       }},
      {"ToggleRule", [](App& app) { app.rules = {rule("r1")}; },
       [] { return a::ToggleRule{.enabled = false, .rule_id = "r1"}; }, Sent{request_kind_v<requests::ToggleRule>},
       [](const App& app) { EXPECT_EQ(app.history.undo.size(), 1U); }},
      {"RemoveRule", [](App& app) { app.rules = {rule("r1")}; }, [] { return a::RemoveRule{"r1"}; },
       Sent{request_kind_v<requests::RemoveRule>}, [](const App& app) { EXPECT_EQ(app.history.undo.size(), 1U); }},
      {"ResetRules empty still rebuilds", no_setup, [] { return a::ResetRules{}; },
       Sent{request_kind_v<requests::RebuildPipeline>, true, "Rebuilding tindral pipeline…"},
       [](const App& app) { EXPECT_TRUE(app.history.undo.empty()); }},
      {"Undo", [](App& app) { push_undo(app.history, {rule("old")}); }, [] { return a::Undo{}; },
       Sent{request_kind_v<requests::RebuildPipeline>, true, "Rebuilding tindral pipeline…"},
       [](const App& app) { EXPECT_EQ(app.history.redo.size(), 1U); }},
      {"Redo with nothing stored", no_setup, [] { return a::Redo{}; }, std::nullopt, nullptr},
      {"AddRule with the filter", [](App& app) { app.filter.protocol = "UDP"; },
       [] { return a::AddRule{.use_current_filter = true, .label = "z", .action = pcap::action::ZeroPayloads{}}; },
       Sent{request_kind_v<requests::ApplyRule>, true, "Applying tindral rule…"}, nullptr},
      {"ApplyRule drops the preview", [](App& app) { app.rule_preview = pcap::PcapRulePreview{}; },
       [] { return a::ApplyRule{rule("")}; }, Sent{request_kind_v<requests::ApplyRule>, true, "Applying tindral rule…"},
       [](const App& app) { EXPECT_EQ(app.rule_preview, std::nullopt); }},
      {"PreviewRule", no_setup, [] { return a::PreviewRule{rule("")}; }, Sent{request_kind_v<requests::PreviewRule>},
       nullptr},
      {"ReplaceAll blank", no_setup, [] { return a::ReplaceAll{.find = "  ", .replacement = "x"}; }, std::nullopt, nullptr},
      {"SetBriefFormat", no_setup, [] { return a::SetBriefFormat{1}; },
       Sent{request_kind_v<requests::GenerateAiBrief>},
       [](const App& app) { EXPECT_EQ(app.brief_options.format, 1); }},
      {"ToggleBriefOption2", no_setup, [] { return a::ToggleBriefOption2{}; },
       Sent{request_kind_v<requests::GenerateAiBrief>},
       [](const App& app) { EXPECT_FALSE(app.brief_options.include_ladder); }},
      {"SetExportScope without a capture", no_setup, [] { return a::SetExportScope{ExportScope::Subset}; },
       std::nullopt, [](const App& app) { EXPECT_EQ(app.export_scope, ExportScope::Subset); }},
      {"SetExportScope keeps the offset", [](App& app) {
         // The same action sent nothing in the row above, where no capture was open. With one it
         // queries again, and here the offset of 30 is kept, unlike with a filter change.
         app.capture_info = CaptureInfo{};
         app.query_offset = 30;
       },
       [] { return a::SetExportScope{ExportScope::Subset}; }, Sent{request_kind_v<requests::QueryPackets>},
       [](const App& app) { EXPECT_EQ(app.query_offset, 30U); }},
      {"StopLiveCapture", [](App& app) {
         app.live.running = true;
         app.live_refresh_in_flight = true;
       },
       [] { return a::StopLiveCapture{}; },
       Sent{request_kind_v<requests::StopLiveCapture>, true, "Stopping capture & finalizing packets…"},
       [](const App& app) {
         // The flags fall at once, without waiting for the worker to confirm the stop. The
         // generation goes from 1 to 2, which also means that no earlier row of this table may
         // raise it.
         EXPECT_FALSE(app.live.running);
         EXPECT_FALSE(app.live_refresh_in_flight);
         EXPECT_EQ(app.generation, 2U);
       }},
  };

  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // These resets let each row state only what it needs. They cover the fields that decide
    // whether a request goes out and the ones checked after the loop's reduce call, not the whole
    // App.
    app_.filter = {};
    app_.search.reset();
    app_.rules.clear();
    app_.history = {};
    app_.busy_text.reset();
    app_.pending_operation.reset();
    app_.selected_packet.reset();
    app_.capture_info.reset();
    app_.worker->unanswered_query.reset();  // the test's worker answers nothing: no query waits behind another
    r.given(app_);
    // The id must be read before the action is reduced, because sending uses it up and moves the
    // counter on.
    const std::uint64_t id = app_.next_request_id;
    std::vector<WorkerRequest> sent = reduce_and_take(r.action());
    if (r.then) r.then(app_);
    if (!r.sent) {
      EXPECT_TRUE(sent.empty());
      // An action that sends nothing must not use up an id either.
      EXPECT_EQ(app_.next_request_id, id);
      continue;
    }
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].index(), r.sent->kind);
    // The id is the one read beforehand, but the generation is read afterwards: StopLiveCapture
    // raises it first, and its request must carry the new number.
    const RequestTicket ticket{id, app_.generation};
    EXPECT_EQ(request_ticket(sent[0]), ticket);
    // Requests without a view are skipped. A LoadMorePackets view is left out of the comparison
    // because its offset counts from the loaded rows and so differs from that of view_params.
    if (const ViewParams* view = request_view(sent[0]); view && r.sent->kind != request_kind_v<requests::LoadMorePackets>) {
      // The expected view is built from App after the reduce call, so a request put together
      // before the filter, sort or offset changed would fail here.
      EXPECT_EQ(*view, view_params(app_, r.sent->with_selected));
    }
    if (r.sent->busy) {
      EXPECT_EQ(app_.busy_text, r.sent->busy);
      // A busy text and a pending ticket belong together: the ticket is what ties the text to the
      // one operation it describes.
      EXPECT_EQ(app_.pending_operation, ticket);
    } else {
      EXPECT_EQ(app_.busy_text, std::nullopt);
    }
  }
}

TEST_F(ReducerTest, RulesBuiltByTheReducerCarryTheirLabelFilterAndAction) {
  app_.filter.protocol = "HTTP";
  auto sent = reduce_and_take(a::ReplaceAll{.hex = false, .case_sensitive = true, .find = " pass ", .replacement = "x"});
  ASSERT_EQ(sent.size(), 1U);
  const auto& replace = std::get<requests::ApplyRule>(sent[0]).rule;
  // Only the label shows the trimmed text. The action compared below keeps " pass " with its
  // spaces, since they are part of the bytes to find.
  EXPECT_EQ(replace.label, "Replace 'pass' → 'x'");
  EXPECT_EQ(replace.filter.protocol, "HTTP");
  EXPECT_EQ(replace.action, (pcap::PcapEditAction{pcap::action::ReplacePayload{" pass ", "x", false, true}}));
  EXPECT_TRUE(replace.enabled);
  EXPECT_TRUE(replace.id.empty());
  EXPECT_EQ(replace.createdAtMs, 0U);

  // The rule references point into "sent", so each one is used up before the next assignment
  // replaces the vector and leaves it dangling.
  sent = reduce_and_take(a::DropFlow{"UDP:a<->b"});
  const auto& drop = std::get<requests::ApplyRule>(sent.at(0)).rule;
  EXPECT_EQ(drop.label, "Drop flow (UDP:a<->b)");
  // The protocol filter is still HTTP at this point, and it must not leak into the rule: a flow is
  // dropped as a whole, whatever the view shows.
  pcap::PacketFilter only;
  only.conversation = "UDP:a<->b";
  EXPECT_EQ(drop.filter, only);
  EXPECT_EQ(drop.action, pcap::PcapEditAction{pcap::action::DropMatching{}});

  sent = reduce_and_take(a::IsolateFlow{"UDP:a<->b"});
  const auto& isolate = std::get<requests::ApplyRule>(sent.at(0)).rule;
  EXPECT_EQ(isolate.label, "Isolate flow (UDP:a<->b)");
  EXPECT_EQ(isolate.action, pcap::PcapEditAction{pcap::action::KeepOnlyMatching{}});

  // With use_current_filter off the rule applies to every packet, even though the view is filtered
  // to HTTP.
  sent = reduce_and_take(a::AddRule{.use_current_filter = false, .label = "z", .action = pcap::action::ZeroPayloads{}});
  EXPECT_EQ(std::get<requests::ApplyRule>(sent.at(0)).rule.filter, pcap::PacketFilter{});
  // Four undoable rules: four snapshots.
  EXPECT_EQ(app_.history.undo.size(), 4U);
}

TEST_F(ReducerTest, StepMatchWrapsAroundInSixtyFourBits) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The index moves by the delta modulo the number of hits and never ends up negative: from 0, a
  // delta of -7 leaves -2, which wraps to 3. From 4, the largest delta adds 2 modulo 5 and gives
  // 6, which is 1. In 32 bits that sum would overflow before the modulo.
  struct Case {
    std::uint64_t from;
    std::int32_t delta;
    std::uint64_t to;
  };
  // 5 hits: 2^31 = 3 (mod 5) and 2^31 - 1 = 2 (mod 5).
  for (const Case& c : {Case{0, -1, 4}, Case{4, 1, 0}, Case{0, -7, 3}, Case{2, 0, 2}, Case{0, kMin, 2},
                        Case{0, kMax, 2}, Case{4, kMax, 1}}) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.delta);
    // Hit i lies in packet 10 + i at offset 4 * i, so each index gives its own packet and
    // highlight: index 4 means packet 14 and bytes from offset 16.
    app_.search_hits = {hit(10, 0), hit(11, 4), hit(12, 8), hit(13, 12), hit(14, 16)};
    app_.match_index = c.from;
    auto sent = reduce_and_take(a::StepMatch{c.delta});
    EXPECT_EQ(app_.match_index, c.to);
    EXPECT_EQ(app_.selected_packet, 10 + c.to);
    EXPECT_EQ(app_.form.match_highlight, (ByteRange{c.to * 4, 2}));
    ASSERT_EQ(sent.size(), 1U);
    // The step also inspects the packet it lands on, even for a delta of 0, where the index stays
    // the same.
    EXPECT_EQ(std::get<requests::InspectPacket>(sent[0]).packet_number, 10 + c.to);
  }
  app_.search_hits.clear();
  // With no hits there is nothing to take a modulo by, so the action must end before the
  // arithmetic.
  EXPECT_TRUE(reduce_and_take(a::StepMatch{kMin}).empty());
}

TEST_F(ReducerTest, MoveSelectionClampsToTheLoadedRowsInSixtyFourBits) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The target is a row position held between the first and the last loaded row: 10 plus 15 stops
  // at 12. Packet 99 is not loaded, so it counts from the first row and a delta of 2 lands on
  // packet 3. With nothing selected, -1 gives packet 1.
  struct Case {
    std::optional<std::uint64_t> selected;
    std::int32_t delta;
    std::optional<std::uint64_t> sent;  // none: the move sends nothing
  };
  for (const Case& c : {Case{10, 15, 12}, Case{std::nullopt, -1, 1}, Case{5, 1, 6}, Case{12, 1, std::nullopt},
                        Case{1, -1, std::nullopt}, Case{3, kMin, 1}, Case{3, kMax, 12}, Case{99, 2, 3}}) {
    SCOPED_TRACE(testing::Message() << c.selected.value_or(0) << " " << c.delta);
    // The rows are loaded again for each case, so every one starts from the same twelve packets.
    load_rows(12);
    app_.selected_packet = c.selected;
    auto sent = reduce_and_take(a::MoveSelection{c.delta});
    // At either end the clamp gives back the packet already selected, and asking the worker to
    // inspect it again would be wasted work.
    if (!c.sent) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(std::get<requests::InspectPacket>(sent[0]).packet_number, *c.sent);
    EXPECT_EQ(app_.selected_packet, c.sent);
  }
  // An empty page has no last row to clamp to, so the largest delta must do nothing instead of
  // indexing into it.
  change_loaded_rows(app_.page, RowsChange::Replace, PageRows{});
  EXPECT_TRUE(reduce_and_take(a::MoveSelection{kMax}).empty());
}

TEST_F(ReducerTest, ToggleMarkFlipsALoadedRowAndDropsOneThatIsNotLoaded) {
  std::vector<pcap::PacketListRow> rows{row(1), row(2), row(3)};
  rows[1].dropped = true;
  change_loaded_rows(app_.page, RowsChange::Replace, PageRows{rows, 3, 0, 0});
  // The new mark is the opposite of the loaded row's state: packet 2 is dropped and gets Keep,
  // packet 1 is not and gets Drop. Packet 500 has no row to read, so it counts as not dropped.
  for (const auto& [packet, mark] : {std::pair{std::uint64_t{2}, pcap::PacketMark::Keep},
                                     std::pair{std::uint64_t{1}, pcap::PacketMark::Drop},
                                     std::pair{std::uint64_t{500}, pcap::PacketMark::Drop}}) {
    auto sent = reduce_and_take(a::ToggleMark{packet});
    ASSERT_EQ(sent.size(), 1U);
    const auto& set = std::get<requests::SetPacketMark>(sent[0]);
    EXPECT_EQ(set.packet_number, packet);
    EXPECT_EQ(set.mark, mark);
  }
}

TEST_F(ReducerTest, ApplyFilterQueryKeepsTheTimeWindowAndConversationAndEndsTheSearch) {
  // The fields fall into two groups. Protocol and source port belong to the typed query and are
  // replaced, while the time window and the conversation are set elsewhere in the interface and
  // must survive.
  app_.filter.protocol = "UDP";
  app_.filter.srcPort = 53;
  app_.filter.timeStartSeconds = 1.0;
  app_.filter.timeEndSeconds = 4.0;
  app_.filter.conversation = "TCP:a<->b";
  app_.search = SearchQuery{"x", false, false};
  app_.search_hits = {hit(1, 0)};
  app_.query_offset = 2000;
  // The double space must not create an empty word. "tcp" is read without regard to case and
  // stored as "TCP", "src:" fills its field, and "GET" is left over as text with its case kept.
  auto sent = reduce_and_take(a::ApplyFilterQuery{"tcp  src:10.0.0.1 GET"});
  // There is no source port here: the old 53 is gone because the new query does not name one.
  pcap::PacketFilter expected;
  expected.protocol = "TCP";
  expected.src = "10.0.0.1";
  expected.text = "GET";
  expected.timeStartSeconds = 1.0;
  expected.timeEndSeconds = 4.0;
  expected.conversation = "TCP:a<->b";
  EXPECT_EQ(app_.filter, expected);
  EXPECT_EQ(app_.search, std::nullopt);
  EXPECT_TRUE(app_.search_hits.empty());
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(std::get<requests::QueryPackets>(sent[0]).view, view_params(app_, true));
  EXPECT_EQ(app_.query_offset, 0U);
}

TEST_F(ReducerTest, AnEmptyProtocolClearsTheProtocolFilter) {
  reduce(app_, a::SetProtocolFilter{"TCP"});
  EXPECT_EQ(app_.filter.protocol, "TCP");
  // The query of the first call was neither taken nor answered, so this take can include it. The
  // checks below therefore look at the last request and do not fix how many there are.
  auto sent = reduce_and_take(a::SetProtocolFilter{""});
  EXPECT_EQ(app_.filter, pcap::PacketFilter{});  // "All" is active again
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(std::holds_alternative<requests::QueryPackets>(sent.back()));
}

TEST_F(ReducerTest, LoadMoreAsksForTheRowsAfterTheLoadedOnesOnce) {
  load_rows(3);
  // Three rows of three are loaded, so there is nothing to ask for. Raising the total to 5000 is
  // what makes the next call send.
  app_.page.total = 3;
  EXPECT_TRUE(reduce_and_take(a::LoadMorePackets{}).empty());  // all loaded
  app_.page.total = 5000;
  // A running search has to travel with the request, or the added rows would come from the
  // unsearched list.
  app_.search = SearchQuery{"x", false, false};
  auto sent = reduce_and_take(a::LoadMorePackets{});
  ASSERT_EQ(sent.size(), 1U);
  const ViewParams& view = std::get<requests::LoadMorePackets>(sent[0]).view;
  // The offset is the number of rows already loaded, so the new page starts right after packet 3
  // with no gap or repeat.
  EXPECT_EQ(view.offset, 3U);
  EXPECT_EQ(view.limit, 2000U);
  EXPECT_EQ(view.search, app_.search);
  EXPECT_TRUE(app_.loading_more);
  EXPECT_TRUE(reduce_and_take(a::LoadMorePackets{}).empty());  // one under way
}

TEST_F(ReducerTest, StartLiveCaptureClearsTheViewAndNeverAsksForTheCapabilityGrant) {
  load_rows(4);
  // The rules, the notice and the rows are leftovers of an earlier capture; each must be gone as
  // soon as the start is asked for, before the worker answers.
  app_.rules = {rule("r")};
  app_.notice = StatusNotice::error("e", "d");
  app_.query_limit = 500;
  auto sent = reduce_and_take(a::StartLiveCapture{"eth0", "udp port 53"});
  EXPECT_FALSE(app_.form.startup_visible);
  EXPECT_EQ(app_.capture_title, "Live · eth0");
  EXPECT_EQ(app_.capture_info, std::nullopt);
  EXPECT_TRUE(app_.rules.empty());
  EXPECT_TRUE(app_.page.rows.empty());
  EXPECT_EQ(app_.page.total, 0);
  EXPECT_EQ(app_.page.offset, 0u);
  // The emptied page takes its limit from query_limit, so 500 here shows that the page was rebuilt
  // from App and not reset to a fixed number.
  EXPECT_EQ(app_.page.limit, 500u);
  EXPECT_EQ(app_.notice, std::nullopt);
  EXPECT_EQ(app_.busy_text, "Starting capture on eth0…");
  ASSERT_EQ(sent.size(), 1U);
  const auto& start = std::get<requests::StartLiveCapture>(sent[0]);
  // The ticket is the first id with generation 2. Starting raises the generation before the
  // request is built, so answers for the earlier capture no longer match.
  EXPECT_EQ(start.ticket, (RequestTicket{1, 2}));
  EXPECT_EQ(start.interface, "eth0");
  EXPECT_EQ(start.capture_filter, "udp port 53");
  // The plain start action must leave this flag off.
  EXPECT_FALSE(start.grant_capability);
}

TEST_F(ReducerTest, CopyAiBriefClaimsCleanOnlyWhenEveryPacketWasInspected) {
  // The order of the checks shows in the second case, which has both 2 leaks and 3 uninspected
  // packets: the leaks decide the notice. Uninspected packets come next, and only zero in both
  // counts gives the success text.
  struct Case {
    std::string text;
    std::uint64_t leaks;
    std::uint64_t uninspected;
    StatusNotice notice;
  };
  const std::vector<Case> cases = {
      {"", 0, 0, StatusNotice::warning("AI Brief not ready", "Open a capture first.")},
      {"brief", 2, 3,
       StatusNotice::warning("AI Brief copied (unscrubbed)",
                             "~40 tokens copied, but 2 leaks remain. Run Auto-Scrub before pasting externally.")},
      {"brief", 0, 3,
       StatusNotice::warning("AI Brief copied (partially inspected)",
                             "~40 tokens copied · 0 detected leaks in inspected packets · 3 uninspected packets. "
                             "Review before pasting externally.")},
      {"brief", 0, 0,
       StatusNotice::success("Sanitized AI Brief copied",
                             "~40 tokens · 0 detected leaks — ready to paste into Claude/ChatGPT/Cursor.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice.title);
    // Clearing the clipboard stops the text of the previous case from passing for a copy made by
    // this one.
    ctx_->clipboard.reset();
    app_.ai_brief = AiBriefDocument{.text = c.text, .estimated_tokens = 40, .remaining_leaks = c.leaks,
                                    .uninspected_packets = c.uninspected};
    EXPECT_TRUE(reduce_and_take(a::CopyAiBrief{}).empty());
    EXPECT_EQ(app_.notice, c.notice);
    // An empty brief must leave the clipboard alone. Its token estimate is still 40 here, so it is
    // the text that decides whether a brief is ready.
    EXPECT_EQ(ctx_->clipboard, c.text.empty() ? std::nullopt : std::optional<std::string>(c.text));
  }
}

// Without a capture the exports and the brief's save give the notice of their operation at once: no dialog
// opens and no request goes out.
TEST_F(ReducerTest, ExportsWithoutACaptureGiveTheNoticeAtOnceAndOpenNoDialog) {
  struct Case {
    UiAction action;
    const char* title;
  };
  // Both PCAP formats share one title, and the flag given to them makes no difference without a
  // capture. A new export action needs a row here with the title of its own operation.
  const std::vector<Case> cases = {
      {a::ExportPcap{true}, "PCAP export failed"},
      {a::ExportPcapng{false}, "PCAP export failed"},
      {a::ExportManifestDialog{}, "Audit manifest export failed"},
      {a::ExportPdfDialog{}, "PDF export failed"},
      {a::SaveAiBriefDialog{}, "AI Brief save failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The notice is cleared for each case, since two neighbouring rows expect the same text and a
    // stale one would satisfy the second.
    app_.notice.reset();
    EXPECT_TRUE(reduce_and_take(c.action).empty());
    EXPECT_FALSE(app_.pending_dialog.has_value());
    EXPECT_EQ(app_.busy_text, std::nullopt);
    EXPECT_EQ(app_.notice, StatusNotice::warning(c.title, "No capture is currently open."));
  }
}

TEST_F(ReducerTest, SettingsActionsSaveOnlyWhatIsValid) {
  // A blank prefix refuses the whole action: the checksum switch given with it is not taken over
  // either, and no settings file appears. The error is shown in the settings window.
  reduce(app_, a::ApplySettings{.auto_repair_checksums = false, .verify_after_export = true, .anonymize_prefix = " "});
  EXPECT_EQ(app_.settings, AppSettings{});
  EXPECT_EQ(app_.form.settings_error, "Anonymization prefix must not be empty.");
  EXPECT_EQ(app_.form.overlay, Overlay::Settings);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));

  // An unknown language is turned down the same way, with the setting left unset and still no file
  // written.
  reduce(app_, a::SetLanguage{"xx-nowhere"});
  EXPECT_EQ(app_.settings.language, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));

  // The window is marked closed beforehand, so the later check shows that a valid apply does not
  // bring it up; it does not show that an open one gets closed.
  app_.form.overlay = Overlay::None;
  reduce(app_, a::ApplySettings{.auto_repair_checksums = false, .verify_after_export = false,
                                .anonymize_prefix = " 10.1.0.0/16 "});
  EXPECT_EQ(app_.form.settings_error, std::nullopt);
  EXPECT_EQ(app_.form.overlay, Overlay::None);
  EXPECT_EQ(app_.settings.anonymize_prefix, " 10.1.0.0/16 ");  // as given
  EXPECT_FALSE(app_.settings.auto_repair_checksums);

  // The setting keeps the full locale text, while the context resolves it to the language de. The
  // reload below expects the full text back.
  reduce(app_, a::SetLanguage{"de_DE.UTF-8"});
  EXPECT_EQ(ctx_->current_language(), zintu::Language::de);
  reduce(app_, a::SetTheme{ThemeSetting::Light});
  // This check is fatal because the next line reads through the optional.
  ASSERT_TRUE(ctx_->installed);
  EXPECT_FALSE(ctx_->installed->dark);
  reduce(app_, a::ToggleLeftRail{});

  // The result is nested: the outer layer tells whether loading worked and the inner one whether
  // there were settings to load. Both are tested before the double dereference.
  auto saved = load_settings(settings_file());
  ASSERT_TRUE(saved && *saved);
  // The rail toggle was the last change, so equality with the file shows that each accepted action
  // is saved at once, without waiting for the window to close.
  EXPECT_EQ(**saved, app_.settings);
  EXPECT_EQ((*saved)->language, "de_DE.UTF-8");
  EXPECT_EQ((*saved)->theme, ThemeSetting::Light);
  EXPECT_FALSE((*saved)->left_rail_open);
}

TEST_F(ReducerTest, ReplaysResetTheProgressCopyAndReplayPacketIsAlwaysOneLoopOfTheSelection) {
  // The refusal comes before any replay state is touched: no request, and the running flag stays
  // off.
  EXPECT_TRUE(reduce_and_take(a::StartReplay{}).empty());
  EXPECT_EQ(app_.notice, StatusNotice::warning("No capture loaded",
                                               "Capture traffic or open a .pcap/.pcapng file before replaying."));
  EXPECT_FALSE(app_.replay_running);

  load_rows(6);
  app_.selected_packet = 2;
  // Zero loops is outside the range that the progress shows, which is 1 to 100. The options are
  // reused below with other values to reach the upper end.
  ReplayOptions options{.unpaced = false, .speed = 2.0, .target = "127.0.0.1:4000", .loops = 0,
                        .mode = ReplayMode::Tcp, .scope = ReplayScope::All};
  auto sent = reduce_and_take(a::StartReplay{options});
  EXPECT_EQ(app_.notice, std::nullopt);
  EXPECT_TRUE(app_.replay_running);
  EXPECT_EQ(app_.busy_text, "Replaying to 127.0.0.1:4000…");
  const ReplayProgress& progress = app_.replay_progress;
  EXPECT_EQ(progress.target, "127.0.0.1:4000");
  EXPECT_EQ(progress.speed_label, "2×");
  // The total is the six packets of the capture for scope All.
  EXPECT_EQ(progress.total, 6U);
  EXPECT_EQ(progress.current_loop, 1U);
  EXPECT_EQ(progress.loops, 1U);  // 0 loops read as 1
  EXPECT_TRUE(progress.running);
  EXPECT_TRUE(progress.tcp);
  ASSERT_EQ(sent.size(), 1U);
  // Only the progress copy is clamped. The request carries the options as given, still with 0
  // loops, so the worker's side cannot rely on a corrected number.
  const ReplayOptions& carried = std::get<requests::ReplayPackets>(sent[0]).options;  // unchanged
  EXPECT_EQ(carried.loops, 0U);
  EXPECT_EQ(carried.scope, ReplayScope::All);
  // The selected packet goes along even though the scope is All.
  EXPECT_EQ(std::get<requests::ReplayPackets>(sent[0]).selected, 2U);

  options.loops = 500;
  reduce_and_take(a::StartReplay{options});
  // 500 loops are shown as 100.
  EXPECT_EQ(app_.replay_progress.loops, 100U);

  options.unpaced = true;
  // The options passed in ask for 500 loops over all packets, and both are overridden: one loop,
  // scope Selected. The packet is the 4 named by the action, not the 2 selected in App.
  sent = reduce_and_take(a::ReplayPacket{.packet_number = 4, .options = options});
  ASSERT_EQ(sent.size(), 1U);
  const auto& one = std::get<requests::ReplayPackets>(sent[0]);
  EXPECT_EQ(one.options.loops, 1U);
  EXPECT_EQ(one.options.scope, ReplayScope::Selected);
  EXPECT_EQ(one.selected, 4U);
  EXPECT_EQ(app_.replay_progress.total, 1U);
  EXPECT_EQ(app_.replay_progress.current_packet, 4U);
  // Unpaced takes the place of the speed in the label, although the options still hold 2.0.
  EXPECT_EQ(app_.replay_progress.speed_label, "Max");
  EXPECT_EQ(app_.busy_text, "Replaying packet #4 to 127.0.0.1:4000…");

  // Kept for comparison, because stopping must not end the operation or give it a new ticket; the
  // replay is still the one pending.
  const auto pending = app_.pending_operation;
  EXPECT_TRUE(reduce_and_take(a::StopReplay{}).empty());
  // The stop travels through a shared atomic flag instead of a request, which a worker busy with
  // the replay would otherwise have to finish first to read.
  EXPECT_TRUE(app_.worker->replay_stop->load());
  EXPECT_EQ(app_.busy_text, "Stopping replay…");
  EXPECT_EQ(app_.pending_operation, pending);
}

TEST_F(ReducerTest, OpeningActionsHideTheStartupScreen) {
  // The path has a space in a folder and a non-ASCII file name. The busy text shows only the last
  // part, while the request must carry the full path unchanged.
  reduce(app_, a::OpenRecentCapture{"/data/a b/ü.pcap"});
  EXPECT_FALSE(app_.form.startup_visible);
  EXPECT_EQ(app_.busy_text, "Indexing ü.pcap…");
  auto sent = link_.take_requests();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(std::get<requests::OpenCapture>(sent[0]).path, "/data/a b/ü.pcap");

  // The first action has already hidden the screen, so it is shown again; otherwise the check
  // after the second action would pass without it doing anything.
  app_.form.startup_visible = true;
  reduce(app_, a::OpenSampleIncident{});
  EXPECT_FALSE(app_.form.startup_visible);
  EXPECT_EQ(link_.take_requests().at(0).index(), request_kind_v<requests::OpenSampleIncident>);
}

TEST_F(ReducerTest, CloseWindowAndClearRecentCapturesGoThroughTheContextAndTheSettingsFile) {
  // One entry is put in first, so that an empty list in the reloaded file shows that the clear was
  // both made and saved.
  app_.settings.recent_captures = {RecentCapture{"a", "/a", 1, 1}};
  reduce(app_, a::ClearRecentCaptures{});
  auto saved = load_settings(settings_file());
  ASSERT_TRUE(saved && *saved);
  EXPECT_TRUE((*saved)->recent_captures.empty());
  reduce(app_, a::CloseWindow{});
  // The context records its calls as text, so closing is checked by the last entry without a real
  // window.
  EXPECT_EQ(ctx_->calls().back(), "close_main_viewport");
}

}  // namespace

}  // namespace reducer_test
