// The registry of every per-widget memory entry the kit keeps: its key, its record, its lifetime. The owner of
// each widget specifies the behaviour around its entries; the records they share are defined here, with the
// key helpers and the two small operations that read more than one entry (menu-state validation, the palette's
// pass test). Keys are written parent / "salt", meaning salted_id(parent, "salt").
//
//   key                                              record                       lifetime   owner
//   "zintu.language.active"                          ActiveLanguage               temporary  language choice
//   "zintu.language.selection"                       LanguageSelection            persisted  language choice
//   "zintu-theme"                                    InstalledTheme (theme.hpp)   temporary  theme installation
//   value id / "zintu-transition"                    TransitionState (transition) temporary  transition_value
//   owner / "scrim-armed"                            bool                         temporary  modal, palette
//   modal / "footer-height"                          float (absent: 64)           temporary  modal
//   table / "col-widths"                             ColumnWidths                 temporary  data table
//   table / "auto-follow"                            AutoFollowState              temporary  data table, packets
//   palette / "active-match"                         std::uint64_t (absent: 0)    temporary  palette
//   palette / "last-shown-frame"                     LastShownPass                temporary  palette
//   menu / "zintu-menu-navigation"                   MenuNavState                 temporary  menu rows, keys
//   (menu / "zintu-menu-navigation") / "root-heading" RootHeading                 temporary  menu keys
//   bar / "zintu-menu-bar-navigation"                MenuBarNavState              temporary  menu bar
//   (bar / "zintu-menu-bar-navigation") / "complete" CompleteMenus                temporary  menu bar
//   menu / "menu_state"                              MenuOpenState                temporary  menus
//   card / "hovered"                                 bool                         temporary  card
//   "zintu-layers"                                   LayerRegistry (layers.hpp)   temporary  layer areas
//   widget / "zintu-tooltip"                         TooltipTimer (tooltip.hpp)   temporary  kit tooltip
//   area / "zintu-scroll"                            ScrollAreaState (scroll_area) temporary scroll areas
//   panel / "zintu-panel-size"                       PanelSize                    persisted  resizable panels
//   number field / "native-editor-id"                WidgetId                     temporary  number field
//   number field / "value-edit"                      NumberFieldEdit (number_field) temporary number field
//   field / "reveal-secret", field / "ime-composition"  bool                      temporary  fields
//
// Every entry is temporary except "zintu.language.selection" and the panel sizes. Nothing expires on its own.
//
// Sections: Language · Panels · Table · Modal · Menus · Palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace zintu {

class KitMemory;

// [SECTION] Language

// The active interface language as its one-byte number; 10 is no language.
struct ActiveLanguage {
  std::uint8_t language = 10;
  friend bool operator==(const ActiveLanguage&, const ActiveLanguage&) = default;
};

// The code of the language the user chose ("de", "zh-Hant"); absent: the system locale decides.
struct LanguageSelection {
  std::string code;
  friend bool operator==(const LanguageSelection&, const LanguageSelection&) = default;
};

WidgetId language_active_id() noexcept;     // hash_id_str("zintu.language.active")
WidgetId language_selection_id() noexcept;  // hash_id_str("zintu.language.selection")

// [SECTION] Panels

// The size a resizable side or bottom panel was dragged to (its width or height), under panel / "zintu-panel-size",
// persisted: the window shell keeps it in its state file, so the panel has it after a restart. Read back, it is
// clamped to the panel's limits.
struct PanelSize {
  float size = 0.0f;
  friend bool operator==(const PanelSize&, const PanelSize&) = default;
};

WidgetId panel_size_id(WidgetId panel) noexcept;  // panel / "zintu-panel-size"

// [SECTION] Table

// The widths a user dragged a data table's columns to, under table / "col-widths": one per column in column
// order, and the width available to the columns when it was written. Kept for the run only (never saved), so a
// restart begins with the default widths.
struct ColumnWidths {
  std::vector<float> widths;
  float available_width = 0.0f;
  friend bool operator==(const ColumnWidths&, const ColumnWidths&) = default;
};

WidgetId column_widths_id(WidgetId table) noexcept;  // table / "col-widths"
WidgetId auto_follow_id(WidgetId table) noexcept;    // table / "auto-follow"

// The packet table's follow state, under table id / "auto-follow".
struct AutoFollowState {
  std::uint64_t row_count = 0;
  WidgetId scroll_bar_id = 0;
  float scroll_offset = 0.0f;
  bool follow = false;
  bool follow_option = false;
  friend bool operator==(const AutoFollowState&, const AutoFollowState&) = default;
};

// [SECTION] Modal

// owner / "scrim-armed": a press on the scrim armed a close by its release (absent: false). The modal dialog
// and the palette share the rule.
WidgetId scrim_armed_id(WidgetId owner) noexcept;
bool scrim_armed_read(const KitMemory& memory, WidgetId owner);
// modal / "footer-height": the footer's last measured height (absent: 64).
WidgetId modal_footer_height_id(WidgetId modal) noexcept;

// [SECTION] Menus

struct MenuRowEntry {
  WidgetId id = 0;
  bool enabled = false;
  friend bool operator==(const MenuRowEntry&, const MenuRowEntry&) = default;
};

// One menu's keyboard navigation record, under menu_nav_id(menu id).
struct MenuNavState {
  std::vector<MenuRowEntry> rows;  // registered in the pass `pass`, in drawing order
  std::uint64_t pass = 0;          // rows and widths are recorded only while this is the current pass
  WidgetId bar_id = 0;
  float measured_width = 0.0f;  // widest row of this pass
  float row_width = 0.0f;       // the width all rows use; read as at least 232
  bool keyboard_active = false;
  bool closing = false;
  std::uint8_t pending_focus = 2;  // 0 first enabled row, 1 last, 2 nothing pending
  friend bool operator==(const MenuNavState&, const MenuNavState&) = default;
};

// The button of the top-level menu of a chain, under (menu / "zintu-menu-navigation") / "root-heading".
struct RootHeading {
  WidgetId id = 0;
};

// The menu bar's record, under menu_bar_nav_id(bar id).
struct MenuBarNavState {
  std::vector<MenuRowEntry> menus;
  std::uint64_t hover_target = 0;
  std::uint8_t hover_switch = 2;  // 0 deferred, 1 immediate, 2 none
  std::uint64_t pass = 0;
  WidgetId opened_menu = 0;
  std::uint64_t restore_menu = 0;
  std::uint64_t restore_focus = 0;
  std::optional<Vec2> pointer;
  friend bool operator==(const MenuBarNavState&, const MenuBarNavState&) = default;
};

// The bar's top-level menus as they stood at the end of the last full bar pass, under
// (bar / "zintu-menu-bar-navigation") / "complete".
struct CompleteMenus {
  std::vector<MenuRowEntry> menus;
};

// Which submenu is open below a menu, under menu / "menu_state".
struct MenuOpenState {
  WidgetId open_item = 0;
  std::uint64_t last_visible_pass = 0;
  friend bool operator==(const MenuOpenState&, const MenuOpenState&) = default;
};

WidgetId menu_nav_id(WidgetId menu_id) noexcept;       // menu / "zintu-menu-navigation"
WidgetId menu_bar_nav_id(WidgetId bar_id) noexcept;    // bar / "zintu-menu-bar-navigation"
WidgetId menu_state_id(WidgetId menu_id) noexcept;     // menu / "menu_state"

// Makes `item` the open submenu of menu m in pass P. The validation of the stored open item (which reads the
// submenu's own record) runs first; the menu's last visible pass is kept (P when it had no record).
void menu_state_set_open(KitMemory& memory, WidgetId m, std::uint64_t pass, WidgetId item);
// Closes whatever is open below m.
void menu_state_clear_open(KitMemory& memory, WidgetId m, std::uint64_t pass);
// The validated open submenu of m, or 0: a menu last visible two or more passes ago, or whose submenu has no
// record or was last visible two or more passes ago, has none. Writes the validated value back.
WidgetId menu_state_open_item(KitMemory& memory, WidgetId m, std::uint64_t pass);
// The toolkit's showing of a menu popup: the menu counts as visible in pass P.
void menu_state_mark_visible(KitMemory& memory, WidgetId m, std::uint64_t pass);

// [SECTION] Palette

// The pass number in which the palette was last shown, under palette / "last-shown-frame".
struct LastShownPass {
  std::uint64_t pass = 0;
};

// True when the palette was not shown in the previous pass (or never); records P either way.
bool palette_just_opened(KitMemory& memory, WidgetId palette_id, std::uint64_t pass);
// The palette closed: forget when it was last shown.
void palette_shown_forget(KitMemory& memory, WidgetId palette_id);

}  // namespace zintu
