// The kit's focus chain as scripted frame sequences: Tab and Shift+Tab, the pending directional move and its
// cancellation, keyboard activation, the text edit wrapper, and the focus queries.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/keys.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace focus_test {

namespace {

using namespace zintu;
using zintutest::kShift;
using zintutest::HeadlessKit;

const WidgetId kA = hash_id_str("a");
const WidgetId kB = hash_id_str("b");
const WidgetId kC = hash_id_str("c");

// Three focusable, clickable widgets stacked top to bottom; records what each reported.
struct ThreeWidgets {
  HeadlessKit kit;
  std::vector<Response> last;

  void frame(FnRef<void(Ui&)> extra = [](Ui&) {}) {
    last.clear();
    kit.frame([&](Ui& ui) {
      last.clear();
      for (WidgetId id : {kA, kB, kC}) last.push_back(allocate_with_id(ui, id, {120, 30}, Sense::click_and_focus()));
      extra(ui);
    });
  }
};

TEST(FocusChain, TabWalksInDrawingOrderAndShiftTabWalksBack) {
  ThreeWidgets w;
  w.frame();
  std::vector<WidgetId> seen;
  for (int i = 0; i < 4; ++i) {
    w.kit.input().key(Key::Tab);
    w.frame();
    seen.push_back(*w.kit.focused());
  }
  EXPECT_EQ(seen, (std::vector<WidgetId>{kA, kB, kC, kA}));
  w.kit.input().key(Key::Tab, kShift);
  w.frame();
  EXPECT_EQ(w.kit.focused(), kC);
  w.frame();
  EXPECT_TRUE(w.last[2].has_focus && w.last[2].gained_focus);  // the first frame it is drawn with the focus
  w.frame();
  EXPECT_TRUE(w.last[2].has_focus);
  EXPECT_FALSE(w.last[2].gained_focus);
}

TEST(FocusChain, UnconsumedArrowMovesToTheWidgetBelowAtFrameEnd) {
  ThreeWidgets w;
  w.frame();
  focus_request(w.kit.ctx(), kA);
  w.kit.input().key(Key::ArrowDown);
  w.frame();
  EXPECT_EQ(w.kit.focused(), kB);
  w.kit.input().key(Key::ArrowUp);
  w.frame();
  EXPECT_EQ(w.kit.focused(), kA);
  w.kit.input().key(Key::ArrowUp);  // nothing above: the focus stays
  w.frame();
  EXPECT_EQ(w.kit.focused(), kA);
}

TEST(FocusChain, FocusRequestInTheSameFrameCancelsTheMoveAndTabFocusAtDoesNot) {
  ThreeWidgets w;
  w.frame();
  focus_request(w.kit.ctx(), kA);
  w.kit.input().key(Key::ArrowDown);
  w.frame([&](Ui& ui) { focus_request(*ui.ctx, kC); });
  EXPECT_EQ(w.kit.focused(), kC);

  const WidgetId tabs[] = {kA, kB, kC};
  w.kit.input().key(Key::ArrowDown);
  w.frame([&](Ui& ui) { tab_focus_at(*ui.ctx, tabs, 0); });
  EXPECT_EQ(w.kit.focused(), kB);  // focus went to a, then the pending move took it down to b
}

TEST(FocusChain, ConsumedArrowDoesNotMove) {
  ThreeWidgets w;
  w.frame();
  focus_request(w.kit.ctx(), kA);
  w.kit.input().key(Key::ArrowDown);
  w.frame([&](Ui& ui) { consume_key(*ui.ctx, Key::ArrowDown); });
  EXPECT_EQ(w.kit.focused(), kA);
}

TEST(FocusChain, SpaceOrEnterOnTheFocusedWidgetIsItsClick) {
  ThreeWidgets w;
  w.frame();
  focus_request(w.kit.ctx(), kB);
  for (Key key : {Key::Space, Key::Enter}) {
    w.kit.input().key(key);
    w.frame();
    EXPECT_FALSE(w.last[0].clicked);
    EXPECT_TRUE(w.last[1].clicked && w.last[1].activated_by_key);
    EXPECT_FALSE(w.last[2].clicked);
  }
  w.kit.input().key(Key::Space);
  w.frame([&](Ui& ui) { EXPECT_TRUE(key_pressed(*ui.ctx, Key::Space)); });  // the press stays for others
}

TEST(FocusQueries, IsOrWasCoversTheFrameWithoutFocus) {
  ThreeWidgets w;
  w.frame();
  focus_request(w.kit.ctx(), kA);
  w.frame();
  focus_drop(w.kit.ctx());
  EXPECT_TRUE(focus_is_or_was(w.kit.ctx(), kA));
  EXPECT_FALSE(focus_is_or_was(w.kit.ctx(), kB));
  w.frame();
  EXPECT_FALSE(focus_is_or_was(w.kit.ctx(), kA));
  focus_request(w.kit.ctx(), kB);
  EXPECT_FALSE(focus_is_or_was(w.kit.ctx(), kA));
  EXPECT_TRUE(focus_is(w.kit.ctx(), kB));
}

TEST(FocusQueries, PaletteQueryReleasesOnlyItsOwnFocus) {
  HeadlessKit kit;
  const WidgetId palette = hash_id_str("pcap-tindral-palette");
  focus_request(kit.ctx(), kA);
  palette_query_release_focus(kit.ctx(), palette);
  EXPECT_EQ(kit.focused(), kA);
  focus_request(kit.ctx(), salted_id(palette, "query-input"));
  palette_query_release_focus(kit.ctx(), palette);
  EXPECT_FALSE(kit.focused());
}

TEST(FocusQueries, SegmentFocusUsesTheSegmentsId) {
  HeadlessKit kit;
  segment_focus(kit.ctx(), 5, 2);
  EXPECT_EQ(kit.focused(), derive_child_id(salted_id(5, "segments"), id_of_text_and_index("seg", 2)));
}

TEST(TextEditWrapper, TabOntoItLetsTypedTextLandInIt) {
  HeadlessKit kit;
  const WidgetId field = hash_id_str("field");
  std::string text;
  Response edit;
  const auto draw = [&](Ui& ui) {
    allocate_with_id(ui, kA, {120, 30}, Sense::click_and_focus());
    edit = text_edit_singleline(ui, field, text, {.hint = "Search"});
  };
  kit.frame(draw);
  focus_request(kit.ctx(), kA);
  kit.input().key(Key::Tab);
  kit.frame(draw);
  EXPECT_EQ(kit.focused(), field);
  // The frame that starts the edit holds typed text back for one frame (ImGui drops it otherwise).
  kit.input().text("ab");
  kit.frame(draw);
  EXPECT_TRUE(edit.has_focus && edit.gained_focus);
  EXPECT_TRUE(kit.repaint_requested());
  kit.frame(draw);
  EXPECT_TRUE(edit.changed);
  EXPECT_EQ(text, "ab");
  // While it edits, arrows belong to the text: no directional move.
  kit.input().key(Key::ArrowUp).text("c");
  kit.frame(draw);
  EXPECT_EQ(kit.focused(), field);
  EXPECT_EQ(text, "abc");
  // Tab leaves it, and typing no longer reaches it.
  kit.input().key(Key::Tab);
  kit.frame(draw);
  EXPECT_EQ(kit.focused(), kA);
  kit.input().text("z");
  kit.frame(draw);
  EXPECT_EQ(text, "abc");
}

// Shortcuts ask before any widget of the pass is drawn, so the answer must outlive the pass that drew the edit.
TEST(TextEditWrapper, WantsKeyboardFromActivationUntilTheEditEnds) {
  HeadlessKit kit;
  const WidgetId field = hash_id_str("field");
  std::string text;
  bool before_widgets = true;
  const auto draw = [&](Ui& ui) {
    before_widgets = text_edit_wants_keyboard(*ui.ctx);
    text_edit_singleline(ui, field, text, {});
  };
  kit.frame(draw);
  EXPECT_FALSE(before_widgets);
  EXPECT_FALSE(text_edit_wants_keyboard(kit.ctx()));
  focus_request(kit.ctx(), field);
  kit.frame(draw);
  EXPECT_TRUE(text_edit_wants_keyboard(kit.ctx()));
  kit.frame(draw);
  EXPECT_TRUE(before_widgets);
  kit.input().key(Key::Escape);
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_FALSE(before_widgets);
  EXPECT_FALSE(text_edit_wants_keyboard(kit.ctx()));
}

TEST(TextEditWrapper, AClickIntoItTakesTheKitFocus) {
  HeadlessKit kit;
  const WidgetId field = hash_id_str("field");
  std::string text = "x";
  Response edit;
  const auto draw = [&](Ui& ui) { edit = text_edit_singleline(ui, field, text, {}); };
  kit.click({20, 8}, draw);
  EXPECT_EQ(kit.focused(), field);
  // Escape ends ImGui's edit, and the kit focus goes with it.
  kit.input().key(Key::Escape);
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_FALSE(kit.focused());
}

}  // namespace

}  // namespace focus_test
