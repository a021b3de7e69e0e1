// The command palette's rows through the kit's palette: what each chosen row does, the footer's count, the
// key hints, and the query, kept when the palette closes without a choice and emptied after one.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_action.hpp"
#include "components/command_palette/matching.hpp"
#include "primitives/ids.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "support/shell_harness.hpp"
#include "ui/shell/palette_commands.hpp"

namespace palette_commands_test {

namespace {

namespace actions = tindral::actions;
using tindral::Overlay;
using tindral::UiActions;
using tindral::Workspace;
using tindraltest::ShellHarness;

// The same shell serves both ways of driving the palette: panel() takes it for plain frames and
// click() takes its address, so every frame in this file draws the palette alone.
const tindral::RenderShell kPalette{[](zintu::Ui& ui, const tindral::FrameView& frame, tindral::EditorForm& form,
                                       UiActions& pushed) {
  tindral::render_command_palette(ui, frame, form, pushed);
}};

// Row lookups hang on this string: it has to hash to the id the palette gives itself, or
// allocation() finds no row.
const zintu::WidgetId kPaletteId = zintu::hash_id_str("pcap-tindral-palette");

// Derived in two steps, palette and "cmd-row" first, then the index. The index is the command's
// place in palette_commands(), not its place among the matches, so filtering does not change a
// row's id.
zintu::WidgetId palette_row_id(std::size_t index) {
  return zintu::derive_child_id(zintu::id_of_parent_and_text(kPaletteId, "cmd-row"), index);
}

// Compares the whole text of a shape, so "16 commands" must be painted as one piece. Shapes
// without a layout are passed over.
bool palette_painted(const ShellHarness& h, std::string_view text) {
  for (const zintu::TextShape& s : h.kit.shapes_of<zintu::TextShape>())
    if (s.layout && s.layout->text == text) return true;
  return false;
}

// A harness with the palette open and a few values the rows copy.
struct PaletteFixture {
  ShellHarness h;
  UiActions pushed;  // everything the palette pushed since the fixture was made

  PaletteFixture() {
    h.app.capture_interface = "eth1";
    h.app.settings.anonymize_prefix = "10.1.0.0/16";
    h.app.settings.auto_repair_checksums = false;
    h.app.settings.verify_after_export = false;
    h.draft.startup_visible = false;
    h.draft.palette_open = true;
    h.draft.capture_filter = "udp port 53";
    h.draft.write_manifest = true;
    h.draft.anonymize_prefix_draft = "typed";
    h.draft.settings_error = "an earlier message";
    // What these opening frames push is kept as well, so a later check for exactly one action also
    // proves that opening the palette pushed nothing.
    frame();
    frame();
  }
  void frame() {
    for (const tindral::UiAction& a : h.panel(kPalette)) pushed.push_back(a);
  }
  void type(std::string_view text) {
    h.kit.input().text(text);
    frame();
  }
  void key(zintu::Key k) {
    h.kit.input().key(k);
    frame();
  }
  void click(zintu::Vec2 at) {
    for (const tindral::UiAction& a : h.click(at, &kPalette)) pushed.push_back(a);
  }
};

// Null for no action, for two or more, and for one of another kind. The pointer looks into
// `pushed`, so it holds only until that vector changes.
template <class Kind>
const Kind* single(const UiActions& pushed) {
  return pushed.size() == 1 ? std::get_if<Kind>(&pushed.front()) : nullptr;
}

bool switches_to(const UiActions& pushed, Workspace workspace) {
  const auto* a = single<actions::SwitchWorkspace>(pushed);
  return a != nullptr && a->workspace == workspace;
}

}  // namespace

TEST(PaletteCommands, EveryRowDoesItsOwnThingAndEmptiesTheQuery) {
  using Check = std::function<void(const UiActions&, const tindral::EditorForm&)>;
  struct Case {
    std::size_t index;
    Check check;
  };
  const auto find_bar = [](const UiActions& p, const tindral::EditorForm& f) {
    EXPECT_TRUE(f.find_requested);
    EXPECT_FALSE(f.replace_row_open);
    EXPECT_EQ(f.find_mode, 0);
    EXPECT_TRUE(switches_to(p, Workspace::Workbench));
  };
  // For rows where only the kind of action matters. A failed ASSERT_EQ leaves the lambda at once,
  // so front() is never called on an empty list.
  const auto just = [](std::uint8_t tag) {
    return [tag](const UiActions& p, const tindral::EditorForm&) {
      ASSERT_EQ(p.size(), 1u);
      EXPECT_EQ(tindral::ui_action_tag(p.front()), tag);
    };
  };
  const auto to = [](Workspace w) {
    return [w](const UiActions& p, const tindral::EditorForm&) { EXPECT_TRUE(switches_to(p, w)); };
  };
  const Case cases[] = {
      {0,
       [](const UiActions& p, const tindral::EditorForm&) {
         const auto* a = single<actions::StartLiveCapture>(p);
         ASSERT_NE(a, nullptr);
         // The two fields come from different places: the interface from the app state, the filter
         // from the editor draft.
         EXPECT_EQ(a->interface, "eth1");
         EXPECT_EQ(a->capture_filter, "udp port 53");
       }},
      {1, just(actions::OpenCaptureDialog::kTag)},
      {2, find_bar},
      {3,
       [](const UiActions& p, const tindral::EditorForm& f) {
         EXPECT_TRUE(f.find_requested);
         EXPECT_TRUE(f.replace_row_open);
         EXPECT_EQ(f.find_mode, 1) << "the filter mode becomes text";
         EXPECT_TRUE(switches_to(p, Workspace::Workbench));
       }},
      {4, just(actions::ResetRules::kTag)},
      {5, to(Workspace::Deliver)},
      {6,
       [](const UiActions& p, const tindral::EditorForm&) {
         const auto* a = single<actions::ExportPcap>(p);
         ASSERT_NE(a, nullptr);
         EXPECT_TRUE(a->write_manifest);
       }},
      {7,
       [](const UiActions& p, const tindral::EditorForm&) {
         const auto* a = single<actions::ExportPcapng>(p);
         ASSERT_NE(a, nullptr);
         EXPECT_TRUE(a->write_manifest);
       }},
      {8, to(Workspace::Workbench)},
      {9,
       [](const UiActions& p, const tindral::EditorForm& f) {
         // This row opens its window by setting the draft's overlay directly, so no action is
         // expected.
         EXPECT_TRUE(p.empty());
         EXPECT_EQ(f.overlay, Overlay::Sanitize);
       }},
      {10, to(Workspace::Deliver)},
      {11, just(actions::OpenSampleIncident::kTag)},
      {12,
       [](const UiActions& p, const tindral::EditorForm& f) {
         EXPECT_TRUE(p.empty());
         EXPECT_EQ(f.overlay, Overlay::Settings);
         // The fixture left "typed" here; choosing the row overwrites it with the prefix from the
         // settings.
         EXPECT_EQ(f.anonymize_prefix_draft, "10.1.0.0/16");
         EXPECT_FALSE(f.auto_repair_draft);
         EXPECT_FALSE(f.verify_draft);
         EXPECT_EQ(f.settings_error, "an earlier message") << "only the menu clears the message";
       }},
      {13, just(actions::CopyAiBrief::kTag)},
      {14, just(actions::SaveAiBriefDialog::kTag)},
      {15, just(actions::ExportPdfDialog::kTag)},
  };
  // A command added to or removed from the palette stops the test here until the table agrees. The
  // loop below indexes palette_commands() by these numbers, so it must not run on a mismatch.
  ASSERT_EQ(tindral::palette_commands().size(), std::size(cases));
  for (const Case& c : cases) {
    const std::string& title = tindral::palette_commands()[c.index].title;
    SCOPED_TRACE(title);
    // A new fixture for each row, since `pushed` is never emptied and a choice closes the palette.
    PaletteFixture f;
    f.type(title);
    // Read after the frame that type() ran, so the rectangle is the row's place in the filtered
    // list, where the click has to land.
    const std::optional<zintu::Rect> row = f.h.kit.allocation(palette_row_id(c.index));
    ASSERT_TRUE(row) << "the typed title shows its row";
    f.click(row->center());
    EXPECT_FALSE(f.h.draft.palette_open);
    EXPECT_TRUE(f.h.draft.palette_query.empty());
    c.check(f.pushed, f.h.draft);
  }
}

TEST(PaletteCommands, TypingReplayAndEnterOnlySwitchesToTheDeliverPage) {
  PaletteFixture f;
  f.type("Replay Packets");
  f.key(zintu::Key::Enter);
  // Exactly one action may have been pushed, so a replay started alongside the switch would fail
  // this too.
  EXPECT_TRUE(switches_to(f.pushed, Workspace::Deliver));
  EXPECT_FALSE(f.h.draft.palette_open);
  EXPECT_TRUE(f.h.draft.palette_query.empty());
}

TEST(PaletteCommands, TheEmptyQueryCountsSixteenCommandsAndNoExportRowShowsCtrlE) {
  PaletteFixture f;
  EXPECT_TRUE(palette_painted(f.h, "16 commands"));
  EXPECT_TRUE(palette_painted(f.h, "Ctrl+O"));
  EXPECT_FALSE(palette_painted(f.h, "Ctrl+E")) << "Ctrl+E goes to Replay & Export; it exports nothing";
  // Index 6 is the row that pushes ExportPcap in the table of the first test.
  EXPECT_FALSE(tindral::palette_commands()[6].shortcut);
  f.type("zzzzqqq");
  EXPECT_TRUE(palette_painted(f.h, "No matching commands"));
}

TEST(PaletteCommands, ALongQueryInAnyScriptRanksEveryFrameAndChoosesNothing) {
  PaletteFixture f;
  // Whole fragments of 47 UTF-8 bytes are appended, so no character is cut: 349 of them give 16403
  // bytes, the first length past 16384. Each ends in a right-to-left override.
  std::string query;
  while (query.size() < 16 * 1024) query += "Заменить 替换 リプレイ replay \u202e";
  f.type(query);
  // A second frame with no new input, so the unchanged long query is handled again.
  f.frame();
  EXPECT_TRUE(f.h.draft.palette_open);
  EXPECT_EQ(f.h.draft.palette_query, query);
  EXPECT_TRUE(palette_painted(f.h, "No matching commands"));
  EXPECT_TRUE(palette_painted(f.h, "0 commands"));
  EXPECT_TRUE(f.pushed.empty());
}

TEST(PaletteCommands, ClosingWithoutAChoiceKeepsTheQueryAsItStands) {
  struct Case {
    const char* name;
    const char* preset;  // in the draft before the palette opens
    const char* typed;
    bool escape;  // else a click on the scrim
  };
  const Case cases[] = {{"a query from the draft, Escape", "cap", "", true},
                        {"a typed query, Escape", "", "rep", true},
                        {"a typed query, the scrim", "", "exp", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellHarness h;
    // PaletteFixture is not used because it opens the palette in its constructor, and the preset
    // query has to be in the draft before that.
    h.draft.startup_visible = false;
    h.draft.palette_query = c.preset;
    h.draft.palette_open = true;
    UiActions pushed;
    const auto frame = [&] {
      for (const tindral::UiAction& a : h.panel(kPalette)) pushed.push_back(a);
    };
    frame();
    frame();
    if (*c.typed != '\0') {
      h.kit.input().text(c.typed);
      frame();
    }
    // Typed text goes after the preset: "cap" with nothing typed stays "cap", and an empty preset
    // with "rep" gives "rep".
    const std::string expected = std::string(c.preset) + c.typed;
    EXPECT_EQ(h.draft.palette_query, expected);
    if (c.escape) {
      h.kit.input().key(zintu::Key::Escape);
      frame();
    } else {
      // The point must lie outside the palette's panel, so that the click reaches the scrim and
      // not a row.
      for (const tindral::UiAction& a : h.click({10.0f, 850.0f}, &kPalette)) pushed.push_back(a);
    }
    EXPECT_FALSE(h.draft.palette_open);
    EXPECT_EQ(h.draft.palette_query, expected);
    EXPECT_TRUE(pushed.empty());
    // Reopened through the flag alone, leaving the query untouched, so what the draft holds
    // afterwards is what survived the close.
    h.draft.palette_open = true;
    frame();
    frame();
    EXPECT_EQ(h.draft.palette_query, expected) << "the next opening starts from it";
  }
}

}  // namespace palette_commands_test
