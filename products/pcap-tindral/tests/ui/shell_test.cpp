// The shell's pass over the real GUI context (theme, notice dismissal, shortcuts, workspace, drop overlay,
// window edges) and the drawing helpers other screens share: tag colours, the section header, the product mark.
//
// Sections: Helpers · Theme · Notice · Shortcuts · Workspace and drop overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/app_theme.hpp"
#include "app/shortcuts.hpp"
#include "components/drop_overlay.hpp"
#include "primitives/context.hpp"
#include "primitives/ids.hpp"
#include "primitives/layers.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/shell_harness.hpp"
#include "ui/shell/shell.hpp"

namespace shell_test {

namespace {

using namespace tindral;
using tindraltest::ShellHarness;
using zintu::rgb_hex;

// Matches on the tag alone, so an action's payload plays no part and an empty list gives 0. The
// cast turns the signed result of std::count_if into the unsigned type the tests compare with 0u,
// 1u and 2u.
std::size_t count_of(const UiActions& actions, std::uint8_t tag) {
  return static_cast<std::size_t>(
      std::count_if(actions.begin(), actions.end(), [&](const UiAction& a) { return ui_action_tag(a) == tag; }));
}

constexpr std::uint8_t kDismiss = actions::DismissNotice::kTag;

// Reads the rect a widget was given in a pass already run, so a frame must come first. A missing
// id fails the test without stopping it: the caller goes on with a default Rect, and later
// failures in the same test may only follow from that first one.
zintu::Rect rect_of(ShellHarness& h, std::string_view id) {
  const std::optional<zintu::Rect> rect = h.kit.allocation(zintu::hash_id_str(id));
  EXPECT_TRUE(rect.has_value()) << id;
  return rect.value_or(zintu::Rect{});
}

// A harness past the startup screen, so that the window's own pieces take the pointer.
struct Shell : ::testing::Test {
  // The harness member is built before this body runs, and no pass has been drawn yet, so the
  // first frame of each fixture test is already without the startup screen.
  Shell() { h.app.form.startup_visible = false; }
  ShellHarness h;
};

// [SECTION] Helpers

TEST(TagColor, MatchesWholeNamesIgnoringAsciiCaseInBothThemes) {
  struct Case {
    const char* name;
    std::uint32_t dark;
    std::uint32_t light;
  };
  // The grey pair 0x94A3B8 / 0x475569 is the fallback. "TC" and "TCPX" show that neither a
  // shortened nor a lengthened name matches, " TCP" that spaces are not trimmed, and "tcp"
  // followed by a two-byte UTF-8 letter that bytes beyond ASCII still count as part of the name.
  const Case cases[] = {
      {"TLS", 0xC084FC, 0x7E22CE},  {"dns", 0x38BDF8, 0x0369A1},
      {"TCP", 0x34D399, 0x047857},  {"tcp", 0x34D399, 0x047857},
      {"Udp", 0xFBBF24, 0xB45309},  {"ARP", 0xF87171, 0xB91C1C},
      {"http", 0x60A5FA, 0x1D4ED8}, {"ICMP", 0xF87171, 0xB91C1C},
      {"TCPX", 0x94A3B8, 0x475569}, {"TC", 0x94A3B8, 0x475569},
      {"", 0x94A3B8, 0x475569},     {" TCP", 0x94A3B8, 0x475569},
      {"QUIC", 0x94A3B8, 0x475569}, {"tcp\xC3\xA9", 0x94A3B8, 0x475569},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tag_color(c.name, true), rgb_hex(c.dark)) << c.name;
    EXPECT_EQ(tag_color(c.name, false), rgb_hex(c.light)) << c.name;
  }
}

TEST(ProductMark, PaintsItsFivePiecesInsideTheSquareWithTheRadiusClamped) {
  struct Case {
    float side;
    std::uint8_t radius;
  };
  // The radius follows a quarter of the side between limits: 20 gives 5 and 40 gives 10, while 80
  // would give 20 and is held at 12, and 10 would give 2.5 and comes out as 3.
  for (const Case c : {Case{10, 3}, Case{20, 5}, Case{40, 10}, Case{80, 12}}) {
    tindraltest::ShellHarness h;
    const zintu::Rect square{{100, 100}, {100 + c.side, 100 + c.side}};
    h.kit.frame([&](zintu::Ui& ui) { paint_product_mark(ui.painter, square); });
    const auto rects = h.kit.shapes_of<zintu::RectShape>();
    // Shapes are fetched by type, so the indexes below are the paint order among rectangles only;
    // the line and the circle are fetched apart. The count is asserted because reading rects[3]
    // from a shorter list would be out of bounds.
    ASSERT_EQ(rects.size(), 4u) << c.side;
    EXPECT_EQ(rects[0].rect, square);
    EXPECT_EQ(rects[0].corner_radius, zintu::CornerRadius::same(c.radius)) << c.side;
    EXPECT_EQ(rects[0].fill, rgb_hex(0x111622));
    EXPECT_EQ(rects[1].stroke.color, zintu::color_from_straight(255, 255, 255, 28));
    EXPECT_EQ(rects[3].stroke.color, rgb_hex(0x38BDF8));
    for (const auto& r : rects) {
      EXPECT_GE(r.rect.min.x, square.min.x);
      EXPECT_LE(r.rect.max.x, square.max.x);
    }
    const auto lines = h.kit.shapes_of<zintu::LineSegmentShape>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].stroke.color, rgb_hex(0xFB7185));
    // The stroke scales with the mark but keeps a floor of 2 px: side 10 would give 1.2 and gets
    // 2, side 20 gives 2.4, side 80 gives 9.6.
    EXPECT_FLOAT_EQ(lines[0].stroke.width, std::max(0.12f * c.side, 2.0f));
    const auto dots = h.kit.shapes_of<zintu::CircleShape>();
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].fill, rgb_hex(0xFACC15));
  }
}

TEST(SectionHeader, LaysOutTileTitleSubtitleAndRightContentInOneRowThenLeavesTenPixels) {
  for (const bool emphasised : {true, false}) {
    ShellHarness h;
    // The returned theme is both what the header is drawn with and the source of the expected tile
    // colour below, so the two cannot drift apart.
    const zintu::Theme theme = apply_theme(*h.ctx, ThemeSetting::Dark);
    float next_y = 0.0f;
    float spacing = 0.0f;
    zintu::Rect action;
    h.kit.frame([&](zintu::Ui& ui) {
      ui.style = zintu::current_style(*ui.ctx);
      // A fixed cursor and a fixed right edge make the expected positions plain numbers: the row
      // starts at x 20, y 50 and ends at x 420.
      ui.cursor = {20.0f, 50.0f};
      ui.max_rect = {{20.0f, 50.0f}, {420.0f, 400.0f}};
      // The right-hand content is a bare 60 x 20 allocation that paints nothing, so it adds no
      // shape to the counts below; its rect is kept to check where the header placed it.
      auto right = [&](zintu::Ui& r) { action = zintu::allocate(r, {60.0f, 20.0f}, zintu::Sense::hover()).rect; };
      // The header takes this by address, so it needs a named object that lives through the call.
      zintu::FnRef<void(zintu::Ui&)> right_ref = right;
      section_header(ui, theme, zintu::Icon::Magnifier, emphasised, "Layers", "Ethernet · IPv4 · TCP", &right_ref);
      // The cursor and the spacing are read inside the pass, straight after the header, while this
      // Ui still exists.
      next_y = ui.cursor.y;
      spacing = ui.style->spacing.item_spacing.y;
    });
    const auto rects = h.kit.shapes_of<zintu::RectShape>();
    ASSERT_FALSE(rects.empty());
    const zintu::RectShape& tile = rects.front();
    // The tile is 28 px square at the cursor: 20 + 28 = 48 across and 50 + 28 = 78 down. That 78
    // is also the row's bottom in the last check.
    EXPECT_EQ(tile.rect, (zintu::Rect{{20.0f, 50.0f}, {48.0f, 78.0f}}));
    EXPECT_EQ(tile.corner_radius, zintu::CornerRadius::same(7));
    // Emphasis changes only how much accent is mixed into the surface here, 14% against 9%; every
    // position is expected to be the same in both runs.
    EXPECT_EQ(tile.fill, zintu::color_mix(theme.surface, theme.accent, emphasised ? 0.14f : 0.09f));
    const auto texts = h.kit.shapes_of<zintu::TextShape>();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].layout->text, "Layers");
    EXPECT_FLOAT_EQ(texts[0].layout->size, 13.5f);
    EXPECT_FLOAT_EQ(texts[0].pos.x, 20.0f + 28.0f + 5.0f);
    EXPECT_EQ(texts[1].layout->text, "Ethernet · IPv4 · TCP");
    EXPECT_FLOAT_EQ(texts[1].layout->size, 12.0f);
    EXPECT_GT(texts[1].pos.y, texts[0].pos.y);
    // The row is centred: the column's middle is the tile's.
    const float column_mid = (texts[0].pos.y + texts[1].pos.y + texts[1].layout->height) / 2.0f;
    // The text column runs from the title's top to the subtitle's bottom, and its middle should
    // fall on the tile's, y 64. The 1 px tolerance leaves room for font metrics and rounding.
    EXPECT_NEAR(column_mid, tile.rect.center().y, 1.0f);
    // The right content ends flush with the row's right edge, whatever the width of the title and
    // subtitle.
    EXPECT_FLOAT_EQ(action.max.x, 420.0f);
    EXPECT_NEAR(action.center().y, tile.rect.center().y, 0.5f);
    EXPECT_FLOAT_EQ(next_y, 78.0f + spacing + 10.0f) << "the row, the parent's spacing, then 10 px";
  }
}

// [SECTION] Theme

TEST_F(Shell, SystemFollowsTheDesktopFromOnePassToTheNext) {
  // One harness is kept through the whole test, so each change of scheme has to show in the very
  // next pass, without a restart or a new context.
  h.app.settings.theme = ThemeSetting::System;
  h.frame();
  // No preference from the desktop: dark.
  EXPECT_EQ(zintu::theme_for_context(h.kit.ctx()).background, rgb_hex(0x0D0F13));
  h.scheme->set(platform::ColorScheme::Light);
  h.frame();
  EXPECT_EQ(zintu::theme_for_context(h.kit.ctx()).background, rgb_hex(0xF4F6F9));
  h.scheme->set(platform::ColorScheme::Dark);
  h.frame();
  EXPECT_EQ(zintu::theme_for_context(h.kit.ctx()).background, rgb_hex(0x0D0F13));
  // A fixed setting ignores the desktop.
  h.app.settings.theme = ThemeSetting::Light;
  h.frame();
  // The desktop still reports Dark at this point, so the light background can only come from the
  // setting.
  EXPECT_EQ(zintu::theme_for_context(h.kit.ctx()).background, rgb_hex(0xF4F6F9));
}

// [SECTION] Notice

TEST_F(Shell, OnlyInfoAndSuccessNoticesDismissThemselvesFiveSecondsAfterTheyFirstShow) {
  enum class Then { Nothing, SameNotice, NewDetail };
  struct Case {
    NoticeKind kind;
    Then then;               // at 3 s
    double first_dismissal;  // seconds after the first pass; 0: never within 1000 s
  };
  // The timer belongs to the notice's content. Setting an equal notice at 3 s keeps the first
  // deadline, 5 s, while a changed detail starts again: 3 + 5 = 8 s.
  const Case cases[] = {
      {NoticeKind::Success, Then::Nothing, 5.0},    {NoticeKind::Info, Then::Nothing, 5.0},
      {NoticeKind::Success, Then::SameNotice, 5.0}, {NoticeKind::Success, Then::NewDetail, 8.0},
      {NoticeKind::Warning, Then::Nothing, 0.0},    {NoticeKind::Error, Then::Nothing, 0.0},
  };
  for (const Case& c : cases) {
    // A harness for each case, since a timer or notice left by one case would shift the deadlines
    // of the next.
    ShellHarness s;
    s.app.form.startup_visible = false;
    s.kit.set_time(100.0);
    s.app.notice = StatusNotice{"Saved", "trace.pcap", c.kind};
    // This pass is the first to show the notice, so the five seconds run from 100.0, and not from
    // the moment the notice was assigned.
    EXPECT_EQ(count_of(s.frame(), kDismiss), 0u);
    s.kit.set_time(103.0);
    if (c.then == Then::SameNotice) s.app.notice = StatusNotice{"Saved", "trace.pcap", c.kind};
    if (c.then == Then::NewDetail) s.app.notice = StatusNotice{"Saved", "other.pcap", c.kind};
    EXPECT_EQ(count_of(s.frame(), kDismiss), 0u);
    // A case that never dismisses is probed at 1000 s instead, far past either deadline.
    const double until = c.first_dismissal > 0 ? c.first_dismissal : 1000.0;
    // The clock is put 0.05 s before and then 0.05 s after the deadline, for a 5 s case at 104.95
    // and 105.05, so a timer that fires early fails as surely as one that fires late.
    s.kit.set_time(100.0 + until - 0.05);
    EXPECT_EQ(count_of(s.frame(), kDismiss), 0u) << static_cast<int>(c.kind) << " " << until;
    ASSERT_TRUE(s.app.notice.has_value());
    s.kit.set_time(100.0 + until + 0.05);
    const UiActions last = s.frame();
    if (c.first_dismissal > 0) {
      EXPECT_EQ(count_of(last, kDismiss), 1u) << until;
      // The dismissal has been applied by the time frame() returns, but the timer is still allowed
      // to be set; it takes one more pass to clear it.
      EXPECT_FALSE(s.app.notice.has_value());
      s.frame();
      EXPECT_FALSE(s.app.form.notice_timer.has_value()) << "the next pass forgets the expired notice";
    } else {
      EXPECT_EQ(count_of(last, kDismiss), 0u);
      EXPECT_TRUE(s.app.notice.has_value());
    }
  }
}

TEST_F(Shell, TheStatusMessageDismissesTheNoticeOnAClickOnlyWhileOneShows) {
  h.frame();
  const zintu::Rect bar = rect_of(h, "pcap-tindral-statusbar");
  // A point inside the message's part of the bar, kept for both clicks, so the notice is the only
  // difference between them.
  const zintu::Vec2 message{bar.min.x + 60.0f, bar.center().y};
  EXPECT_FALSE(h.kit.allocation(zintu::hash_id_str("pcap-tindral-status-dismiss")).has_value());
  EXPECT_EQ(count_of(h.click(message), kDismiss), 0u);

  // A warning does not expire by itself, so the dismissal counted below can come only from the
  // click.
  h.app.notice = StatusNotice::warning("Could not save settings", "disk full");
  h.frame();
  const zintu::Rect area = rect_of(h, "pcap-tindral-status-dismiss");
  EXPECT_GE(area.min.y, bar.min.y);
  EXPECT_LE(area.max.y, bar.max.y);
  EXPECT_EQ(count_of(h.click(message), kDismiss), 1u);
  EXPECT_FALSE(h.app.notice.has_value());
}

TEST_F(Shell, AClickAndAnExpiryInOnePassDismissTwiceToNoFurtherEffect) {
  // The press is made at 100.0 and the release at 105.5, past the notice's deadline of 105.0, so
  // the click completes in the same pass in which the timer runs out.
  h.kit.set_time(100.0);
  h.app.notice = StatusNotice::success("Exported", "trace.pcap");
  h.frame();
  const zintu::Rect bar = rect_of(h, "pcap-tindral-statusbar");
  h.kit.input().pointer_move({bar.min.x + 60.0f, bar.center().y});
  h.frame();
  h.frame();
  h.kit.input().press();
  h.frame();
  h.kit.set_time(105.5);
  h.kit.input().release();
  const UiActions both = h.frame();
  // Both sources push their own action and nothing else is pushed. The second dismissal meets a
  // notice that is already gone, so dismissing has to be harmless when there is none.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(count_of(both, kDismiss), 2u);
  EXPECT_FALSE(h.app.notice.has_value());
}

TEST_F(Shell, ATenKilobyteNoticeShowsOnOneElidedLine) {
  h.ctx->load_kit_fonts();
  h.app.notice = StatusNotice::error(std::string(10 * 1024, 'T'), std::string(10 * 1024, 'd'));
  h.frame();
  const zintu::Rect bar = rect_of(h, "pcap-tindral-statusbar");
  bool found = false;
  for (const auto& text : h.kit.shapes_of<zintu::TextShape>()) {
    // Other texts in the window are skipped; the run of capitals picks out the notice's title,
    // which elision cuts at the end and not at the start.
    if (text.layout->text.find("TTTT") == std::string::npos) continue;
    found = true;
    EXPECT_EQ(text.layout->lines, 1u);
    EXPECT_TRUE(text.layout->elided);
    EXPECT_LE(text.pos.x + text.layout->width, bar.max.x);
    EXPECT_GE(text.pos.y, bar.min.y);
    EXPECT_LE(text.pos.y + text.layout->height, bar.max.y + 0.5f);
  }
  // Without this the test would pass when no text matched and the loop checked nothing.
  EXPECT_TRUE(found);
}

// [SECTION] Shortcuts

TEST_F(Shell, ShortcutsAreSilentWhileAnOverlayThePaletteOrTheStartupScreenIsUp) {
  struct Case {
    Overlay overlay;
    bool palette;
    bool startup;
    bool acts;
  };
  // Each blocker is tried alone, so a failing row names the condition that let the key through.
  // The first row, with none of them, proves that Ctrl+E does act.
  const Case cases[] = {
      {Overlay::None, false, false, true},      {Overlay::Settings, false, false, false},
      {Overlay::Sanitize, false, false, false}, {Overlay::Notices, false, false, false},
      {Overlay::None, true, false, false},      {Overlay::None, false, true, false},
  };
  for (const Case& c : cases) {
    ShellHarness s;
    s.app.form.overlay = c.overlay;
    s.app.form.palette_open = c.palette;
    s.app.form.startup_visible = c.startup;
    // One pass before the key puts the overlay, palette or startup screen on the window, as it
    // would be when a user presses it.
    s.frame();
    s.kit.input().key(zintu::Key::E, kCtrl);
    const UiActions pushed = s.frame();
    EXPECT_EQ(count_of(pushed, actions::SwitchWorkspace::kTag), c.acts ? 1u : 0u) << static_cast<int>(c.overlay);
    // Workbench is where a new harness starts, so a blocked key must leave it there, and an
    // accepted one has already been applied when frame() returns.
    EXPECT_EQ(s.app.workspace, c.acts ? Workspace::Deliver : Workspace::Workbench);
  }
}

// [SECTION] Workspace and drop overlay

TEST_F(Shell, TheWorkspaceFillsTheRoomBetweenTheToolbarAndTheStatusBar) {
  for (const Workspace workspace : {Workspace::Workbench, Workspace::Deliver}) {
    ShellHarness s;
    s.app.workspace = workspace;
    s.frame();
    const zintu::Rect toolbar = rect_of(s, "pcap-tindral-toolbar");
    const zintu::Rect bar = rect_of(s, "pcap-tindral-statusbar");
    const zintu::Rect room = rect_of(s, "pcap-tindral-workspace");
    // The room is compared exactly, so there is no gap or overlap with either bar. With the status
    // bar 29 px high and ending at 860, the room's bottom is 831.
    EXPECT_EQ(room, (zintu::Rect{{0.0f, toolbar.max.y}, {1360.0f, bar.min.y}}));
    EXPECT_FLOAT_EQ(toolbar.height(), 42.0f);
    EXPECT_FLOAT_EQ(bar.height(), 29.0f);
    EXPECT_FLOAT_EQ(bar.max.y, 860.0f);
  }
}

TEST_F(Shell, TheDropOverlayCoversTheWorkspaceUnlessAModalWindowOrThePaletteIsUp) {
  struct Case {
    Workspace workspace;
    Overlay overlay;
    bool palette;
    bool startup;
    bool shown;
  };
  // The startup screen alone does not hold the overlay back, as the third row shows, but a modal
  // window over it does, as in the fifth.
  const Case cases[] = {
      {Workspace::Workbench, Overlay::None, false, false, true},
      {Workspace::Deliver, Overlay::None, false, false, true},
      {Workspace::Workbench, Overlay::None, false, true, true},
      {Workspace::Workbench, Overlay::Settings, false, false, false},
      {Workspace::Workbench, Overlay::About, false, true, false},
      {Workspace::Deliver, Overlay::None, true, false, false},
  };
  for (const Case& c : cases) {
    ShellHarness s;
    s.app.workspace = c.workspace;
    s.app.form.overlay = c.overlay;
    s.app.form.palette_open = c.palette;
    s.app.form.startup_visible = c.startup;
    // The overlay's text is expected to name only the last part of this path, without its folders.
    s.kit.ctx().shell.hovered_file = "/home/user/captures/trace-42.pcapng";
    s.frame();
    const zintu::Rect room = rect_of(s, "pcap-tindral-workspace");
    const zintu::Theme theme = zintu::theme_for_context(s.kit.ctx());
    const zintu::Color backdrop = zintu::drop_overlay_colors(theme.dark, theme.accent).backdrop;
    const auto rects = s.kit.shapes_of<zintu::RectShape>();
    // Rect, fill and radius must all belong to one shape, since another rectangle may fill the
    // same room or share the colour.
    const bool covered = std::any_of(rects.begin(), rects.end(), [&](const zintu::RectShape& r) {
      return r.rect == room && r.fill == backdrop && r.corner_radius == zintu::CornerRadius::same(10);
    });
    const auto texts = s.kit.shapes_of<zintu::TextShape>();
    const bool named = std::any_of(texts.begin(), texts.end(), [](const zintu::TextShape& t) {
      return t.layout->text == "Drop trace-42.pcapng to open locally in PCAP Tindral";
    });
    EXPECT_EQ(covered, c.shown) << static_cast<int>(c.workspace) << " " << static_cast<int>(c.overlay);
    EXPECT_EQ(named, c.shown);
  }
  // Without a dragged file there is no overlay.
  ShellHarness s;
  s.app.form.startup_visible = false;
  s.frame();
  // Asks for the layer itself and not for its shapes, so even an overlay that painted nothing
  // would be caught.
  EXPECT_FALSE(zintu::layer_last_rect(s.kit.ctx(), zintu::hash_id_str("pcap-tindral-drop-overlay")).has_value());
}

// A file dragged over the startup screen, which has been up for a frame: the hint lies above the screen's scrim
// and dialog, the top layer of the window.
TEST(ShellStartup, TheDropHintOverTheStartupScreenIsTheTopLayer) {
  ShellHarness s;
  // This test builds the harness directly because the Shell fixture hides the startup screen, and
  // the order of the layers matters only while that screen is up.
  ASSERT_TRUE(s.app.form.startup_visible);
  s.frame();
  s.kit.ctx().shell.hovered_file = "/home/user/captures/trace-42.pcapng";
  s.frame();
  s.frame();
  const std::vector<zintu::WidgetId> stack = zintu::layer_stack(s.kit.ctx());
  // At least the scrim, the dialog and the hint must be there; otherwise the hint could be last
  // merely because the startup screen had no layers.
  ASSERT_GE(stack.size(), 3u);
  EXPECT_EQ(stack.back(), zintu::hash_id_str("pcap-tindral-drop-overlay"));
}

TEST_F(Shell, TheWindowEdgesAreTheLastPieceOfThePass) {
  h.frame();
  EXPECT_EQ(h.kit.ctx().chrome.resize_zones.size(), 8u);
  h.kit.set_window(true, false);
  h.frame();
  // The zones are gone after a single pass in the new window state, so the list has to be rebuilt
  // or cleared in each pass and not carried over from the one before.
  EXPECT_TRUE(h.kit.ctx().chrome.resize_zones.empty());
}

}  // namespace

}  // namespace shell_test
