// The toolbar (its controls in order, what each pushes or edits, the interface select, the Batch Rules count,
// the minimum window in long languages) and the status bar (its tone and what it shows).
//
// Sections: Controls · Interface select · Narrow window · Status bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_catalog.hpp"
#include "app/app_theme.hpp"
#include "components/status_bar/status_bar.hpp"
#include "pcap/model/edit_rule.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "support/shell_harness.hpp"
#include "ui/shell/toolbar.hpp"

namespace toolbar_test {

namespace {

using namespace tindral;
using tindraltest::ShellHarness;

// A named object rather than a temporary, because click takes the address of the panel to draw.
const RenderShell kToolbar = render_toolbar;

// The toolbar alone in the dark theme, with two interfaces, a filter text and something to undo and redo.
struct ToolbarHarness : ShellHarness {
  // Draws nothing yet, so a test can still change the app or the draft, but it must draw before it
  // looks up a node. One empty entry in each history is enough to enable Undo and Redo.
  ToolbarHarness() {
    apply_theme(*ctx, ThemeSetting::Dark);
    app.interfaces = {{"eth0", "eth0 (up)", true, false}, {"lo", "lo (loopback)", true, true}};
    app.capture_interface = "eth0";
    draft.capture_filter = "port 53";
    app.history.undo.push_back({});
    app.history.redo.push_back({});
  }
  UiActions draw() { return panel(kToolbar); }
  const zintu::A11yNode& node(std::string_view label) {
    const zintu::A11yNode* found = labelled(label);
    if (found == nullptr) ADD_FAILURE() << "no control labelled " << label;
    // Static because the function returns a reference, which a local node would leave dangling. A
    // missing label is recorded as a failure and the test continues with this empty node.
    static const zintu::A11yNode kNone;
    return found != nullptr ? *found : kNone;
  }
  UiActions click_on(std::string_view label) {
    // Draws first so that the bounds belong to the current state. The actions of this frame are
    // dropped; the caller gets those of the click.
    draw();
    return click(node(label).bounds.center(), &kToolbar);
  }
};

// [SECTION] Controls

TEST(Toolbar, EachControlPushesItsActionOrOpensItsWindow) {
  struct Case {
    const char* label;
    std::vector<std::uint8_t> pushed;
  };
  // An empty list means that the click pushes no action. Batch Rules and Commands instead edit the
  // draft directly, which the last two checks of the loop look at, while Editor does nothing
  // because its workspace is already shown.
  const Case cases[] = {
      {"Toggle Flows & Edits Rail", {actions::ToggleLeftRail::kTag}},
      {"Capture", {actions::StartLiveCapture::kTag}},
      {"Open Capture…", {actions::OpenCaptureDialog::kTag}},
      {"Editor", {}},  // already the workspace
      {"Replay & Export", {actions::SwitchWorkspace::kTag}},
      {"Batch Rules", {}},
      {"Undo", {actions::Undo::kTag}},
      {"Redo", {actions::Redo::kTag}},
      {"Commands (Ctrl+K)", {}},
      {"Toggle Packet Inspector", {actions::ToggleRightInspector::kTag}},
      {"Export…", {actions::SwitchWorkspace::kTag}},
  };
  for (const Case& c : cases) {
    // A new harness for each case, because an overlay or palette opened by one click would
    // otherwise still be open for the next label.
    ToolbarHarness h;
    const UiActions pushed = h.click_on(c.label);
    std::vector<std::uint8_t> tags;
    for (const UiAction& a : pushed) tags.push_back(ui_action_tag(a));
    // Compares the whole list in order, so an extra action fails as much as a missing one.
    EXPECT_EQ(tags, c.pushed) << c.label;
    // The payload checks apply when the first action has this type. The capture must start with
    // the interface from the app and the filter from the draft, as the harness set them.
    if (const auto* start = pushed.empty() ? nullptr : std::get_if<actions::StartLiveCapture>(&pushed.front())) {
      EXPECT_EQ(start->interface, "eth0");
      EXPECT_EQ(start->capture_filter, "port 53");
    }
    if (const auto* go = pushed.empty() ? nullptr : std::get_if<actions::SwitchWorkspace>(&pushed.front())) {
      EXPECT_EQ(go->workspace, Workspace::Deliver) << c.label << ": Export… only switches, it opens no dialog";
    }
    // Compares both sides as booleans, so every other control must also leave the overlay and the
    // palette closed.
    EXPECT_EQ(h.draft.overlay == Overlay::Sanitize, std::string_view(c.label) == "Batch Rules") << c.label;
    EXPECT_EQ(h.draft.palette_open, std::string_view(c.label) == "Commands (Ctrl+K)") << c.label;
  }
}

TEST(Toolbar, ControlsReadLeftToRightWithTheRightGroupAtTheRightEdge) {
  ToolbarHarness h;
  h.draw();
  const char* order[] = {"Toggle Flows & Edits Rail", "eth0 (up)",   "Capture", "Open Capture…", "Editor",
                         "Replay & Export",           "Batch Rules", "Undo",    "Redo",          "Commands (Ctrl+K)",
                         "Toggle Packet Inspector",   "Export…"};
  // Starts left of the window, so the first control may begin at x = 0. Each later one must begin
  // strictly after the previous right edge, which rules out both overlap and touching.
  float right = -1.0f;
  for (const char* label : order) {
    const zintu::Rect r = h.node(label).bounds;
    EXPECT_GT(r.min.x, right) << label;
    EXPECT_GT(r.min.y, 0.0f) << label;
    EXPECT_LT(r.max.y, 42.0f) << label;
    EXPECT_NEAR(r.center().y, 21.0f, 0.5f) << label << " is centred in the row";
    right = r.max.x;
  }
  // After the loop this is the right edge of Export…, the last in the order: 1350 in a 1360 px
  // window.
  EXPECT_FLOAT_EQ(right, 1360.0f - 10.0f);
  // The select has a fixed width that does not depend on the length of the interface's label.
  EXPECT_FLOAT_EQ(h.node("eth0 (up)").bounds.width(), 156.0f);
}

TEST(Toolbar, SelectedAndDisabledStatesFollowAppAndTheDraft) {
  ToolbarHarness h;
  h.app.settings.left_rail_open = true;
  h.app.settings.right_inspector_open = false;
  h.app.history.redo.clear();
  h.app.workspace = Workspace::Deliver;
  h.draft.overlay = Overlay::Sanitize;
  h.draw();
  // A selected control must report true explicitly, while an unselected one may report false or
  // nothing, hence value_or in the negative checks.
  EXPECT_EQ(h.node("Toggle Flows & Edits Rail").info->selected, std::optional<bool>(true));
  EXPECT_FALSE(h.node("Toggle Packet Inspector").info->selected.value_or(false));
  EXPECT_FALSE(h.node("Commands (Ctrl+K)").info->selected.value_or(false));
  EXPECT_EQ(h.node("Batch Rules").info->selected, std::optional<bool>(true));
  EXPECT_EQ(h.node("Replay & Export").info->selected, std::optional<bool>(true));
  EXPECT_FALSE(h.node("Editor").info->selected.value_or(false));
  EXPECT_TRUE(h.node("Undo").info->enabled);
  EXPECT_FALSE(h.node("Redo").info->enabled);
  // Redo is disabled because its history was cleared above. It still has bounds to click, but the
  // click must push nothing, while Undo keeps the harness's entry and stays enabled.
  EXPECT_TRUE(h.click(h.node("Redo").bounds.center(), &kToolbar).empty());
  // The Editor tab switches back.
  const UiActions back = h.click(h.node("Editor").bounds.center(), &kToolbar);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(std::get<actions::SwitchWorkspace>(back.front()).workspace, Workspace::Workbench);
}

TEST(Toolbar, BatchRulesCountsTheEnabledRules) {
  struct Case {
    std::vector<bool> enabled;  // one rule each
    const char* label;
  };
  // The number counts enabled rules, not all rules: three rules with one disabled read "(2)". With
  // none enabled the label carries no number, even when rules exist.
  const Case cases[] = {
      {{}, "Batch Rules"},
      {{false}, "Batch Rules"},
      {{true, false, true}, "Batch Rules (2)"},
  };
  for (const Case& c : cases) {
    ToolbarHarness h;
    for (const bool enabled : c.enabled) {
      h.app.rules.emplace_back();
      h.app.rules.back().enabled = enabled;
    }
    h.draw();
    EXPECT_NE(h.labelled(c.label), nullptr) << c.label;
  }
}

TEST(Toolbar, DuringALiveCaptureTheSelectIsInertAndTheButtonStops) {
  ToolbarHarness h;
  h.app.live.running = true;
  h.draw();
  // This also relies on the lookup matching whole labels, since "Stop Capture" contains "Capture".
  EXPECT_EQ(h.labelled("Capture"), nullptr);
  const zintu::A11yNode& select = h.node("eth0 (up)");
  // Ends the test here if the node has no info, because the lines below dereference it.
  ASSERT_TRUE(select.info.has_value());
  EXPECT_EQ(select.info->kind, zintu::WidgetKind::ComboBox);
  EXPECT_FALSE(select.info->enabled);
  // The click on the disabled select must neither push an action nor open the popup; the second
  // interface's label would show up as a widget if it did.
  EXPECT_TRUE(h.click(select.bounds.center(), &kToolbar).empty());
  EXPECT_EQ(h.labelled("lo (loopback)"), nullptr) << "the popup stays shut";
  const UiActions stop = h.click(h.node("Stop Capture").bounds.center(), &kToolbar);
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_EQ(ui_action_tag(stop.front()), actions::StopLiveCapture::kTag);
}

// [SECTION] Interface select

TEST(InterfaceSelect, OffersEveryInterfaceWithAnyTranslatedAndShowsTheSelectedOne) {
  struct Case {
    std::vector<CaptureInterface> interfaces;
    const char* selected_name;
    std::vector<std::string> labels;
    std::size_t selected;
  };
  // With no interfaces, a single "any" option stands in, whatever name the app holds. An "any"
  // that is in the list has its label replaced by the translated one. A name that is not found,
  // such as wlan9, selects index 0, and no "any" is added to a list that lacks it.
  const Case cases[] = {
      {{}, "any", {"any (all interfaces)"}, 0},
      {{}, "eth0", {"any (all interfaces)"}, 0},
      {{{"any", "any", false, false}, {"eth0", "eth0 (up)", true, false}, {"lo", "lo (loopback)", true, true}},
       "lo",
       {"any (all interfaces)", "eth0 (up)", "lo (loopback)"},
       2},
      {{{"eth0", "eth0 (up)", true, false}, {"lo", "lo (loopback)", true, true}},
       "wlan9",
       {"eth0 (up)", "lo (loopback)"},
       0},
  };
  for (const Case& c : cases) {
    App app;
    app.interfaces = c.interfaces;
    app.capture_interface = c.selected_name;
    const InterfaceChoices choices = interface_option_labels(app, app_catalog(zintu::Language::en));
    std::vector<std::string> labels;
    for (const auto& option : choices.options) {
      labels.push_back(option.label);
      EXPECT_TRUE(option.enabled);
      EXPECT_FALSE(option.secondary.has_value());
    }
    EXPECT_EQ(labels, c.labels) << c.selected_name;
    EXPECT_EQ(choices.selected, c.selected) << c.selected_name;
    // Names and options run in parallel: the index of a picked option finds the name to push, so
    // the two lists must have the same length.
    ASSERT_EQ(choices.names.size(), labels.size());
    if (c.interfaces.empty()) {
      // The label is translated but the name stays the raw "any", since the name is what
      // identifies the interface.
      EXPECT_EQ(choices.names.front(), "any");
    }
  }
  App app;
  EXPECT_EQ(interface_option_labels(app, app_catalog(zintu::Language::de)).options.front().label,
            std::string(app_catalog(zintu::Language::de).tr("iface.any")));
}

TEST(InterfaceSelect, PickingAnOptionPushesItsNameAndNothingElseDoes) {
  ToolbarHarness h;
  h.app.capture_interface = "gone0";  // refreshed away: the first option shows, nothing is pushed
  // Showing the first option as a fallback must not count as a choice. If it did, merely drawing
  // would change the user's interface.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(h.draw().empty());
  const UiActions opened = h.click(h.node("eth0 (up)").bounds.center(), &kToolbar);
  EXPECT_TRUE(opened.empty());
  // The option exists as a widget only after the click above has opened the popup. The action
  // carries the name "lo", not the label that was clicked.
  const UiActions picked = h.click(h.node("lo (loopback)").bounds.center(), &kToolbar);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(std::get<actions::SelectInterface>(picked.front()).name, "lo");
}

// [SECTION] Narrow window

// Every painted shape's extent.
zintu::Rect shape_bounds(const zintu::Shape& shape) {
  // Has one overload for each kind of shape and no catch-all, so a new kind in zintu::Shape has to
  // be given its extent here before std::visit compiles.
  struct Extent {
    zintu::Rect operator()(const zintu::RectShape& s) const { return s.rect; }
    zintu::Rect operator()(const zintu::CircleShape& s) const {
      return {{s.center.x - s.radius, s.center.y - s.radius}, {s.center.x + s.radius, s.center.y + s.radius}};
    }
    zintu::Rect operator()(const zintu::LineSegmentShape& s) const {
      // The ends may come in any order: a line from (10, 5) to (4, 9) gives 4 to 10 across and 5
      // to 9 down. The line's thickness is not added.
      return {{std::min(s.from.x, s.to.x), std::min(s.from.y, s.to.y)},
              {std::max(s.from.x, s.to.x), std::max(s.from.y, s.to.y)}};
    }
    zintu::Rect points(const std::vector<zintu::Vec2>& ps) const {
      // Starts inside out so that the first point sets all four edges. With no points it stays
      // that way, with min at +infinity and max at -infinity, and passes every bounds check below,
      // as fits a shape that covers nothing.
      zintu::Rect r{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
      for (const zintu::Vec2 p : ps) {
        r = {{std::min(r.min.x, p.x), std::min(r.min.y, p.y)}, {std::max(r.max.x, p.x), std::max(r.max.y, p.y)}};
      }
      return r;
    }
    zintu::Rect operator()(const zintu::PathShape& s) const { return points(s.points); }
    zintu::Rect operator()(const zintu::MeshShape& s) const {
      std::vector<zintu::Vec2> ps;
      for (const auto& v : s.vertices) ps.push_back(v.pos);
      return points(ps);
    }
    zintu::Rect operator()(const zintu::TextShape& s) const {
      // Takes the position as the text's top left corner and needs a layout, which it dereferences
      // without a check.
      return zintu::rect_from_min_size(s.pos, {s.layout->width, s.layout->height});
    }
  };
  return std::visit(Extent{}, shape);
}

TEST(Toolbar, AtTheMinimumWindowLongLabelsStayInsideTheToolbar) {
  for (const zintu::Language language : {zintu::Language::de, zintu::Language::ru}) {
    // The live state swaps Capture for Stop Capture, so both button labels are measured in each
    // language.
    for (const bool live : {false, true}) {
      ToolbarHarness h;
      h.ctx->load_kit_fonts();
      h.ctx->set_language(language);
      h.kit.ctx().display_size = {980.0f, 620.0f};
      h.app.live.running = live;
      h.app.interfaces.push_back(
          {"enp0s31f6", "enp0s31f6 (up) with a very long description of its driver", true, false});
      h.app.capture_interface = "enp0s31f6";
      // Twelve enabled rules add a two-digit count to the Batch Rules label, which widens the row
      // further.
      h.app.rules.assign(12, pcap::PcapEditRule{});  // enabled
      h.draw();
      h.draw();
      // Without any shapes the loop below would pass without checking anything.
      ASSERT_FALSE(h.kit.shapes().empty());
      for (const zintu::Shape& shape : h.kit.shapes()) {
        const zintu::Rect r = shape_bounds(shape);
        EXPECT_GE(r.min.x, -0.5f) << static_cast<int>(language) << " " << live;
        // Half a pixel of tolerance on each side of the 980 px window; the bottom limit of 42.5 is
        // the toolbar's 42 px height with the same allowance.
        EXPECT_LE(r.max.x, 980.5f) << static_cast<int>(language) << " " << live;
        EXPECT_GE(r.min.y, -0.5f);
        EXPECT_LE(r.max.y, 42.5f) << static_cast<int>(language) << " " << live;
      }
    }
  }
}

// [SECTION] Status bar

TEST(StatusBar, TheToneFollowsTheNoticeThenAnInvalidHexSearchThenLiveWork) {
  struct Case {
    std::optional<NoticeKind> notice;
    std::optional<std::string> hex_search;
    bool live;
    bool replay;
    zintu::Tone tone;
  };
  // Several rows set more than one source to pin the order. Success with "zz" stays Success, so a
  // notice beats a bad search; " 4g " during a live capture gives Warning, so a bad search beats
  // live work. Spaces do not count as faults: " 50 4f " is valid, and a blank search leaves the
  // tone to the running replay.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, false, zintu::Tone::Neutral},
      {NoticeKind::Info, std::nullopt, true, false, zintu::Tone::Accent},
      {NoticeKind::Success, "zz", false, false, zintu::Tone::Success},
      {NoticeKind::Warning, std::nullopt, false, false, zintu::Tone::Warning},
      {NoticeKind::Error, "zz", true, true, zintu::Tone::Danger},
      {std::nullopt, " 4g ", true, false, zintu::Tone::Warning},
      {std::nullopt, " 50 4f ", false, false, zintu::Tone::Neutral},
      {std::nullopt, "   ", false, true, zintu::Tone::Accent},
      {std::nullopt, std::nullopt, true, false, zintu::Tone::Accent},
      {std::nullopt, std::nullopt, false, true, zintu::Tone::Accent},
  };
  for (const Case& c : cases) {
    App app;
    if (c.notice) app.notice = StatusNotice{"t", "d", *c.notice};
    if (c.hex_search) app.search = SearchQuery{.text = *c.hex_search, .hex = true, .case_sensitive = false};
    app.live.running = c.live;
    app.replay_running = c.replay;
    EXPECT_EQ(status_tone(app), c.tone) << (c.hex_search ? *c.hex_search : "-") << c.live << c.replay;
  }
  // A text search is never a hex fault.
  App app;
  // The same "zz" that is invalid as hex above leaves the tone Neutral here, since only the hex
  // flag differs.
  app.search = SearchQuery{.text = "zz", .hex = false, .case_sensitive = false};
  EXPECT_EQ(status_tone(app), zintu::Tone::Neutral);
}

TEST(StatusBar, AWarningDuringBusyWorkShowsTheBusyTextInTheWarningTone) {
  ShellHarness h;
  h.app.form.startup_visible = false;
  // Sets busy text and a notice together: the text has to come from the busy work and the colour
  // from the notice.
  h.app.busy_text = "Exporting trace.pcap…";
  h.app.notice = StatusNotice::warning("Export partly failed", "checksum");
  h.frame();
  const auto texts = h.kit.shapes_of<zintu::TextShape>();
  // Searches by the exact text, so the test fails at the next line if the notice's title is
  // painted in place of the busy text.
  const auto busy = std::find_if(texts.begin(), texts.end(),
                                 [](const zintu::TextShape& t) { return t.layout->text == "Exporting trace.pcap…"; });
  ASSERT_NE(busy, texts.end());
  const zintu::Theme theme = zintu::theme_for_context(h.kit.ctx());
  // Guards front() in the next check, which is undefined on an empty vector.
  ASSERT_FALSE(busy->layout->pieces.empty());
  // An override replaces the colour stored in the layout, so the piece's own colour counts only
  // when there is no override.
  EXPECT_EQ(busy->override_color.value_or(busy->layout->pieces.front().color),
            zintu::status_message_color(theme, zintu::Tone::Warning));
}

}  // namespace

}  // namespace toolbar_test
