// The application's five menus on the real titlebar: every row's label, icon, shortcut text, enabled flag,
// separator and effect in both states of the app (one table, chosen with the pointer as a user does), the
// disabled Undo and Redo rows, the two faces of the first Capture row, Find & Replace from the Deliver
// workspace, Settings… preparing the settings window, keyboard choice, the common row width and the popup's
// frame and shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "base/utf8.hpp"
#include "components/shortcut_text.hpp"
#include "i18n/language.hpp"
#include "menu/behavior_keyboard.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "ui/shell/menus/menu_table.hpp"
#include "ui/titlebar_fixture.hpp"

namespace menus_test {

namespace {

using namespace tindral;
using titlebartest::TitlebarFixture;

// What a row does to the draft, besides the action it pushes.
enum class Draft : std::uint8_t {
  // Find and Replace go together with a pushed SwitchWorkspace; the rows with one of the other
  // values after None push no action at all.
  None, Startup, Find, Replace, Sanitize, Palette, Settings, Shortcuts, About, Notices
};

// One expected row, matched by position against what the menu table yields. A row carries an
// action, a draft change or both, so choosing it has an effect that can be checked.
struct Row {
  std::string_view label;
  zintu::Icon icon;
  std::string_view shortcut;  // empty: none
  // Checked between this row and the one above it, so the value in a menu's first row is not
  // compared with anything drawn.
  bool separator_before;
  // Compared with ui_action_tag of the single pushed action; when empty, choosing the row must
  // push nothing.
  std::optional<std::uint8_t> action;     // the pushed action's tag
  // Set only in rows that also expect an action, because the check reads it out of the first
  // pushed one.
  std::optional<Workspace> workspace;     // SwitchWorkspace's target
  Draft draft = Draft::None;
};

// The title is the English one. It is compared with menu_title and is also the label by which the
// fixture opens the menu.
struct Menu {
  std::string_view title;
  std::vector<Row> rows;
};

constexpr auto kWb = Workspace::Workbench;
constexpr auto kDeliver = Workspace::Deliver;

// The menus as the product documents them. `busy` is the state with undo and redo history and a live capture
// running; Undo and Redo are enabled exactly then, and the first Capture row changes with it.
std::vector<Menu> documented_menus(bool busy) {
  // Order matters here: menus are matched by index with kAppMenus, and rows by index with the
  // shown rows of that menu.
  return {
      {"File",
       {{"Open Capture…", zintu::Icon::FolderOpen, "Ctrl+O", false, 12, {}},
        {"Recent Captures…", zintu::Icon::Clock, "", false, {}, {}, Draft::Startup},
        {"Load Example Capture (.pcap)", zintu::Icon::DocumentCode, "", false, 13, {}},
        {"Load Recipe (.json)…", zintu::Icon::Import, "", true, 18, {}},
        {"Save Recipe (.json)…", zintu::Icon::Save, "", false, 17, {}},
        {"Export Verified PCAP…", zintu::Icon::Export, "", true, 64, {}},  // Ctrl+E goes to Replay & Export instead
        {"Export Verified PCAPNG…", zintu::Icon::Export, "", false, 65, {}},
        {"Export SHA-256 Manifest…", zintu::Icon::DocumentCheck, "", false, 66, {}},
        {"Copy AI Brief", zintu::Icon::Clipboard, "", true, 61, {}},
        {"Save AI Brief…", zintu::Icon::Save, "", false, 62, {}},
        {"Export Review Report (.pdf)…", zintu::Icon::DocumentText, "", false, 67, {}}}},
      {"Edit",
       {{"Undo", zintu::Icon::Undo, "Ctrl+Z", false, 48, {}},
        {"Redo", zintu::Icon::Redo, "Ctrl+Shift+Z", false, 49, {}},
        {"Find in Packets…", zintu::Icon::Magnifier, "Ctrl+F", true, 2, kWb, Draft::Find},
        {"Find & Replace…", zintu::Icon::Pencil, "Ctrl+H", false, 2, kWb, Draft::Replace},
        {"Batch Rules", zintu::Icon::SlidersVertical, "Ctrl+Shift+H", false, {}, {}, Draft::Sanitize},
        {"Reset All Tindral Rules", zintu::Icon::Trash, "", false, 47, {}},
        {"Command Palette…", zintu::Icon::Command, "Ctrl+K", true, {}, {}, Draft::Palette},
        {"Settings…", zintu::Icon::Gear, "", false, {}, {}, Draft::Settings}}},
      {"Capture",
       {busy ? Row{"Stop Capture", zintu::Icon::Stop, "", false, 11, {}} : Row{"Start Live Capture", zintu::Icon::Record, "", false, 10, {}},
        {"Refresh Interfaces", zintu::Icon::Refresh, "", false, 8, {}},
        {"Replay & Export", zintu::Icon::Play, "", true, 2, kDeliver}}},
      {"View",
       {{"Editor", zintu::Icon::Pencil, "", false, 2, kWb},
        {"Replay & Export", zintu::Icon::Play, "", false, 2, kDeliver},
        {"Toggle Flows & Edits Rail", zintu::Icon::SidebarLeft, "", true, 5, {}},
        {"Toggle Packet Inspector", zintu::Icon::SidebarRight, "", false, 6, {}}}},
      {"Help",
       {{"Keyboard Shortcuts", zintu::Icon::Keyboard, "", false, {}, {}, Draft::Shortcuts},
        {"About PCAP Tindral", zintu::Icon::Info, "", true, {}, {}, Draft::About},
        {"Third-party notices", zintu::Icon::DocumentCheck, "", false, {}, {}, Draft::Notices}}},
  };
}

// Only two labels depend on the state: "Undo" gives false when not busy and true when busy, while
// "Batch Rules" gives true in both.
bool enabled_in(std::string_view label, bool busy) { return busy || (label != "Undo" && label != "Redo"); }

// One default entry on each history stack is enough to enable Undo and Redo. The running flag is
// set directly, so no capture has to be started.
void make_busy(App& app) {
  app.history.undo.push_back({});
  app.history.redo.push_back({});
  app.live.running = true;
}

// A draft where none of the row effects has happened yet.
void reset_draft(EditorForm& form) {
  form.startup_visible = false;
  form.find_requested = false;
  form.replace_row_open = false;
  form.palette_open = false;
  form.overlay = Overlay::None;
  // draft_changes does not report this field, but the Find & Replace row turns 0 into 1, so it is
  // put back with the rest.
  form.find_mode = 0;
}

// Every draft change the rows can make, in one list.
std::vector<Draft> draft_changes(const EditorForm& f) {
  // Reads the draft as it stands rather than comparing it with an earlier copy, so the result is
  // meaningful only after reset_draft. Find and Replace share find_requested and are told apart by
  // the replace row: with both flags set the list is {Replace}, not {Find, Replace}.
  std::vector<Draft> out;
  if (f.startup_visible) out.push_back(Draft::Startup);
  if (f.find_requested && !f.replace_row_open) out.push_back(Draft::Find);
  if (f.find_requested && f.replace_row_open) out.push_back(Draft::Replace);
  if (f.palette_open) out.push_back(Draft::Palette);
  // The overlay holds one value at a time, so this adds at most one entry.
  switch (f.overlay) {
    case Overlay::Sanitize: out.push_back(Draft::Sanitize); break;
    case Overlay::Settings: out.push_back(Draft::Settings); break;
    case Overlay::Shortcuts: out.push_back(Draft::Shortcuts); break;
    case Overlay::About: out.push_back(Draft::About); break;
    case Overlay::Notices: out.push_back(Draft::Notices); break;
    case Overlay::None: break;
  }
  return out;
}

// at() throws for an index past the end instead of reading beyond the table.
AppMenu menu_at(std::size_t i) { return kAppMenus.at(i); }

TEST(AppMenus, EveryRowShowsAndDoesWhatTheMenusDocumentInBothStates) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "undo and redo history, live capture" : "empty history, no capture running");
    TitlebarFixture f;
    if (busy) make_busy(f.h.app);
    const std::vector<Menu> menus = documented_menus(busy);
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(menus.size(), kAppMenus.size());
    for (std::size_t m = 0; m < menus.size(); ++m) {
      SCOPED_TRACE(menus[m].title);
      EXPECT_EQ(menu_title(menu_at(m), zintu::Language::en), menus[m].title);

      // What the table gives for the state: label, icon, shortcut text, enabled.
      std::vector<zintu::MenuItem> items;
      // Rows hidden in this state are dropped before counting. The documented Capture menu has
      // three rows, so the start and stop rows must not both come through.
      for (const AppMenuRow& row : menu_rows(menu_at(m)))
        if (menu_row_shown(row, f.h.app)) items.push_back(menu_row_item(row, f.h.app, zintu::Language::en));
      // Fatal as well: a row too many or too few would shift the comparisons that follow or run
      // past the end.
      ASSERT_EQ(items.size(), menus[m].rows.size());
      for (std::size_t r = 0; r < items.size(); ++r) {
        const Row& want = menus[m].rows[r];
        SCOPED_TRACE(want.label);
        EXPECT_EQ(items[r].label, want.label);
        EXPECT_EQ(items[r].icon, want.icon);
        // A row without a shortcut is compared as empty text, which is how the documented rows
        // spell it.
        EXPECT_EQ(items[r].shortcut ? zintu::shortcut_text(f.h.kit.ctx(), *items[r].shortcut) : "", want.shortcut);
        EXPECT_EQ(items[r].enabled, enabled_in(want.label, busy));
        // No documented row has a check mark, a special tone or an attention mark. That includes
        // the two Toggle rows, which do not show whether their panel is open.
        EXPECT_FALSE(items[r].checked);
        EXPECT_EQ(items[r].tone, 0);
        EXPECT_FALSE(items[r].attention);
      }

      // The rows as drawn: the separators between the groups.
      f.open(menus[m].title);
      // Taken from the frame that open() leaves behind, so the lines and the row bounds below
      // belong to the same popup.
      const std::vector<zintu::LineSegmentShape> lines = f.h.kit.shapes_of<zintu::LineSegmentShape>();
      // Starts at 1 because a separator is looked for in the gap between two neighbouring rows.
      for (std::size_t r = 1; r < menus[m].rows.size(); ++r) {
        const zintu::Rect above = f.bounds(menus[m].rows[r - 1].label);
        const zintu::Rect below = f.bounds(menus[m].rows[r].label);
        // A separator is a horizontal line strictly inside the gap and as wide as the lower row,
        // give or take 1 px at either end. With the upper row ending at y 60 and the lower one
        // starting at y 69 and spanning x 10 to 250, a line at y 64 from x 11 to 249 counts; one
        // from x 12 does not.
        const bool separated = std::any_of(lines.begin(), lines.end(), [&](const zintu::LineSegmentShape& l) {
          return l.from.y == l.to.y && l.from.y > above.max.y && l.from.y < below.min.y &&
                 l.from.x <= below.min.x + 1.0f && l.to.x >= below.max.x - 1.0f;
        });
        // Equality checks both directions: a missing separator fails, and so does one where none
        // is documented.
        EXPECT_EQ(separated, menus[m].rows[r].separator_before) << "above " << menus[m].rows[r].label;
      }
      f.click(f.bounds(menus[m].title).center());  // closed again
      f.frame();

      // Choosing each enabled row: its action or draft change, nothing else, and the menu closes.
      for (const Row& want : menus[m].rows) {
        // Disabled rows cannot be chosen; the next test clicks them and checks that nothing
        // happens.
        if (!enabled_in(want.label, busy)) continue;
        SCOPED_TRACE(want.label);
        // Needed before each choice. "Recent Captures…" leaves startup_visible set, for instance,
        // and without the reset the next row would be reported with Startup as well.
        reset_draft(f.h.draft);
        const UiActions pushed = f.choose(menus[m].title, want.label);
        // Fatal, since the checks below read pushed[0].
        ASSERT_EQ(pushed.size(), want.action ? 1u : 0u);
        if (want.action) {
          EXPECT_EQ(ui_action_tag(pushed[0]), *want.action);
        }
        if (want.workspace) {
          EXPECT_EQ(std::get<actions::SwitchWorkspace>(pushed[0]).workspace, *want.workspace);
        }
        // The whole list is compared, so a row that makes its own change and a second one fails
        // too.
        EXPECT_EQ(draft_changes(f.h.draft),
                  want.draft == Draft::None ? std::vector<Draft>{} : std::vector<Draft>{want.draft});
        EXPECT_FALSE(f.shown(want.label)) << "the menu stayed open";
      }
    }
  }
}

// Covers what the table walk skips, the disabled rows, and the keyboard route through the same
// menu.
TEST(AppMenus, UndoAndRedoAreDisabledWithoutHistoryAndKeyboardNavigationSkipsThem) {
  TitlebarFixture f;
  f.open("Edit");
  for (const char* row : {"Undo", "Redo"}) {
    SCOPED_TRACE(row);
    // click returns the actions pushed, so an empty list means the disabled row did nothing.
    EXPECT_TRUE(f.click(f.bounds(row).center()).empty());
    EXPECT_TRUE(f.shown(row)) << "a click on a disabled row closed the menu";
  }

  // Down from no row focuses the first enabled one; Enter chooses it.
  f.h.kit.input().key(zintu::Key::ArrowDown);
  // Two frames pass before the focus is read, which leaves room for a focus move that shows up one
  // frame after the key press.
  f.frame();
  f.frame();
  // There may be no focused widget, and its node may be absent or carry no label, so each step is
  // checked before it is dereferenced.
  const zintu::A11yNode* focused = f.h.kit.focused() ? f.h.kit.node(*f.h.kit.focused()) : nullptr;
  ASSERT_NE(focused, nullptr);
  ASSERT_TRUE(focused->info && focused->info->label);
  // Undo and Redo stand first in the menu, so reaching the third row with a single key press shows
  // that both were passed over.
  EXPECT_EQ(*focused->info->label, "Find in Packets…");
  f.h.kit.input().key(zintu::Key::Enter);
  UiActions pushed = f.frame();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(std::get<actions::SwitchWorkspace>(pushed[0]).workspace, Workspace::Workbench);
  EXPECT_TRUE(f.h.draft.find_requested);
  // The closed menu is looked for one frame after the Enter key was handled.
  f.frame();
  EXPECT_FALSE(f.shown("Find in Packets…"));

  // After a rule change there is something to undo.
  f.h.app.history.undo.push_back({});
  pushed = f.choose("Edit", "Undo");
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<actions::Undo>(pushed[0]));
}

TEST(AppMenus, TheFirstCaptureRowStopsARunningCaptureOrStartsOneOnTheSelectedInterfaceWithTheFilter) {
  TitlebarFixture f;
  // The interface comes from the app state and the filter from the form's draft; the pushed action
  // has to bring the two together.
  f.h.app.capture_interface = "eth1";
  f.h.draft.capture_filter = "tcp port 443";
  UiActions pushed = f.choose("Capture", "Start Live Capture");
  ASSERT_EQ(pushed.size(), 1u);
  // This reference points into pushed, which is assigned again below, so it must not be used after
  // that.
  const auto& start = std::get<actions::StartLiveCapture>(pushed[0]);
  EXPECT_EQ(start.interface, "eth1");
  EXPECT_EQ(start.capture_filter, "tcp port 443");

  // Set by hand, so the second half does not depend on the pushed StartLiveCapture having been
  // carried out.
  f.h.app.live.running = true;
  f.open("Capture");
  EXPECT_FALSE(f.shown("Start Live Capture"));
  pushed = f.click(f.bounds("Stop Capture").center());
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<actions::StopLiveCapture>(pushed[0]));
}

TEST(AppMenus, ExportRowsCarryTheWriteManifestFlag) {
  // Both values are tried, so an action with a fixed flag would fail one of the two rounds.
  for (const bool manifest : {false, true}) {
    TitlebarFixture f;
    f.h.draft.write_manifest = manifest;
    UiActions pushed = f.choose("File", "Export Verified PCAP…");
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(std::get<actions::ExportPcap>(pushed[0]).write_manifest, manifest);
    pushed = f.choose("File", "Export Verified PCAPNG…");
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(std::get<actions::ExportPcapng>(pushed[0]).write_manifest, manifest);
  }
}

TEST(AppMenus, FindAndReplaceFromDeliverSwitchesToTheWorkbenchAndTurnsOnlyFilterModeIntoText) {
  struct Case {
    std::uint8_t mode_before;
    std::uint8_t mode_after;
  };
  // Mode 0 is the one that changes, to 1. The cases 1 and 2 show that a mode already chosen is
  // kept.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
    SCOPED_TRACE(static_cast<int>(c.mode_before));
    TitlebarFixture f;
    // Starting in Deliver makes the expected switch to the Workbench a real change of workspace.
    f.h.app.workspace = Workspace::Deliver;
    f.h.draft.find_mode = c.mode_before;
    const UiActions pushed = f.choose("Edit", "Find & Replace…");
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(std::get<actions::SwitchWorkspace>(pushed[0]).workspace, Workspace::Workbench);
    EXPECT_EQ(f.h.draft.find_mode, c.mode_after);
    EXPECT_TRUE(f.h.draft.replace_row_open);
    EXPECT_TRUE(f.h.draft.find_requested);
  }
}

TEST(AppMenus, SettingsCopiesTheCurrentSettingsIntoTheWindowAndClearsItsMessage) {
  TitlebarFixture f;
  // The settings and the drafts below differ in all three values, so a field that was not copied
  // would keep its old draft and fail its check.
  f.h.app.settings.anonymize_prefix = "10.9.0.0/16";
  f.h.app.settings.auto_repair_checksums = false;
  f.h.app.settings.verify_after_export = false;
  f.h.draft.anonymize_prefix_draft = "not a prefix, typed before";
  f.h.draft.auto_repair_draft = true;
  f.h.draft.verify_draft = true;
  f.h.draft.settings_error = "Enter an IPv4 prefix";
  // Nothing is pushed: the row fills in the form's draft directly and opens the overlay.
  EXPECT_TRUE(f.choose("Edit", "Settings…").empty());
  EXPECT_EQ(f.h.draft.overlay, Overlay::Settings);
  EXPECT_EQ(f.h.draft.anonymize_prefix_draft, "10.9.0.0/16");
  EXPECT_FALSE(f.h.draft.auto_repair_draft);
  EXPECT_FALSE(f.h.draft.verify_draft);
  EXPECT_FALSE(f.h.draft.settings_error.has_value());
}

TEST(AppMenus, TheFileRowsShareOneWidthOfAtLeastTheMenuMinimum) {
  TitlebarFixture f;
  f.open("File");
  std::vector<float> widths;
  // The File menu is the first one and its rows are the same in both states, so false serves here.
  const std::vector<Menu> menus = documented_menus(false);
  for (const Row& row : menus[0].rows) widths.push_back(f.bounds(row.label).width());
  EXPECT_GE(widths.front(), zintu::kMenuMinWidth);
  // Exact equality is intended: the rows share one computed width, so no rounding tolerance is
  // allowed for.
  for (const float w : widths) EXPECT_EQ(w, widths.front());
}

TEST(AppMenus, ThePopupHasTheRaisedFillItsOutlineAndTheShadowOfTheThemesMode) {
  struct Case {
    ThemeSetting theme;
    float blur;
    std::uint8_t alpha;
    float offset_y;
  };
  // The dark shadow is wider, stronger and lower than the light one: blur 34 against 28, alpha 145
  // against 38, offset 14 against 10.
  for (const Case c : {Case{ThemeSetting::Dark, 34.0f, 145, 14.0f}, Case{ThemeSetting::Light, 28.0f, 38, 10.0f}}) {
    SCOPED_TRACE(c.theme == ThemeSetting::Dark ? "dark" : "light");
    TitlebarFixture f(c.theme);
    f.open("File");
    const zintu::Theme theme = zintu::theme_for_context(f.h.kit.ctx());
    const zintu::Rect row = f.bounds("Open Capture…");
    const std::vector<zintu::RectShape> rects = f.h.kit.shapes_of<zintu::RectShape>();
    // The frame is recognised by its fill and 10 px corners and by enclosing the first row at the
    // left, right and top. The bottom edge is not compared.
    const auto frame = std::find_if(rects.begin(), rects.end(), [&](const zintu::RectShape& s) {
      return s.fill == theme.surface_raised && s.corner_radius == zintu::CornerRadius::same(10) &&
             s.rect.min.x <= row.min.x && s.rect.max.x >= row.max.x && s.rect.min.y <= row.min.y;
    });
    ASSERT_NE(frame, rects.end()) << "no popup frame around the rows";
    EXPECT_EQ(frame->stroke.width, 1.0f);
    EXPECT_EQ(frame->stroke.color, theme.border);
    // The shadow's top edge is the frame's top moved down by the offset: with a frame starting at
    // y 40, it lies at 54 in dark and 50 in light.
    const bool shadow = std::any_of(rects.begin(), rects.end(), [&](const zintu::RectShape& s) {
      return s.blur == c.blur && s.fill == zintu::black_alpha(c.alpha) &&
             s.rect.min.y == frame->rect.min.y + c.offset_y;
    });
    EXPECT_TRUE(shadow);
  }
}

TEST(AppMenus, ThroughTheWholeShellAChosenRowReachesTheAppAndTheMenuCloses) {
  // The tests above look at the list of pushed actions; here the results are read from the app
  // itself after a click.
  tindraltest::ShellHarness h;
  h.ctx->load_kit_fonts();
  h.app.form.startup_visible = false;
  h.frame();
  const auto centre = [&](std::string_view label) {
    const zintu::A11yNode* node = h.labelled(label);
    // Not fatal, because ASSERT_NE cannot be used in a lambda that returns a value. An unknown
    // label is reported and the origin returned.
    EXPECT_NE(node, nullptr) << label;
    return node != nullptr ? node->bounds.center() : zintu::Vec2{};
  };
  // A menu's title button reads as selected while its menu is open.
  const auto menu_open = [&](std::string_view menu) {
    // A title that is not found, or that has no selected state, counts as closed.
    const zintu::A11yNode* node = h.labelled(menu);
    return node != nullptr && node->info && node->info->selected.value_or(false);
  };
  const auto open_and_choose = [&](std::string_view menu, std::string_view row) {
    h.click(centre(menu));
    // The popup gets two frames to appear before its row is looked up by label.
    h.frame();
    h.frame();
    EXPECT_TRUE(menu_open(menu));
    h.click(centre(row));
    h.frame();
    EXPECT_FALSE(menu_open(menu));
  };
  open_and_choose("View", "Replay & Export");
  EXPECT_EQ(h.app.workspace, Workspace::Deliver);
  open_and_choose("Help", "About PCAP Tindral");
  EXPECT_EQ(h.app.form.overlay, Overlay::About);
}

// The code points of the frame's painted texts that their font draws with its fallback glyph.
std::vector<char32_t> missing_glyphs(const TitlebarFixture& f) {
  std::vector<char32_t> missing;
  // Counts the texts examined, so that an empty result cannot come from a frame in which nothing
  // was painted.
  std::size_t checked = 0;
  for (const zintu::TextShape& t : f.h.kit.shapes_of<zintu::TextShape>()) {
    if (!t.layout || t.layout->font == nullptr) continue;
    ++checked;
    const std::string& text = t.layout->text;
    // next_code_point moves i past the bytes it decodes, so the loop header has no increment. "…"
    // takes three bytes but gives one code point.
    for (std::size_t i = 0; i < text.size();) {
      const char32_t c = tindral::text::next_code_point(text, i);
      // FindGlyphNoFallback returns null for a missing glyph, where FindGlyph would return the
      // fallback and hide the gap.
      if (t.layout->font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) missing.push_back(c);
    }
  }
  // The five menu titles alone are not enough; at least one more text must have been examined.
  EXPECT_GT(checked, 5u) << "no texts painted with a font";
  return missing;
}

TEST(AppMenus, TitlesRowsShortcutsAndTheTitlesMarkerHaveTheirGlyphsInEveryLanguage) {
  for (std::size_t i = 0; i < zintu::kLanguageCount; ++i) {
    const zintu::Language language = zintu::language_at(i);
    SCOPED_TRACE(std::string(zintu::language_code(language)));
    TitlebarFixture f;
    std::string title;
    // 200 times 8 characters make a title of 1600, far more than the titlebar can show.
    for (int n = 0; n < 200; ++n) title += "capture-";
    f.h.app.capture_title = title;  // elided: "…"
    f.h.app.rules.push_back(pcap::PcapEditRule{});  // marked: "●"
    f.h.ctx->set_language(language);
    // The first frame lays out the texts in the new language and the second draws them once glyphs
    // the atlas lacked have been added.
    f.frame();
    f.frame();
    EXPECT_EQ(missing_glyphs(f), std::vector<char32_t>{}) << "in the titlebar";
    for (const AppMenu menu : kAppMenus) {
      SCOPED_TRACE(std::string(menu_title(menu, language)));
      f.open(menu_title(menu, language));
      EXPECT_EQ(missing_glyphs(f), std::vector<char32_t>{});
      // Closes this menu before the loop opens the next one.
      f.h.kit.input().key(zintu::Key::Escape);
      f.frame();
    }
  }
}

}  // namespace

}  // namespace menus_test
