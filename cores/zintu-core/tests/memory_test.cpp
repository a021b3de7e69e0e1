// Widget ids and the per-widget memory: pinned hash values, typed entries, the menu-state validation, the
// palette's pass test, and the persisted snapshot with the restart rule.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/transition.hpp"
#include "primitives/context.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/persisted.hpp"
#include "primitives/theme.hpp"
#include "support/headless_kit.hpp"

namespace memory_test {

namespace {

using namespace zintu;

// Checks how widget ids are derived and how the per-widget memory stores, validates and saves
// entries under them. Ids are 64-bit hashes, and the type is part of an entry's key. Menu and
// palette records carry the pass in which they were last seen, and are judged by its distance from
// the current pass. Saving writes the persisted entries as a JSON object keyed by id in the
// 16-digit hexadecimal form this helper produces, and restoring takes a text as a whole or not at
// all.
std::string fmt_id(WidgetId id) { return fmt::format("{:016x}", id); }

TEST(WidgetIds, AreFixedAcrossRunsAndBuilds) {
  // Pinned: the window shell's state file stores ids, so a changed hash would lose the saved language.
  EXPECT_EQ(hash_id_str("zintu.language.selection"), 0x8a433ceb57d3e115ull);
  // Even the empty text has an id of its own that is not zero.
  EXPECT_EQ(hash_id_str(""), 0x0d7cea42b5057e4cull);
  EXPECT_EQ(id_of_text_and_index("seg", 2), 0xd63639ebde6aed10ull);
  EXPECT_EQ(id_of_parent_and_text(7, "performance"), 0x4067af5214c94817ull);
  EXPECT_EQ(derive_child_id(7, hash_id_str("hover")), 0xefec9f2f775e87f8ull);
}

TEST(WidgetIds, FormsDifferAndZeroNeverAppears) {
  // The index is mixed in even when it is 0, so a text with index 0 does not collide with the
  // plain text.
  EXPECT_NE(hash_id_str("a"), id_of_text_and_index("a", 0));
  EXPECT_NE(id_of_text_and_index("ab", 1), id_of_text_and_index("a", 1));
  // Parent and child are not interchangeable; otherwise two widgets nested in opposite orders
  // would share one id.
  EXPECT_NE(derive_child_id(1, 2), derive_child_id(2, 1));
  EXPECT_EQ(salted_id(9, "hover"), derive_child_id(9, hash_id_str("hover")));
  // Zero is replaced by 1 because the menu state uses 0 for "no open item", so a real widget must
  // never have it.
  EXPECT_EQ(finalise_id(0), 1u);  // the finaliser maps only 0 to 0
  EXPECT_EQ(to_imgui_id(0x0000000100000001ull), 1u);
  // Both halves of the 64-bit id go into the 32-bit one: 1 in the high half and F0 in the low half
  // give F1. With 1 in both halves, as above, the result must still not be 0.
  EXPECT_EQ(to_imgui_id(0x00000001000000F0ull), 0xF1u);
}

TEST(KitMemory, TypesUnderOneIdAreIndependentEntries) {
  KitMemory m;
  m.write<bool>(5, true);
  m.write<float>(5, 2.5f);
  EXPECT_EQ(m.read<bool>(5), true);
  EXPECT_EQ(m.read<float>(5), 2.5f);
  EXPECT_FALSE(m.read<int>(5));
  // Removing names the type as well as the id, so the float under the same id stays.
  m.remove<bool>(5);
  EXPECT_FALSE(m.read<bool>(5));
  EXPECT_EQ(m.read<float>(5), 2.5f);
  // "footer-height" of a modal that never showed a footer reads as 64.
  EXPECT_EQ(m.read_or<float>(salted_id(77, "footer-height"), 64.0f), 64.0f);
  // Taking reads the entry and removes it. The size of 0 that follows also shows that the default
  // returned by read_or was not stored.
  EXPECT_EQ(m.take<float>(5), 2.5f);
  EXPECT_EQ(m.size(), 0u);
}

TEST(KitMemory, UpdateAndModifyWorkInPlace) {
  KitMemory m;
  const WidgetId key = menu_nav_id(3);
  // Modifying an absent record returns false, does not run the function's effect on memory and
  // creates nothing.
  EXPECT_FALSE(m.modify<MenuNavState>(key, [](MenuNavState& s) { s.pass = 9; }));
  EXPECT_FALSE(m.read<MenuNavState>(key));
  // Updating, unlike modifying, first creates a missing record with its defaults and then applies
  // the change.
  m.update<MenuNavState>(key, [](MenuNavState& s) { s.rows.push_back({1, true}); });
  const MenuNavState s = *m.read<MenuNavState>(key);
  EXPECT_EQ(s.pending_focus, 2);  // the defaults of an absent record
  EXPECT_EQ(s.rows, (std::vector<MenuRowEntry>{{1, true}}));
  EXPECT_TRUE(m.modify<MenuNavState>(key, [](MenuNavState& x) { x.pass = 9; }));
  EXPECT_EQ(m.read<MenuNavState>(key)->pass, 9u);
  EXPECT_FALSE(m.is_persisted<MenuNavState>(key));
}

TEST(MenuState, OpenItemIsValidatedAgainstPasses) {
  struct Case {
    const char* name;
    std::uint64_t menu_visible;                // last visible pass of the menu
    std::optional<std::uint64_t> sub_visible;  // of the submenu (none: no record)
    std::uint64_t pass;
    WidgetId expected;
  };
  const WidgetId menu = 100;
  const WidgetId sub = 200;
  const Case cases[] = {
      {"both seen in the last pass", 9, 9, 10, sub},
      {"both seen in this pass", 10, 10, 10, sub},
      {"menu two passes behind", 8, 10, 10, 0},
      {"submenu two passes behind", 10, 8, 10, 0},
      {"submenu without a record", 10, std::nullopt, 10, 0},
  };
  for (const Case& c : cases) {
    KitMemory m;
    m.write(menu_state_id(menu), MenuOpenState{sub, c.menu_visible});
    // Left out when the case has no record, which must count as not visible rather than as just
    // opened.
    if (c.sub_visible) m.write(menu_state_id(sub), MenuOpenState{0, *c.sub_visible});
    // A record is current when it was seen in this pass or the one before. In pass 10, a menu last
    // seen in 9 keeps its open item, while one last seen in 8 is two passes behind and gets 0.
    EXPECT_EQ(menu_state_open_item(m, menu, c.pass), c.expected) << c.name;
    // The validated value is written back, with the menu's own last visible pass kept.
    EXPECT_EQ(*m.read<MenuOpenState>(menu_state_id(menu)), (MenuOpenState{c.expected, c.menu_visible})) << c.name;
  }
}

TEST(MenuState, SetClearAndAbsentRecords) {
  KitMemory m;
  EXPECT_EQ(menu_state_open_item(m, 1, 5), 0u);
  // Asking for the open item of an unknown menu creates its record, stamped with the current pass.
  EXPECT_EQ(m.read<MenuOpenState>(menu_state_id(1))->last_visible_pass, 5u);  // absent: visible in this pass
  menu_state_set_open(m, 1, 5, 2);
  // The submenu has to be marked visible too. Without its own record, the check in pass 6 would
  // reject it and report nothing open.
  menu_state_mark_visible(m, 2, 5);
  EXPECT_EQ(menu_state_open_item(m, 1, 6), 2u);
  menu_state_clear_open(m, 1, 6);
  EXPECT_EQ(menu_state_open_item(m, 1, 6), 0u);
}

TEST(PaletteMemory, PassTestIsTrueOnlyWhenThePaletteWasNotShownInThePreviousPass) {
  KitMemory m;
  const WidgetId palette = hash_id_str("pcap-tindral-palette");
  EXPECT_TRUE(palette_just_opened(m, palette, 10));
  EXPECT_FALSE(palette_just_opened(m, palette, 11));
  // The last showing was pass 11, two passes before 13, so the palette counts as opened anew.
  EXPECT_TRUE(palette_just_opened(m, palette, 13));  // one pass left out
  EXPECT_FALSE(palette_just_opened(m, palette, 13));
  EXPECT_FALSE(palette_just_opened(m, palette, 3));  // a recorded pass ahead counts as 0 passes ago
  palette_shown_forget(m, palette);
  // The record was dropped by the call above. Had it been kept, pass 4 would have counted as
  // directly following pass 3, and the answer would be false.
  EXPECT_TRUE(palette_just_opened(m, palette, 4));
}

TEST(Persisted, RestartKeepsOnlyTheLanguageSelectionAndPanelSizes) {
  std::string snapshot;
  const WidgetId rail = panel_size_id(hash_id_str("rail"));
  const WidgetId inspector = panel_size_id(hash_id_str("inspector"));
  {
    zintutest::HeadlessKit kit;
    KitContext& ctx = kit.ctx();
    // A plain write is temporary, so the active language is not saved even though the selection
    // below is.
    ctx.memory.write(language_active_id(), ActiveLanguage{5});
    ctx.memory.write_persisted(language_selection_id(), LanguageSelection{"de"});
    ctx.memory.write_persisted(rail, PanelSize{262.5f});
    ctx.memory.write_persisted(inspector, PanelSize{-4.0f});  // the panel clamps it when it reads it
    ctx.memory.write(panel_size_id(hash_id_str("not kept")), PanelSize{80.0f});  // temporary: not saved
    install_theme(theme_dark(), ctx);
    kit.frame([&](Ui&) { transition_value(ctx, 42, false, Transition{Easing::Linear, 0.2f, false}, 1.0f); });
    ctx.memory.write(menu_nav_id(3), MenuNavState{});
    ctx.memory.write(salted_id(4, "footer-height"), 80.0f);
    // A mix of temporary and persisted entries is in memory at this point, so the count of 3 after
    // the restart proves that the rest were filtered out.
    EXPECT_GE(ctx.memory.size(), 9u);
    snapshot = persisted_snapshot(ctx.memory);
  }
  zintutest::HeadlessKit restarted;
  KitMemory& memory = restarted.ctx().memory;
  ASSERT_TRUE(restore_persisted(memory, snapshot));
  EXPECT_EQ(memory.size(), 3u);
  EXPECT_EQ(memory.read<LanguageSelection>(language_selection_id()), LanguageSelection{"de"});
  EXPECT_TRUE(memory.is_persisted<LanguageSelection>(language_selection_id()));
  EXPECT_EQ(memory.read<PanelSize>(rail), PanelSize{262.5f});
  EXPECT_TRUE(memory.is_persisted<PanelSize>(rail));
  EXPECT_EQ(memory.read<PanelSize>(inspector), PanelSize{-4.0f});
  // What was restored is saved again.
  EXPECT_EQ(persisted_snapshot(memory), snapshot);
}

TEST(Persisted, PanelSizesAreNumbersThatFitAFloat) {
  const std::string lang = fmt_id(language_selection_id());
  const std::string panel = fmt_id(panel_size_id(hash_id_str("rail")));
  struct Case {
    std::string text;
    bool restored;
  };
  // One bad entry rejects the whole text: a valid panel size of 240 next to a language given as
  // the number 3 restores neither. Negative sizes are accepted, since only the number's type and
  // range are checked here.
  const Case cases[] = {
      {"{\"" + panel + "\": 240}", true},
      {"{\"" + panel + "\": -3.5}", true},
      {"{\"" + panel + "\": 1e30}", true},
      {"{\"" + panel + "\": 1e40}", false},  // past the largest float
      {"{\"" + panel + "\": true}", false},
      {"{\"" + panel + "\": [240]}", false},
      {"{\"" + panel + "\": NaN}", false},
      {"{\"" + panel + "\": 240, \"" + lang + "\": 3}", false},
      {"{\"" + panel + "\": 240, \"" + lang + "\": \"fr\"}", true},
  };
  for (const Case& c : cases) {
    KitMemory m;
    EXPECT_EQ(restore_persisted(m, c.text), c.restored) << c.text;
    // A rejected text must leave the memory empty, so entries read before the bad one may not
    // remain.
    EXPECT_EQ(m.size() != 0, c.restored) << c.text;
  }
}

TEST(Persisted, BadStateTextsRestoreNothing) {
  const std::string id = fmt_id(language_selection_id());
  // Besides broken JSON and wrong value types, these cover a repeated key, an unknown id beside a
  // valid one, a key of 15 digits instead of 16, a byte that is not valid UTF-8, and a value so
  // long that the whole text exceeds the limit.
  const std::string cases[] = {
      "",
      "{",
      "[]",
      "\"de\"",
      "{\"" + id + "\": 3}",
      "{\"" + id + "\": {\"code\": \"de\"}}",
      "{\"" + id + "\": \"de\", \"" + id + "\": \"fr\"}",
      "{\"" + id + "\": \"de\", \"0000000000000001\": \"fr\"}",
      "{\"" + id.substr(1) + "\": \"de\"}",
      "{\"" + id + "\": \"\xff\"}",
      "{\"" + id + "\": \"" + std::string(kPersistedTextLimit, 'a') + "\"}",
  };
  for (const std::string& text : cases) {
    KitMemory m;
    EXPECT_FALSE(restore_persisted(m, text)) << text.substr(0, 80);
    EXPECT_EQ(m.size(), 0u) << text.substr(0, 80);
  }
  KitMemory empty;
  // An empty object is a valid state with nothing in it, so it succeeds where the empty text above
  // fails.
  EXPECT_TRUE(restore_persisted(empty, "{}"));
  EXPECT_EQ(persisted_snapshot(empty), "{}");
}

}  // namespace

}  // namespace memory_test
