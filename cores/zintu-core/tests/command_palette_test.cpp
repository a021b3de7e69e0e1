// The command palette widget in HeadlessKit: choosing by Enter and by pointer, keys kept from later widgets,
// closing and reopening, the highlight's start and steps, disabled and missing matches, group headers, hover,
// and the scrim.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "components/command_palette/widget.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/keys.hpp"
#include "primitives/layers.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace command_palette_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

const WidgetId kPalette = hash_id_str("test-palette");

PaletteCommand command(std::string title, std::string group, bool enabled = true) {
  PaletteCommand c;
  c.title = std::move(title);
  c.group = std::move(group);
  c.enabled = enabled;
  return c;
}

// Draws one palette over six commands, of which only index 1 is disabled; the expected numbers in
// the tests depend on this order. The options hold a pointer to the fixture's own query, so a
// copied fixture would still edit the query of the original.
struct PaletteFixture {
  HeadlessKit kit;
  std::vector<PaletteCommand> commands{
      command("Open Capture", "File"),        command("Save Recipe", "File", false),
      command("Export Verified PCAP", "File"), command("Find in Packets", "Navigate"),
      command("Replay & Export", "Navigate"), command("Toggle Packet Inspector", "View"),
  };
  std::string query;
  PaletteOptions options;
  bool open = true;
  std::vector<std::optional<std::size_t>> results;  // one per frame
  std::optional<Key> later_key;
  bool later_saw_key = false;

  PaletteFixture() {
    options.id = kPalette;
    options.query = &query;
    options.placeholder = "Type a command";
    options.empty_text = "No matching commands";
    options.navigate_label = "Navigate";
    options.run_label = "Run";
  }

  void frame() {
    kit.frame([&](Ui& ui) {
      results.push_back(command_palette_show(ui, options, open, commands));
      // Has to run after the palette call; asked first, it would take the key away from the
      // palette itself.
      if (later_key) later_saw_key = consume_key_with(*ui.ctx, *later_key, Modifiers{});
    });
  }
  // The probe is armed for this one frame only, but later_saw_key keeps its answer until the next
  // call, so tests can read it afterwards.
  void key(Key k) {
    later_key = k;
    kit.input().key(k);
    frame();
    later_key.reset();
  }
  void type(std::string_view text) {
    kit.input().text(text);
    frame();
  }
  // The stored value is a position in the ranked matches, not a command index. The two agree while
  // the query is empty, as all six commands are then listed in order. A missing entry also reads
  // as 0.
  std::uint64_t active() { return kit.ctx().memory.read_or<std::uint64_t>(salted_id(kPalette, "active-match"), 0); }
  // Built from the command's index, so a row keeps its id wherever the ranking puts it.
  WidgetId row_id(std::size_t command_index) const {
    return derive_child_id(id_of_parent_and_text(kPalette, "cmd-row"), command_index);
  }
  // The row must have been laid out in an earlier frame, since the allocation is dereferenced
  // without a check.
  Vec2 row_centre(std::size_t command_index) const { return kit.allocation(row_id(command_index))->center(); }
  bool painted_text(std::string_view text) const {
    for (const TextShape& s : kit.shapes_of<TextShape>())
      if (s.layout && s.layout->text == text) return true;
    return false;
  }
  // Recognises the highlight by its marker, an accent-coloured rectangle at most 3 wide; wider
  // accent fills are not counted.
  std::size_t active_indicators() const {
    const Color accent = theme_for_context(const_cast<HeadlessKit&>(kit).ctx()).accent;
    std::size_t n = 0;
    for (const RectShape& s : kit.shapes_of<RectShape>()) n += s.fill == accent && s.rect.width() <= 3.0f ? 1 : 0;
    return n;
  }
};

TEST(CommandPalette, AChoiceComesBackOnceInItsFrameByEnterOrPointerAlike) {
  struct Case {
    const char* name;
    int downs;  // Down presses before Enter; -1: a click on the row of `expected`
    std::size_t expected;
  };
  const Case cases[] = {{"enter", 0, 0}, {"down skips the disabled row", 1, 2}, {"click", -1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaletteFixture f;
    f.frame();
    f.frame();
    if (c.downs >= 0) {
      for (int i = 0; i < c.downs; ++i) f.key(Key::ArrowDown);
      f.key(Key::Enter);
      EXPECT_FALSE(f.later_saw_key);
    } else {
      // The click draws its own frames, so the callback records each result as frame() does;
      // otherwise the choice would be missing from the count below.
      f.kit.click(f.row_centre(c.expected), [&](Ui& ui) {
        f.results.push_back(command_palette_show(ui, f.options, f.open, f.commands));
      });
    }
    // Counts over all frames, so a choice reported twice fails just as one that never arrives.
    std::size_t chosen = 0;
    for (const auto& r : f.results) chosen += r ? 1 : 0;
    EXPECT_EQ(chosen, 1u);
    EXPECT_EQ(f.results.back(), c.expected);
    EXPECT_FALSE(f.open);
    f.frame();
    EXPECT_EQ(f.results.back(), std::nullopt);
  }
}

TEST(CommandPalette, EscapeClosesUnseenByLaterWidgetsAndTheNextOpeningCountsAsJustOpened) {
  PaletteFixture f;
  f.frame();
  EXPECT_EQ(f.kit.focused(), palette_query_id(kPalette));
  f.key(Key::ArrowDown);
  EXPECT_FALSE(f.later_saw_key);
  EXPECT_EQ(f.active(), 2u);
  f.key(Key::Escape);
  EXPECT_FALSE(f.later_saw_key);
  EXPECT_FALSE(f.open);
  EXPECT_NE(f.kit.focused(), palette_query_id(kPalette));
  // Closing has to drop this entry, or the next opening would not count as a fresh one and could
  // keep the old highlight at 2.
  EXPECT_FALSE(f.kit.ctx().memory.read<LastShownPass>(salted_id(kPalette, "last-shown-frame")));

  f.frame();  // closed: nothing drawn, nothing consumed
  f.key(Key::Escape);
  EXPECT_TRUE(f.later_saw_key);

  f.open = true;
  f.frame();
  EXPECT_EQ(f.active(), 0u);
  EXPECT_EQ(f.kit.focused(), palette_query_id(kPalette));
}

// Each key gets its own frame. Up from 0 wraps to 5, Down from 5 wraps to 0, and two Downs go 0 →
// 2 → 3 because the disabled command 1 is stepped over.
TEST(CommandPalette, StepKeysMoveOverEnabledMatchesWrappingAndJumping) {
  struct Case {
    std::vector<Key> keys;
    std::uint64_t active;
  };
  const Case cases[] = {
      {{Key::ArrowUp}, 5}, {{Key::End, Key::ArrowDown}, 0}, {{Key::End}, 5}, {{Key::End, Key::Home}, 0},
      {{Key::ArrowDown, Key::ArrowDown}, 3},
  };
  for (const Case& c : cases) {
    PaletteFixture f;
    f.frame();
    for (const Key k : c.keys) f.key(k);
    EXPECT_EQ(f.active(), c.active);
  }
}

TEST(CommandPalette, TheHighlightStartsFromAnEnabledInitialCommandElseTheFirstEnabledMatch) {
  struct Case {
    std::optional<std::size_t> initial;
    std::string query;
    std::uint64_t active;
  };
  // Command 1 is disabled and 99 does not exist, so both fall back to 0. With "export" typed, the
  // initial command is not used, and the expected 0 means the top match, not command 0, "Open
  // Capture".
  const Case cases[] = {{4, "", 4}, {1, "", 0}, {99, "", 0}, {4, "export", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.initial.value_or(0) << " '" << c.query << "'");
    PaletteFixture f;
    f.options.initial_active = c.initial;
    f.query = c.query;
    f.frame();
    EXPECT_EQ(f.active(), c.active);
  }

  // A stored position past the ranked list falls back to the first enabled match; typing starts afresh.
  PaletteFixture f;
  f.frame();
  f.kit.ctx().memory.write<std::uint64_t>(salted_id(kPalette, "active-match"), 40);
  f.frame();
  EXPECT_EQ(f.active(), 0u);
  f.key(Key::ArrowDown);
  f.key(Key::ArrowDown);
  EXPECT_EQ(f.active(), 3u);
  // The highlight stands at 3 before the letter arrives, so the 0 below can only come from the
  // reset on typing.
  f.type("p");
  EXPECT_EQ(f.query, "p");
  EXPECT_EQ(f.active(), 0u);
}

// "save recipe" matches just the disabled command, which still counts as "1 command" and keeps the
// empty text away; "zzzz" matches nothing. In both cases Enter is consumed although it chooses
// nothing, so it cannot trigger a widget behind the palette.
TEST(CommandPalette, OnlyDisabledOrNoMatchesHighlightNothingAndEnterLeavesItOpen) {
  for (const char* q : {"save recipe", "zzzz"}) {
    SCOPED_TRACE(q);
    PaletteFixture f;
    f.query = q;
    f.frame();
    f.frame();
    EXPECT_EQ(f.active_indicators(), 0u);
    f.key(Key::Enter);
    EXPECT_FALSE(f.later_saw_key);
    EXPECT_TRUE(f.open);
    EXPECT_EQ(f.results.back(), std::nullopt);
    EXPECT_EQ(f.painted_text("No matching commands"), std::string(q) == "zzzz");
    EXPECT_TRUE(f.painted_text(std::string(q) == "zzzz" ? "0 commands" : "1 command"));
  }
  PaletteFixture empty;
  empty.commands.clear();
  empty.frame();
  empty.key(Key::Enter);
  EXPECT_TRUE(empty.open);
  EXPECT_TRUE(empty.painted_text("No matching commands"));
}

TEST(CommandPalette, GroupHeadersShowWhileTheQueryIsEmpty) {
  PaletteFixture f;
  f.frame();
  f.frame();
  // Headers are painted in capitals, so "File" is looked up as "FILE".
  for (const char* h : {"FILE", "NAVIGATE", "VIEW"}) EXPECT_TRUE(f.painted_text(h)) << h;
  EXPECT_EQ(f.active_indicators(), 1u);
  f.type("o");
  f.frame();
  EXPECT_FALSE(f.painted_text("FILE"));
}

TEST(CommandPalette, OnlyAPointerThatMovesOverARowMovesTheHighlight) {
  PaletteFixture f;
  f.frame();
  f.frame();
  const Vec2 over = f.row_centre(4);
  f.kit.input().pointer_move({over.x, over.y - 200.0f});  // the toolkit counts motion from a known position
  f.frame();
  f.kit.input().pointer_move(over);
  f.frame();
  f.frame();
  EXPECT_EQ(f.active(), 4u);
  // If resting over a row were enough, the pointer would pull the highlight back to 4 in the
  // frames that follow, and the arrow keys would be useless under it.
  f.key(Key::ArrowUp);  // the pointer stays still over row 4
  f.frame();
  f.frame();
  EXPECT_EQ(f.active(), 3u);
  // One unit of motion within the same row is enough to take the highlight back.
  f.kit.input().pointer_move({over.x + 1.0f, over.y});
  f.frame();
  EXPECT_EQ(f.active(), 4u);
}

TEST(CommandPalette, AClickOnTheScrimClosesButAPressDraggedOffThePaletteDoesNot) {
  PaletteFixture f;
  f.frame();
  f.frame();
  // The press starts on a row and ends over the scrim. Only a click that both starts and ends
  // outside closes the palette, as the second half shows.
  const Vec2 inside = f.row_centre(0);
  f.kit.input().pointer_move(inside);
  f.frame();
  f.kit.input().press();
  f.frame();
  f.kit.input().pointer_move({20, 800});
  f.frame();
  f.kit.input().release();
  f.frame();
  EXPECT_TRUE(f.open);

  f.kit.click({20, 800}, [&](Ui& ui) { f.results.push_back(command_palette_show(ui, f.options, f.open, f.commands)); });
  EXPECT_FALSE(f.open);
  // Covers the dragged press as well: neither gesture may report the row it started on as chosen.
  for (const auto& r : f.results) EXPECT_EQ(r, std::nullopt);
}

TEST(CommandPalette, AHugeQueryAgainstAThousandCommandsShowsTheEmptyListAndChoosesNothing) {
  PaletteFixture f;
  f.commands.clear();
  for (int i = 0; i < 1000; ++i) {
    PaletteCommand c = command("Export capture number " + std::to_string(i), "File");
    c.detail = "Writes the effective capture";
    f.commands.push_back(std::move(c));
  }
  // The query is far longer than any title or detail, so nothing can match, while all thousand
  // commands still have to be ranked against it.
  f.query = std::string(10 * 1024, 'e');
  f.frame();
  f.key(Key::Enter);
  EXPECT_TRUE(f.open);
  EXPECT_EQ(f.results.back(), std::nullopt);
  EXPECT_TRUE(f.painted_text("0 commands"));
}

}  // namespace

}  // namespace command_palette_test
