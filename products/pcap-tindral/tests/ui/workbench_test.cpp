// The workbench headless on the application's GUI context: the layout's sizes, the rail's quick filters, tabs
// and flows, the packet table's texts, clicks, load-more and follow machine, the find bar's pushes, the cards
// and the timeline's geometry and brushing. App is filled in code (a small capture's snapshot: rows, overview,
// summary); the real panels draw it and the actions they push are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app_theme.hpp"
#include "app/ui_action.hpp"
#include "components/spinner.hpp"
#include "components/tabs/tabs.hpp"
#include "i18n/language.hpp"
#include "primitives/context.hpp"
#include "primitives/ids.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/persisted.hpp"
#include "primitives/text_layout.hpp"
#include "support/rect_log.hpp"
#include "support/shell_harness.hpp"
#include "ui/workbench/auto_follow.hpp"
#include "ui/workbench/cards.hpp"
#include "ui/workbench/find_bar.hpp"
#include "ui/workbench/packet_table.hpp"
#include "ui/workbench/rail.hpp"
#include "ui/workbench/table_text.hpp"
#include "ui/workbench/timeline.hpp"
#include "ui/workbench/workbench.hpp"

namespace workbench_test {

namespace {

namespace a = tindral::actions;
using tindral::UiActions;
using zintu::Rect;
using zintu::Vec2;

// Picks one kind of action out of a frame's mixed list, copied in push order. A size of 1
// therefore means the kind was pushed exactly once, whatever other kinds came with it, and an
// empty result means it was not pushed at all.
template <class T>
std::vector<T> pushed(const UiActions& actions) {
  std::vector<T> out;
  for (const tindral::UiAction& action : actions) {
    if (const T* kind = std::get_if<T>(&action)) out.push_back(*kind);
  }
  return out;
}

pcap::PacketListRow packet(std::int64_t n, std::string protocol, std::uint32_t sec, std::uint32_t frac) {
  pcap::PacketListRow r;
  r.packet_number = n;
  r.edit_order = n;
  r.protocol = std::move(protocol);
  r.src = "10.0.0." + std::to_string(n);
  r.dst = "10.0.0.254";
  r.src_port = 40000;
  r.dst_port = 53;
  r.timestamp_sec = sec;
  r.timestamp_usec = frac;
  r.length = static_cast<std::uint32_t>(60 + n);
  r.info = "packet " + std::to_string(n);
  return r;
}

// The workbench alone over a capture of `rows` packets opened in App, in the dark theme.
struct Workbench {
  tindraltest::ShellHarness h;
  // A member rather than a local because click() hands its address to the harness, which draws
  // with it.
  const tindral::RenderShell shell = tindral::render_workbench;

  // total is the size of the capture as a whole, rows the part already loaded. The default -1
  // makes the two equal, so nothing is left to load; (30, 5000) leaves 4970 rows to ask for.
  explicit Workbench(std::size_t rows = 37, std::int64_t total = -1) {
    tindral::apply_theme(*h.ctx, tindral::ThemeSetting::Dark);
    tindral::App& app = h.app;
    tindral::CaptureInfo info;
    info.facts.packet_count = total < 0 ? rows : static_cast<std::uint64_t>(total);
    info.facts.first_timestamp_sec = 1'700'000'000;
    info.facts.first_timestamp_usec = 0;
    info.facts.timestamp_resolution = 1'000'000;
    app.capture_info = info;
    std::vector<pcap::PacketListRow> loaded;
    // Ten packets a second, 100 ms apart: i = 36 lands at 3 s + 600,000 µs, which is the 3.6 s
    // duration given to the overview. Every third one from i = 0 is DNS, so 37 rows hold 13 DNS
    // and 24 TCP, the overview's counts. Those counts are fixed and match the rows only at the
    // default size.
    for (std::size_t i = 0; i < rows; ++i) {
      loaded.push_back(packet(static_cast<std::int64_t>(i + 1), i % 3 == 0 ? "DNS" : "TCP",
                              1'700'000'000 + static_cast<std::uint32_t>(i / 10),
                              static_cast<std::uint32_t>(i % 10) * 100'000));
    }
    // The rows go in through the same call the tests use to empty the table, with the total beside
    // them, because the table compares loaded rows with that total.
    tindral::change_loaded_rows(app.page, tindral::RowsChange::Replace,
                                tindral::PageRows{loaded, total < 0 ? static_cast<std::int64_t>(rows) : total, 0, 0});
    pcap::CaptureOverview overview;
    overview.facts = info.facts;
    overview.analysis.protocols = {{"TCP", 24, 0, 0}, {"dns", 13, 0, 0}};
    overview.analysis.conversations = {{"TCP:a<->b", "TCP", "10.0.0.1:40000", "10.0.0.254:53", 5, 500, 0, 1, 1, 0},
                                       {"DNS:c<->d", "DNS", "10.0.0.2:40000", "10.0.0.254:53", 3, 300, 0, 1, 1, 0}};
    // The start is absolute while the bucket times below count from it, so a brushed window has to
    // add this origin.
    overview.analysis.start_seconds = 1'700'000'000.0;
    overview.analysis.duration_seconds = 3.6;
    // 48 buckets of 75 ms fill the 3.6 s. Their counts run 0, 1, 2, 3 and repeat, so the chart
    // gets empty buckets as well as bars.
    for (int j = 0; j < 48; ++j) {
      overview.analysis.timeline.push_back({j * 0.075, (j + 1) * 0.075, static_cast<std::uint64_t>(j % 4), 0});
    }
    app.overview = overview;
    pcap::CaptureSummary summary;
    summary.dropped_packets = 2;
    summary.payload_edited_packets = 3;
    app.summary = summary;
    // Opens the rail on Flows so that the conversation rows are drawn without a click; a test
    // about the starting tab has to put the initial one back.
    app.rail_tab = tindral::RailTab::Flows;
  }

  // Draws one frame and returns the actions pushed in it. The tests read these and then write the
  // resulting App state themselves where a later step needs it.
  UiActions draw() { return h.panel(shell); }
  // Widget rects come from drawn frames, so call this after changing App or the draft and before
  // asking for a rect. The actions pushed in these three frames are dropped.
  void settle() {
    for (int i = 0; i < 3; ++i) draw();
  }
  UiActions click(Vec2 at) { return h.click(at, &shell); }
  // A missing widget is recorded as a failure and an empty rect is returned, so the test runs on.
  // ASSERT_TRUE cannot be used here, since it needs a function returning void.
  Rect rect_of(zintu::WidgetId id) const {
    const std::optional<Rect> r = h.kit.allocation(id);
    EXPECT_TRUE(r.has_value()) << "no allocation " << id;
    return r.value_or(Rect{});
  }
  // Finds a widget by its accessibility label, for widgets whose id the tests do not have. Absence
  // is an ordinary answer here, not a failure, so tests can also check that something is not
  // shown.
  std::optional<Rect> labelled(std::string_view label) {
    const zintu::A11yNode* node = h.labelled(label);
    if (node == nullptr) return std::nullopt;
    return node->bounds;
  }
  // Text goes to the widget that has the focus, so the find field must be focused first, by
  // setting find_requested and drawing a frame.
  UiActions type(std::string_view text) {
    h.kit.input().text(text);
    return draw();
  }
};

// [SECTION] Layout

TEST(WorkbenchLayout, RailCutOffAndInspectorSizes) {
  // The cut-off is inclusive: 860 px shows the rail and 859 px does not. The flag wins over the
  // width, so a rail switched off stays hidden even at 1200 px.
  EXPECT_FALSE(tindral::rail_shows(true, 859.0f));
  EXPECT_TRUE(tindral::rail_shows(true, 860.0f));
  EXPECT_FALSE(tindral::rail_shows(false, 1200.0f));
  struct Case {
    float h, first, min, max;
  };
  // At 500 px the panel opens at 228 and may grow to 260, at 1000 px at 268 up to 380. A height of
  // 0 and NaN both give 210 as first size and maximum, which keeps the maximum above the minimum
  // of 196 even when the height is useless.
  for (const Case& c : {Case{1000, 268, 196, 380}, Case{500, 228, 196, 260}, Case{0, 210, 196, 210},
                        Case{NAN, 210, 196, 210}}) {
    const tindral::InspectorPanelSize s = tindral::inspector_panel_size(c.h);
    EXPECT_FLOAT_EQ(s.first, c.first) << c.h;
    EXPECT_FLOAT_EQ(s.min, c.min) << c.h;
    EXPECT_FLOAT_EQ(s.max, c.max) << c.h;
  }
}

TEST(WorkbenchLayout, RailAndInspectorPanelsTakeTheirSizes) {
  Workbench w;
  w.settle();
  const Rect rail = w.rect_of(tindral::rail_chip_id(0));
  // The chip spans the rail less its 10 px margins: the rail is 214 px wide from the left edge.
  EXPECT_NEAR(rail.min.x, 10.0f, 0.5f);
  EXPECT_NEAR(rail.width(), 214.0f - 20.0f, 1.0f);
  // No inspector body yet: the table area ends above the bottom panel.
  const Rect row = w.rect_of(tindral::packet_row_id(0));
  // The table starts to the right of the rail, so the two do not overlap.
  EXPECT_GT(row.min.x, 214.0f);
  EXPECT_NEAR(row.height(), tindral::kPacketRowHeight, 0.01f);

  // Without a capture: the ready card, the rail with zero counts and All active, no table.
  tindraltest::ShellHarness& h = w.h;
  // The capture's facts, overview, summary and loaded rows are separate state, so all four are
  // emptied to get the view of a program with nothing open.
  h.app.capture_info.reset();
  h.app.overview.reset();
  h.app.summary.reset();
  tindral::change_loaded_rows(h.app.page, tindral::RowsChange::Replace, tindral::PageRows{});
  w.settle();
  // No allocation means the widget was not drawn, so the rows of the earlier frames are gone and
  // not merely covered.
  EXPECT_FALSE(h.kit.allocation(tindral::packet_row_id(0)).has_value());
  EXPECT_TRUE(w.labelled("Open Capture").has_value());
  EXPECT_TRUE(h.kit.allocation(tindral::rail_chip_id(0)).has_value());
}

TEST(WorkbenchLayout, TheRailShowsFrom860PxOfWorkbench) {
  for (const float width : {859.0f, 860.0f}) {
    Workbench w;
    // Set before the first frame, so that no earlier layout at another width plays a part in the
    // result.
    w.h.kit.ctx().display_size = {width, 860.0f};
    w.settle();
    const bool rail = w.h.kit.allocation(tindral::rail_chip_id(0)).has_value();
    EXPECT_EQ(rail, width >= tindral::kRailMinWorkbenchWidth) << width;
    // Without the rail the table starts at the left edge.
    EXPECT_EQ(w.rect_of(tindral::packet_row_id(0)).min.x > tindral::kRailMinWidth, rail) << width;
  }
}

// A dragged rail and bottom panel are what the window shell saves (persisted_snapshot) and restores at the next
// start (restore_persisted); restored sizes out of the panels' ranges clamp, and a malformed text restores
// nothing, so the first sizes hold.
TEST(WorkbenchLayout, DraggedPanelSizesGoThroughThePersistedSnapshot) {
  // The ids are hashes of the panels' names and have to use the same strings as the workbench, for
  // the allocations as well as for the keys in the saved text.
  const zintu::WidgetId rail = zintu::hash_id_str("pcap-workbench-left-rail");
  const zintu::WidgetId bottom = zintu::hash_id_str("pcap-workbench-bottom-inspector");
  // The rail's width is read off its first chip, which is 20 px narrower: a chip of 194 px means a
  // rail of 214 px.
  const auto rail_width = [](Workbench& w) { return w.rect_of(tindral::rail_chip_id(0)).width() + 20.0f; };
  const auto bottom_height = [&](Workbench& w) { return w.rect_of(bottom).height(); };

  Workbench dragged;
  dragged.settle();
  EXPECT_NEAR(rail_width(dragged), tindral::kRailDefaultWidth, 0.5f);
  // Measured instead of written down, because the first height depends on the height of the
  // workbench.
  const float first_bottom = bottom_height(dragged);
  zintutest::HeadlessKit& kit = dragged.h.kit;
  // The drag handle is a widget of its own, with an id made from the panel's id and the word
  // "resize".
  const Vec2 edge = dragged.rect_of(zintu::salted_id(rail, "resize")).center();
  // The pointer rests on the handle for some frames before the button goes down, so the press
  // meets a handle that is already hovered.
  kit.input().pointer_move(edge);
  dragged.settle();
  kit.input().press();
  dragged.draw();
  // Four moves of 11.5 px make 46 px, and 214 + 46 = 260. A frame is drawn after each move, so the
  // panel follows the pointer step by step as it would in the window.
  for (int i = 1; i <= 4; ++i) {
    kit.input().pointer_move({edge.x + 11.5f * static_cast<float>(i), edge.y});
    dragged.draw();
  }
  kit.input().release();
  dragged.settle();
  EXPECT_NEAR(rail_width(dragged), 260.0f, 0.5f);
  const std::string saved = zintu::persisted_snapshot(kit.ctx().memory);
  // The size is stored under the panel's own size id. The whole text is printed on failure, since
  // it shows which keys were saved instead.
  EXPECT_NE(saved.find(zintutest::id_text(zintu::panel_size_id(rail))), std::string::npos) << saved;

  // A second workbench has its own memory, like a new start of the program. The sizes are restored
  // before its first frame, so the default is not laid out first.
  Workbench restarted;
  ASSERT_TRUE(zintu::restore_persisted(restarted.h.kit.ctx().memory, saved));
  restarted.settle();
  EXPECT_NEAR(rail_width(restarted), 260.0f, 0.5f);
  // The bottom panel was not dragged, yet it must come back at its first height and not be
  // disturbed by the rail's saved size.
  EXPECT_NEAR(bottom_height(restarted), first_bottom, 0.5f);

  struct Case {
    std::string what;
    std::string text;
    bool restores;
    float rail, bottom;  // the sizes drawn after it (0: the first one)
  };
  // Quoted id texts, the form the saved JSON uses for its keys, so the cases below can be put
  // together by hand.
  const std::string r = "\"" + zintutest::id_text(zintu::panel_size_id(rail)) + "\"";
  const std::string b = "\"" + zintutest::id_text(zintu::panel_size_id(bottom)) + "\"";
  // Sizes out of range still count as restored; the clamp shows only in what is drawn. A bottom
  // height of 999 ends at 380 and one of 20 at 196, the limits inspector_panel_size gives for a
  // 1000 px workbench. A wrong value type or a missing closing brace makes the restore return
  // false.
  const std::vector<Case> cases = {
      {"in range", "{" + r + ":240.5," + b + ":300}", true, 240.5f, 300.0f},
      {"over the maxima", "{" + r + ":500," + b + ":999}", true, tindral::kRailMaxWidth, 380.0f},
      {"under the minima", "{" + r + ":50," + b + ":20}", true, tindral::kRailMinWidth, 196.0f},
      {"a text for a size", "{" + r + ":\"wide\"}", false, 0.0f, 0.0f},
      {"not JSON", "{" + r + ":260", false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Workbench w;
    EXPECT_EQ(zintu::restore_persisted(w.h.kit.ctx().memory, c.text), c.restores) << c.what;
    w.settle();
    EXPECT_NEAR(rail_width(w), c.rail > 0.0f ? c.rail : tindral::kRailDefaultWidth, 0.5f) << c.what;
    EXPECT_NEAR(bottom_height(w), c.bottom > 0.0f ? c.bottom : first_bottom, 0.5f) << c.what;
  }
}

TEST(WorkbenchLayout, TheWorkbenchSpeaksTheChosenLanguage) {
  Workbench w;
  w.h.ctx->set_language(zintu::Language::de);
  w.settle();
  std::vector<std::string> texts;
  // The texts are gathered from the shapes actually painted, so this checks what is on screen and
  // not just the translation table. Shapes without a layout have no text and are skipped.
  for (const zintu::TextShape& t : w.h.kit.shapes_of<zintu::TextShape>()) {
    if (t.layout) texts.push_back(t.layout->text);
  }
  const auto shows = [&](std::string_view text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
  for (std::string_view german : {"Zeitachse der Verkehrsdichte", "Datenflüsse", "Länge"}) {
    EXPECT_TRUE(shows(german)) << german;
  }
  // The English title must be gone, not drawn beside the German one.
  EXPECT_FALSE(shows("Traffic Density Timeline"));
}

// [SECTION] Rail

TEST(WorkbenchRail, QuickFiltersPushTheirActions) {
  // chip is the index of the row in the rail. active_protocol is the filter already set before the
  // click, because the same chip either sets its protocol or clears it.
  struct Case {
    std::string what;
    std::optional<std::string> active_protocol;
    std::size_t chip;
    std::function<bool(const UiActions&)> check;
  };
  const std::vector<Case> cases = {
      {"All", std::nullopt, 0, [](const UiActions& u) { return pushed<a::ResetFilter>(u).size() == 1; }},
      {"the active TCP clears", "tcp", 2,
       [](const UiActions& u) {
         // An empty protocol is the request to clear. The filter says "tcp" and the chip TCP, so
         // this also needs the active chip to be recognised without regard to case.
         const auto p = pushed<a::SetProtocolFilter>(u);
         return p.size() == 1 && p[0].protocol.empty();
       }},
      {"UDP while TCP", "TCP", 4,
       [](const UiActions& u) {
         // Moving from one protocol to another is a single action that replaces the filter, with
         // no clearing action before it.
         const auto p = pushed<a::SetProtocolFilter>(u);
         return p.size() == 1 && p[0].protocol == "UDP";
       }},
      {"Edited", std::nullopt, 7, [](const UiActions& u) { return pushed<a::ToggleEditedOnly>(u).size() == 1; }},
      {"Dropped", std::nullopt, 8, [](const UiActions& u) { return pushed<a::ToggleDroppedOnly>(u).size() == 1; }},
  };
  // Each case gets a new workbench, so neither the filter nor the pointer state of one click
  // reaches the next.
  for (const Case& c : cases) {
    Workbench w;
    w.h.app.filter.protocol = c.active_protocol;
    w.settle();
    EXPECT_TRUE(c.check(w.click(w.rect_of(tindral::rail_chip_id(c.chip)).center()))) << c.what;
  }
}

TEST(WorkbenchRail, CountsAndActiveRows) {
  Workbench w;
  const tindral::App& app = w.h.app;
  EXPECT_EQ(tindral::protocol_packet_count(app, "DNS"), 13u);  // the overview's "dns", case ignored
  // A protocol the overview does not list counts as zero.
  EXPECT_EQ(tindral::protocol_packet_count(app, "ARP"), 0u);
  pcap::PacketFilter f;
  f.protocol = "Tcp";
  EXPECT_TRUE(tindral::protocol_filter_is(f, "TCP"));
  EXPECT_FALSE(tindral::protocol_filter_is(f, "UDP"));
}

TEST(WorkbenchRail, TabsStartOnEditsAndTheBadgeCountsEnabledRules) {
  Workbench w;
  tindral::App& app = w.h.app;
  // The fixture starts on Flows, so the tab of a fresh program state is put back before the check.
  app.rail_tab = tindral::initial_app_state().rail_tab;
  EXPECT_EQ(app.rail_tab, tindral::RailTab::Pipeline);  // the rail opens on Edits
  pcap::PcapEditRule on;
  // Left at its default, a rule is enabled; the second is a copy with another id and label,
  // switched off.
  on.id = "r1";
  on.label = "Anonymize IPv4";
  pcap::PcapEditRule off = on;
  off.id = "r2";
  off.label = "Repair";
  off.enabled = false;
  app.rules = {on, off};
  // Two rules but a count of 1: a disabled rule stays in the pipeline without adding to the badge.
  EXPECT_EQ(tindral::enabled_rule_count(app), 1u);
  w.settle();
  EXPECT_TRUE(w.labelled("Remove rule").has_value());
  // Remove the first rule, then pick the Flows tab.
  const UiActions removed = w.click(w.labelled("Remove rule")->center());
  ASSERT_EQ(pushed<a::RemoveRule>(removed).size(), 1u);
  // Both rules are in the list, so the id in the action is what tells which one the button
  // belonged to.
  EXPECT_EQ(pushed<a::RemoveRule>(removed)[0].rule_id, "r1");
  const std::optional<Rect> flows = w.labelled("Flows");
  ASSERT_TRUE(flows.has_value());
  const auto tabs = pushed<a::SetRailTab>(w.click(flows->center()));
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].tab, tindral::RailTab::Flows);
}

TEST(WorkbenchRail, ASelectedFlowOffersIsolateAndDrop) {
  Workbench w;
  w.settle();
  EXPECT_FALSE(w.labelled("Isolate").has_value());
  // Flow ids count from zero, so 1 is the second conversation of the overview, the DNS one.
  const auto toggled = pushed<a::ToggleConversationFilter>(w.click(w.rect_of(tindral::rail_flow_id(1)).center()));
  ASSERT_EQ(toggled.size(), 1u);
  EXPECT_EQ(toggled[0].conversation, "DNS:c<->d");
  // The click only pushed the toggle. The filter is written here by hand to reach the state in
  // which the flow is selected and its buttons appear.
  w.h.app.filter.conversation = "DNS:c<->d";
  w.settle();
  const std::optional<Rect> isolate = w.labelled("Isolate");
  ASSERT_TRUE(isolate.has_value());
  const auto isolated = pushed<a::IsolateFlow>(w.click(isolate->center()));
  ASSERT_EQ(isolated.size(), 1u);
  EXPECT_EQ(isolated[0].conversation, "DNS:c<->d");
}

// [SECTION] Table

TEST(WorkbenchTable, TimeAndEndpointTexts) {
  tindral::CaptureInfo info;
  info.facts.first_timestamp_sec = 100;
  info.facts.first_timestamp_usec = 500'000;
  info.facts.timestamp_resolution = 1'000'000;
  const tindral::TimeBase micro = tindral::table_time_base(info);
  // The base is 100.5 s and the row is at 100.625 s, which leaves 0.125 s. The row at 99 s below
  // would give -1.5 s and is held at zero.
  EXPECT_EQ(tindral::row_time_text(micro, 100, 625'000), "0.125s");
  EXPECT_EQ(tindral::row_time_text(micro, 99, 0), "0.000s");  // before the first packet
  info.facts.timestamp_resolution = 1'000'000'000;
  info.facts.first_timestamp_usec = 0;
  // With a resolution of 1e9 the fraction field holds nanoseconds in spite of its name: 101.5 s
  // less the base of 100 s is 1.5 s.
  EXPECT_EQ(tindral::row_time_text(tindral::table_time_base(info), 101, 500'000'000), "1.500s");
  info.facts.timestamp_resolution = 0;  // divisor 1
  EXPECT_EQ(tindral::table_time_base(info).divisor, 1.0);
  info.facts.first_timestamp_usec.reset();  // base 0: seconds since the epoch of the capture clock
  EXPECT_EQ(tindral::row_time_text(tindral::table_time_base(info), 7, 0), "7.000s");
  // Without capture facts the base is 0 and fractions are read as microseconds, so 1 s and 250,000
  // give 1.250 s.
  EXPECT_EQ(tindral::row_time_text(tindral::table_time_base(std::nullopt), 1, 250'000), "1.250s");

  // A port without an address is not shown alone; the whole cell becomes a dash. An address
  // without a port stands without the colon.
  EXPECT_EQ(tindral::endpoint_cell_text(std::nullopt, 80), "-");
  EXPECT_EQ(tindral::endpoint_cell_text("10.0.0.1", 80), "10.0.0.1:80");
  EXPECT_EQ(tindral::endpoint_cell_text("10.0.0.1", std::nullopt), "10.0.0.1");
  pcap::PacketListRow arp;
  // An ARP row has no addresses here, so the protocol name and "Broadcast" stand in for them.
  // Other protocols without addresses, such as LLC, get the dash.
  arp.protocol = "ARP";
  EXPECT_EQ(tindral::row_endpoint_texts(arp).source, "ARP");
  EXPECT_EQ(tindral::row_endpoint_texts(arp).destination, "Broadcast");
  arp.protocol = "LLC";
  EXPECT_EQ(tindral::row_endpoint_texts(arp).source, "-");

  // Packet 3 has two hits, and 4 occurs only as the second field of one of them. Asking for 4
  // therefore shows that packet numbers are compared and not another field of the hit.
  const std::vector<pcap::SearchHit> hits{{3, 0, 1, {}}, {3, 4, 1, {}}, {9, 0, 1, {}}};
  EXPECT_TRUE(tindral::packet_has_match(hits, 9));
  EXPECT_FALSE(tindral::packet_has_match(hits, 4));
  EXPECT_EQ(tindral::number_cell_text(3, true), "●3");
  EXPECT_EQ(tindral::number_cell_text(-1, false), "-1");
  // A packet that is both dropped and edited shows DROP: the dropped state wins, since an edit no
  // longer matters for a packet that is left out.
  EXPECT_EQ(tindral::row_state_badge(true, true).text, "DROP");
  EXPECT_EQ(tindral::row_state_badge(false, true).text, "MOD");
  EXPECT_EQ(tindral::row_state_badge(false, false).tone, zintu::Tone::Success);
}

TEST(WorkbenchTable, SortLoadMoreHeightAndEmptyTexts) {
  // Edit order and packet number both mark column 0, so the way from sort order to column cannot
  // be reversed one to one. Columns 6 and 7 have no sort order at all.
  EXPECT_EQ(tindral::sort_indicator_column(pcap::PacketSortColumn::EditOrder), 0u);
  EXPECT_EQ(tindral::sort_indicator_column(pcap::PacketSortColumn::Number), 0u);
  EXPECT_EQ(tindral::sort_indicator_column(pcap::PacketSortColumn::Length), 5u);
  EXPECT_EQ(tindral::sort_request_for_column(4), pcap::PacketSortColumn::Destination);
  EXPECT_FALSE(tindral::sort_request_for_column(6).has_value());
  EXPECT_FALSE(tindral::sort_request_for_column(7).has_value());

  // Loading starts 120 rows before the end of what is loaded: 1880 + 120 reaches 2000, 1879 + 120
  // does not. Once the loaded rows equal the total, nothing is due however far down the view is.
  EXPECT_TRUE(tindral::load_more_due(1880, 2000, 5000));
  EXPECT_FALSE(tindral::load_more_due(1879, 2000, 5000));
  EXPECT_FALSE(tindral::load_more_due(1999, 2000, 2000));
  EXPECT_TRUE(tindral::load_more_due(std::numeric_limits<std::size_t>::max(), 10, 20));  // saturating
  // The total is never below the number of loaded rows, so a negative or outdated total cannot
  // hide rows that are already there.
  EXPECT_EQ(tindral::table_total(10, -5), 10u);
  EXPECT_EQ(tindral::table_total(10, 4), 10u);
  EXPECT_EQ(tindral::table_total(10, 400), 400u);
  // 500 px leaves 458 for the table, 42 less. 100 px would leave 58 by the same sum and gets the
  // floor of 120; an infinite height gets 320.
  EXPECT_FLOAT_EQ(tindral::table_max_height(500), 458);
  EXPECT_FLOAT_EQ(tindral::table_max_height(100), 120);
  EXPECT_FLOAT_EQ(tindral::table_max_height(INFINITY), 320);

  struct Case {
    std::optional<tindral::SearchQuery> search;
    std::uint8_t mode;
    std::string text;
    bool invalid;
  };
  // A hex pattern needs whole bytes: "4G" has a digit that is not hex, "474" an odd number of
  // digits and "0x" none. Spaces, commas, dashes, colons and a 0x prefix are accepted between
  // bytes, and separators alone count as empty, not invalid. In mode 1 "zz" is ordinary text. An
  // applied hex search is judged by its own pattern, even with the field empty.
  const std::vector<Case> cases = {
      {std::nullopt, 2, "47 4G", true},          {std::nullopt, 2, "47 45,54-20:0x41", false},
      {std::nullopt, 2, "0x", true},             {std::nullopt, 2, "474", true},
      {std::nullopt, 2, " , - : ", false},       {std::nullopt, 1, "zz", false},
      {tindral::SearchQuery{"zz", true, false}, 0, "", true},
      {tindral::SearchQuery{"zz", false, false}, 0, "", false},
  };
  for (const Case& c : cases) {
    // The key is compared and not the translated title, so the check does not depend on the
    // language.
    const tindral::EmptyTexts t = tindral::table_empty_texts(c.search, c.mode, c.text);
    EXPECT_EQ(t.title_key, c.invalid ? "find.invalid_hex_title" : "table.empty") << c.text;
  }
}

TEST(WorkbenchTable, RowClickSelectsAndHeaderClickSorts) {
  Workbench w;
  w.settle();
  // Row ids count from zero while packets are numbered from one, so row 2 is packet 3.
  const auto selected = pushed<a::SelectPacket>(w.click(w.rect_of(tindral::packet_row_id(2)).center()));
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].packet_number, 3u);
  const std::optional<Rect> dst = w.labelled("Destination");
  ASSERT_TRUE(dst.has_value());
  const auto sorted = pushed<a::SortBy>(w.click(dst->center()));
  ASSERT_EQ(sorted.size(), 1u);
  EXPECT_EQ(sorted[0].column, pcap::PacketSortColumn::Destination);
  const std::optional<Rect> info = w.labelled("Info");
  ASSERT_TRUE(info.has_value());
  // Info has a header but no sort order, so clicking it must push nothing rather than some default
  // sort.
  EXPECT_TRUE(pushed<a::SortBy>(w.click(info->center())).empty());
}

TEST(WorkbenchTable, LoadsMoreOnlyWhileRowsRemain) {
  // All 30 loaded rows lie within 120 of the loaded end, so the table asks for more without any
  // scrolling. It asks once in a frame, even though the frames before had already asked.
  Workbench more(30, 5000);
  more.settle();
  EXPECT_EQ(pushed<a::LoadMorePackets>(more.draw()).size(), 1u);
  Workbench all(30);
  all.settle();
  EXPECT_TRUE(pushed<a::LoadMorePackets>(all.draw()).empty());
}

TEST(WorkbenchTable, AZeroRowViewShowsTheEmptyTexts) {
  // The capture is open but holds no packets, so the table is drawn with its empty texts; the
  // ready card would need the capture facts to be missing.
  Workbench w(0);
  // The hex text sits only in the draft and no search is applied, so the message has to come from
  // what was typed.
  w.h.draft.find_mode = tindral::kFindHex;
  w.h.draft.find_text = "4G";
  w.settle();
  bool found = false;
  for (const zintu::TextShape& t : w.h.kit.shapes_of<zintu::TextShape>()) {
    if (t.layout && t.layout->text == "Invalid hex pattern") found = true;
  }
  EXPECT_TRUE(found);
}

TEST(WorkbenchTable, FollowMachine) {
  using tindral::FollowInput;
  using tindral::FollowStart;
  // A list of 100 rows at offset 2000, following, with the option on. The fourth value says
  // whether it follows, the fifth what the option was in the last frame.
  const zintu::AutoFollowState was_following{100, 0, 2000.0f, true, true};
  // Start values.
  EXPECT_TRUE(tindral::auto_follow_start(std::nullopt, true, {}).following);
  EXPECT_FALSE(tindral::auto_follow_start(std::nullopt, false, {}).following);
  // The option was off in the last frame and is on now. Switching it on starts following afresh,
  // even though the old state was not following.
  EXPECT_TRUE(tindral::auto_follow_start(zintu::AutoFollowState{100, 0, 0, false, false}, true, {}).following);
  // The option was on already, so the user's earlier stop is kept.
  EXPECT_FALSE(tindral::auto_follow_start(zintu::AutoFollowState{100, 0, 0, false, true}, true, {}).following);
  // A wheel step up over the table stops following; not when the pointer is elsewhere.
  FollowInput up;
  up.pointer_over = true;
  up.wheel_y = 1.0f;
  EXPECT_FALSE(tindral::auto_follow_start(was_following, true, up).following);
  up.pointer_over = false;
  EXPECT_TRUE(tindral::auto_follow_start(was_following, true, up).following);

  tindral::FollowView view;
  // 2000 px of scroll range and a 400 px viewport make 2400 px for 100 rows, or 24 px a row. One
  // and a half rows are 36 px, so the offset of 1980 below is near enough to the end at 20 px, and
  // 1000 is not.
  view.max_offset = 2000.0f;
  view.viewport_height = 400.0f;
  view.row_count = 100;
  // Stopped, the view scrolled back within 1.5 rows of the end by a wheel step down: following resumes.
  FollowStart down;
  down.wheel_down = true;
  view.offset = 1980.0f;
  EXPECT_TRUE(tindral::auto_follow_finish(zintu::AutoFollowState{100, 0, 1500, false, true}, true, down, view).follow);
  // Far from the end, it stays stopped.
  view.offset = 1000.0f;
  EXPECT_FALSE(tindral::auto_follow_finish(zintu::AutoFollowState{100, 0, 900, false, true}, true, down, view).follow);
  // Following, the user scrolled 500 px up without new rows: it stops.
  FollowStart following;
  following.following = true;
  // The state remembers offset 2000, the view now stands at 1500 and the row count is unchanged,
  // so only the user can have moved it.
  view.offset = 1500.0f;
  EXPECT_FALSE(tindral::auto_follow_finish(was_following, true, following, view).follow);
  // New rows arrived meanwhile: it keeps following.
  view.row_count = 120;
  // The offset is the same 1500, but the list grew from 100 to 120 rows. The distance to the end
  // is then put down to the growth and not to the user.
  EXPECT_TRUE(tindral::auto_follow_finish(was_following, true, following, view).follow);
  // The bar dragged to the end follows; a list that fits follows.
  FollowStart grabbed;
  grabbed.bar_grabbed = true;
  view.offset = 1995.0f;
  EXPECT_TRUE(tindral::auto_follow_finish(was_following, true, grabbed, view).follow);
  view.max_offset = 0.5f;
  // Half a pixel of scroll range counts as a list that fits. With no earlier state and no input
  // the answer is still to follow, so a short list is already following when it outgrows the view.
  EXPECT_TRUE(tindral::auto_follow_finish(std::nullopt, true, {}, view).follow);
  // Option off: never follows.
  EXPECT_FALSE(tindral::auto_follow_start(was_following, false, {}).following);
}

// [SECTION] Find bar

TEST(WorkbenchFindBar, EveryKeystrokeAppliesTheMode) {
  Workbench w;
  w.settle();
  const zintu::WidgetId field = zintu::hash_id_str("pcap-editor-find");
  (void)field;
  // A one-shot request: the next frame gives the find field the focus and takes the request back,
  // as the check below confirms. Without it the typed letters would reach no field.
  w.h.draft.find_requested = true;
  w.draw();
  EXPECT_FALSE(w.h.draft.find_requested);
  std::vector<std::string> queries;
  // One letter a frame, as typing arrives, so the filter has to be applied to each partial text
  // and not once at the end.
  for (std::string_view ch : {"d", "n", "s"}) {
    for (const a::ApplyFilterQuery& q : pushed<a::ApplyFilterQuery>(w.type(ch))) queries.push_back(q.query);
  }
  EXPECT_EQ(queries, (std::vector<std::string>{"d", "dn", "dns"}));
  // Hex mode sends case-insensitive byte searches whatever the case flag.
  w.h.draft.find_mode = tindral::kFindHex;
  // Set to true on purpose, so that the false in the pushed search comes from hex mode and not
  // from a flag that was off anyway.
  w.h.draft.find_case_sensitive = true;
  const auto hex = pushed<a::SetSearch>(w.type("4"));
  ASSERT_EQ(hex.size(), 1u);
  EXPECT_TRUE(hex[0].hex);
  EXPECT_FALSE(hex[0].case_sensitive);
  // Changing the mode keeps the text in the field, so the new character is added to "dns". The
  // pattern is sent as typed although it is not valid hex.
  EXPECT_EQ(hex[0].pattern, "dns4");
}

TEST(WorkbenchFindBar, EnterStepsThroughMatchesAndTheToggleTurnsFilterIntoText) {
  Workbench w;
  w.h.draft.find_mode = tindral::kFindText;
  w.h.draft.find_text = "GET";
  // Matches are already known, which is what makes Enter a step to another match.
  w.h.app.search_hits = {{3, 0, 3, {}}};
  w.h.app.match_count = 17;
  w.h.app.match_index = 2;
  w.settle();
  // Enter is a key press like any other and goes to the focused widget, so the field has to be
  // focused in the frame before.
  w.h.draft.find_requested = true;
  w.draw();
  w.h.kit.input().key(zintu::Key::Enter);
  const UiActions entered = w.draw();
  EXPECT_EQ(pushed<a::StepMatch>(entered).size(), 1u);
  // Stepping must not send the search again along with it.
  EXPECT_TRUE(pushed<a::SetSearch>(entered).empty());

  // A new workbench starts in filter mode, where the text "dns" is a filter query and not
  // something that could be replaced.
  Workbench f;
  f.h.draft.find_text = "dns";
  f.settle();
  const std::optional<Rect> toggle = f.labelled("Replace");
  ASSERT_TRUE(toggle.has_value());
  const auto searched = pushed<a::SetSearch>(f.click(toggle->center()));
  // Opening the replace row does three things in one click: it switches the mode to text, opens
  // the row and searches for the text that was the filter.
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(searched[0].pattern, "dns");
  EXPECT_EQ(f.h.draft.find_mode, tindral::kFindText);
  EXPECT_TRUE(f.h.draft.replace_row_open);
}

TEST(WorkbenchFindBar, CounterClearAndWidths) {
  // With 120 of 5000 packets in view both numbers show, accented. When they are equal one number
  // is enough, and a visible count above the total, 6 of 5, is not accented either.
  EXPECT_EQ(tindral::packet_counter_text(120, 5000).text, "120 / 5000");
  EXPECT_TRUE(tindral::packet_counter_text(120, 5000).accent);
  EXPECT_EQ(tindral::packet_counter_text(5000, 5000).text, "5000");
  EXPECT_FALSE(tindral::packet_counter_text(6, 5).accent);
  // At 500 px the text field gets 190 px. At 100 px it stays at 180, wider than the space itself,
  // so it remains usable and does not collapse.
  EXPECT_FLOAT_EQ(tindral::find_field_width(1000, tindral::kFindFilter), 440);
  EXPECT_FLOAT_EQ(tindral::find_field_width(500, tindral::kFindText), 190);
  EXPECT_FLOAT_EQ(tindral::find_field_width(100, tindral::kFindText), 180);
  EXPECT_FLOAT_EQ(tindral::replace_field_width(300), 180);

  Workbench w;
  // With no filter and an empty field there is nothing to clear. A single typed character is
  // enough to bring the button up.
  EXPECT_FALSE(tindral::find_clear_shows(w.h.app, w.h.draft));
  w.h.draft.find_text = "x";
  EXPECT_TRUE(tindral::find_clear_shows(w.h.app, w.h.draft));
  w.settle();
  const std::optional<Rect> clear = w.labelled("Clear");
  ASSERT_TRUE(clear.has_value());
  // The click both pushes the reset and empties the field; the text belongs to the draft, so the
  // find bar clears it itself.
  EXPECT_EQ(pushed<a::ResetFilter>(w.click(clear->center())).size(), 1u);
  EXPECT_TRUE(w.h.draft.find_text.empty());
}

// [SECTION] Cards

TEST(WorkbenchCards, SpacesAndButtonWidths) {
  // The space is 28% of the height, held between 36 and 140: 300 px gives 84, while 100 px would
  // give 28 and 1000 px would give 280.
  EXPECT_FLOAT_EQ(tindral::ready_card_top_space(300), 84);
  EXPECT_FLOAT_EQ(tindral::ready_card_top_space(100), 36);
  EXPECT_FLOAT_EQ(tindral::ready_card_top_space(1000), 140);
  EXPECT_FLOAT_EQ(tindral::live_waiting_top_space(NAN), 40);
  // Both buttons take the width of the wider label plus 48 px, but at least 180: 131 + 48 = 179
  // becomes 180, and 150 + 48 = 198 stands.
  EXPECT_FLOAT_EQ(tindral::ready_button_width(100, 131), 180);
  EXPECT_FLOAT_EQ(tindral::ready_button_width(150, 100), 198);
  // The lead centres two buttons with 12 px between them: (1000 - 2 * 180 - 12) / 2 = 314. At 300
  // px the sum would be negative, so the lead is 0.
  EXPECT_FLOAT_EQ(tindral::ready_buttons_lead(300, 180), 0);
  EXPECT_FLOAT_EQ(tindral::ready_buttons_lead(1000, 180), 314);
}

TEST(WorkbenchCards, ReadyAndLiveWaitingCards) {
  Workbench w(0);
  tindral::App& app = w.h.app;
  // The ready card belongs to the state without capture facts, so the empty capture of the fixture
  // is taken out again.
  app.capture_info.reset();
  app.overview.reset();
  // The interface comes from App and the filter from the draft; the start action has to carry
  // both.
  app.capture_interface = "eth9";
  w.h.draft.capture_filter = "udp";
  w.settle();
  const std::optional<Rect> start = w.labelled("Start Live Capture");
  ASSERT_TRUE(start.has_value());
  const auto started = pushed<a::StartLiveCapture>(w.click(start->center()));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].interface, "eth9");
  EXPECT_EQ(started[0].capture_filter, "udp");

  app.live.running = true;
  app.live.interface = "lo";
  // Draws the current state before it looks, so each call answers for App as it is now. The
  // allocation checks that follow a call rely on those frames.
  const auto waiting = [&] {
    w.settle();
    for (const zintu::TextShape& t : w.h.kit.shapes_of<zintu::TextShape>()) {
      if (t.layout && t.layout->text == "Listening live on lo…") return true;
    }
    return false;
  };
  EXPECT_TRUE(waiting());
  // The live refresh reports the capture's facts from its start: with none of its packets indexed the card
  // stays, and neither the inspector panel nor the table shows; the first indexed packet brings them.
  tindral::CaptureInfo live;
  live.facts.packet_count = 0;
  app.capture_info = live;
  const zintu::WidgetId inspector = zintu::hash_id_str("pcap-workbench-bottom-inspector");
  EXPECT_TRUE(waiting());
  EXPECT_FALSE(w.h.kit.allocation(inspector).has_value());
  app.capture_info->facts.packet_count = 1;
  EXPECT_FALSE(waiting());
  EXPECT_TRUE(w.h.kit.allocation(inspector).has_value());
  // Back to the waiting card, so that the spinner is on screen for the repaint check.
  app.capture_info.reset();
  EXPECT_TRUE(waiting());
  // The spinner asks for the next frame while it shows, and nothing does once the table replaces it.
  ASSERT_TRUE(w.h.kit.repaint_deadline().has_value());
  // The spinner asks for 30 frames a second through a deadline, so the window need not redraw
  // without pause.
  EXPECT_NEAR(*w.h.kit.repaint_deadline() - w.h.kit.time(), 1.0 / 30.0, 1e-6);
  const std::optional<Rect> stop = w.labelled("Stop Capture");
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(pushed<a::StopLiveCapture>(w.click(stop->center())).size(), 1u);
  // The click only pushed the stop; the running flag is cleared by hand to see the view after it.
  app.live.running = false;
  w.settle();
  EXPECT_FALSE(w.h.kit.repaint_deadline().has_value());
  // The angle is a function of time, so frames drawn at different times show the spinner in
  // different positions.
  EXPECT_NE(zintu::spinner_angle(0.25), zintu::spinner_angle(0.5));
}

// [SECTION] Timeline

TEST(WorkbenchTimeline, Geometry) {
  // 492 px is 480 px of bars plus an inset of 6 px on each side, which makes 10 px for each of 48
  // buckets.
  const Rect chart{{0, 0}, {492, 34}};
  std::vector<pcap::TimelineBucket> buckets(48);
  // Half-second buckets, 24 s in all. Only bucket 3 with one packet and bucket 5 with 5000 are
  // filled, the two extremes for the height scale.
  for (std::size_t j = 0; j < 48; ++j) buckets[j] = {j * 0.5, (j + 1) * 0.5, j == 3 ? 1u : j == 5 ? 5000u : 0u, 0};
  const tindral::TimelineGeometry g = tindral::timeline_geometry(chart, buckets);
  EXPECT_DOUBLE_EQ(g.span, 24.0);
  EXPECT_FLOAT_EQ(g.x0, 6);
  EXPECT_FLOAT_EQ(g.width, 480);
  EXPECT_EQ(g.largest, 5000u);
  // In proportion one packet of 5000 would be a fraction of a pixel, so a filled bucket is at
  // least 4 px high and stays distinct from the 2 px stub of an empty one.
  EXPECT_FLOAT_EQ(tindral::timeline_bar(g, 3, 48, 1).height(), 4);   // one packet among thousands
  EXPECT_FLOAT_EQ(tindral::timeline_bar(g, 0, 48, 0).height(), 2);   // an empty bucket's stub
  EXPECT_FLOAT_EQ(tindral::timeline_bar(g, 5, 48, 5000).height(), g.range);
  // Bucket 1 starts one 10 px slot after the 6 px inset.
  EXPECT_FLOAT_EQ(tindral::timeline_bar(g, 1, 48, 0).min.x, 16);
  EXPECT_DOUBLE_EQ(tindral::timeline_time_at(g, -50), 0.0);  // a drag leaving the chart clamps
  EXPECT_DOUBLE_EQ(tindral::timeline_time_at(g, 900), 24.0);
  EXPECT_FALSE(tindral::timeline_window_x(g, NAN, 3).has_value());
  // The ends are given in reverse and one lies before the capture. -5 is held at 0, which is x =
  // 6; 12 of 24 s is half the width, 6 + 240 = 246. The smaller x comes first.
  const auto x = tindral::timeline_window_x(g, 12, -5);
  ASSERT_TRUE(x.has_value());
  EXPECT_FLOAT_EQ(x->first, 6);
  EXPECT_FLOAT_EQ(x->second, 246);
  // All in one instant: a span of 1 µs.
  const std::vector<pcap::TimelineBucket> instant{{0, 0, 7, 0}};
  EXPECT_DOUBLE_EQ(tindral::timeline_geometry(chart, instant).span, 0.000001);
  const std::vector<pcap::TimelineBucket> huge{{0, 1, std::numeric_limits<std::uint64_t>::max(), 0}};
  const tindral::TimelineGeometry hg = tindral::timeline_geometry(chart, huge);
  // The largest possible count must still fill the bar exactly, so the height may not be worked
  // out with sums that wrap around.
  EXPECT_FLOAT_EQ(tindral::timeline_bar(hg, 0, 1, huge[0].packets).height(), hg.range);
  // Brushes: either direction the same window, absolute; 1 ms or less nothing.
  EXPECT_EQ(tindral::brush_window(3.0, 1.0, 100.0), (std::pair<double, double>{101.0, 103.0}));
  // Brush times count from the capture's start: 1 and 3 with an origin of 100 become 101 and 103.
  // The half millisecond below is too short for a window, so a plain click does not set one.
  EXPECT_EQ(tindral::brush_window(1.0, 3.0, 100.0), (std::pair<double, double>{101.0, 103.0}));
  EXPECT_FALSE(tindral::brush_window(1.0, 1.0005, 0.0).has_value());
  EXPECT_FALSE(tindral::brush_window(NAN, 1.0, 0.0).has_value());
}

TEST(WorkbenchTimeline, DragBrushesAnAbsoluteWindowAndDoubleClickClears) {
  Workbench w;
  w.settle();
  const Rect chart = w.rect_of(zintu::hash_id_str("pcap-timeline-chart"));
  // The strip holds its chart: the panel after it starts below.
  EXPECT_LE(chart.max.y, w.rect_of(zintu::hash_id_str("pcap-workbench-table-area")).min.y);
  zintutest::HeadlessKit& kit = w.h.kit;
  // The 6 px inset is left out of the fractions, so a quarter of the bar area is a quarter of the
  // time: 0.25 * 3.6 = 0.9 s, and three quarters are 2.7 s.
  const Vec2 from{chart.min.x + 6 + 0.25f * (chart.width() - 12), chart.center().y};
  const Vec2 to{chart.min.x + 6 + 0.75f * (chart.width() - 12), chart.center().y};
  kit.input().pointer_move(from);
  w.draw();
  w.draw();
  EXPECT_EQ(kit.cursor(), zintu::CursorShape::Crosshair);
  kit.input().press();
  w.draw();
  // Gathers the actions of each drag frame and of the release, so the single window expected below
  // shows that the brush is sent once and not at every move.
  UiActions all;
  // The drag begins past the toolkit's few pixels of slack, where the brush is anchored.
  kit.input().pointer_move({from.x + 8.0f, from.y});
  w.draw();
  for (int i = 1; i <= 8; ++i) {
    kit.input().pointer_move({from.x + (to.x - from.x) * static_cast<float>(i) / 8.0f, from.y});
    const UiActions step = w.draw();
    all.insert(all.end(), step.begin(), step.end());
  }
  kit.input().release();
  const UiActions released = w.draw();
  all.insert(all.end(), released.begin(), released.end());
  const auto windows = pushed<a::SetTimeWindow>(all);
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_TRUE(windows[0].window.has_value());
  // The buckets span 3.6 s from the origin 1.7e9: a quarter to three quarters, absolute.
  EXPECT_NEAR(windows[0].window->first, 1'700'000'000.0 + 0.9, 0.05);
  EXPECT_NEAR(windows[0].window->second, 1'700'000'000.0 + 2.7, 0.05);
  // The anchor lives in the draft between frames. If it outlasted the release, the brush would
  // still look as if it were in progress.
  EXPECT_FALSE(w.h.draft.brush_anchor.has_value());

  UiActions clicks;
  // A double click is a second press carrying a click count of 2. Both clicks are recorded, so one
  // action in total means the first click alone changed nothing.
  for (std::uint8_t n : {1, 2}) {
    kit.input().press(zintu::PointerButton::Primary, n);
    for (const tindral::UiAction& x : w.draw()) clicks.push_back(x);
    kit.input().release();
    for (const tindral::UiAction& x : w.draw()) clicks.push_back(x);
  }
  const auto cleared = pushed<a::SetTimeWindow>(clicks);
  ASSERT_EQ(cleared.size(), 1u);
  // A window action without a value is the request to clear the time filter.
  EXPECT_FALSE(cleared[0].window.has_value());
}

// The timeline's badges push the same toggle actions as the Edited and Dropped chips of the rail,
// so both places control one filter state.
TEST(WorkbenchTimeline, BadgeClicksToggleTheQuickFilters) {
  Workbench w;
  w.settle();
  EXPECT_EQ(pushed<a::ToggleDroppedOnly>(w.click(w.rect_of(zintu::hash_id_str("pcap-timeline-dropped")).center()))
                .size(),
            1u);
  EXPECT_EQ(pushed<a::ToggleEditedOnly>(w.click(w.rect_of(zintu::hash_id_str("pcap-timeline-edited")).center()))
                .size(),
            1u);
}

}  // namespace

}  // namespace workbench_test
