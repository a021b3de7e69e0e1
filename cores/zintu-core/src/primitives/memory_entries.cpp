// Key helpers and the multi-entry operations of the memory registry.
#include "primitives/memory_entries.hpp"

#include "primitives/memory.hpp"

namespace zintu {

// Turns widget ids and fixed salts into the keys of KitMemory records, so one widget can hold
// several records side by side. The menu operations that set, clear or ask for the open item share
// one routine, which checks the stored item before changing it. That check relies on menus being
// marked visible pass by pass.
WidgetId language_active_id() noexcept {
  static const WidgetId id = hash_id_str("zintu.language.active");
  return id;
}

WidgetId language_selection_id() noexcept {
  static const WidgetId id = hash_id_str("zintu.language.selection");
  return id;
}

// The key depends on the salt text, so changing it orphans sizes already persisted.
WidgetId panel_size_id(WidgetId panel) noexcept { return salted_id(panel, "zintu-panel-size"); }
WidgetId column_widths_id(WidgetId table) noexcept { return salted_id(table, "col-widths"); }
WidgetId auto_follow_id(WidgetId table) noexcept { return salted_id(table, "auto-follow"); }

WidgetId scrim_armed_id(WidgetId owner) noexcept { return salted_id(owner, "scrim-armed"); }
bool scrim_armed_read(const KitMemory& memory, WidgetId owner) { return memory.read_or<bool>(scrim_armed_id(owner), false); }
WidgetId modal_footer_height_id(WidgetId modal) noexcept { return salted_id(modal, "footer-height"); }

WidgetId menu_nav_id(WidgetId menu_id) noexcept { return salted_id(menu_id, "zintu-menu-navigation"); }
WidgetId menu_bar_nav_id(WidgetId bar_id) noexcept { return salted_id(bar_id, "zintu-menu-bar-navigation"); }
WidgetId menu_state_id(WidgetId menu_id) noexcept { return salted_id(menu_id, "menu_state"); }

namespace {

// One access to menu m's open state: read (absent: nothing open, visible in P), validate the open item against
// its own record, apply `change` to the validated item, write back with the last visible pass read.
template <class Change>
WidgetId menu_state_access(KitMemory& memory, WidgetId m, std::uint64_t pass, Change change) {
  const MenuOpenState state = memory.read_or(menu_state_id(m), MenuOpenState{0, pass});
  WidgetId open = state.open_item;
  if (open != 0) {
    // With last visible pass 7, pass 8 keeps the item and pass 9 drops it. Adding to the left side
    // avoids an unsigned wrap when the stored pass is ahead.
    if (state.last_visible_pass + 1 < pass) {
      open = 0;
    } else {
      const std::optional<MenuOpenState> sub = memory.read<MenuOpenState>(menu_state_id(open));
      // A newly set item without a record of its own is dropped at the next access.
      if (!sub || sub->last_visible_pass + 1 < pass) open = 0;
    }
  }
  open = change(open);
  // Even a query writes, so a stale item stays closed. The old pass goes back because access is
  // not visibility.
  memory.write(menu_state_id(m), MenuOpenState{open, state.last_visible_pass});
  return open;
}

}  // namespace

void menu_state_set_open(KitMemory& memory, WidgetId m, std::uint64_t pass, WidgetId item) {
  menu_state_access(memory, m, pass, [item](WidgetId) { return item; });
}

void menu_state_clear_open(KitMemory& memory, WidgetId m, std::uint64_t pass) {
  menu_state_access(memory, m, pass, [](WidgetId) { return WidgetId{0}; });
}

WidgetId menu_state_open_item(KitMemory& memory, WidgetId m, std::uint64_t pass) {
  return menu_state_access(memory, m, pass, [](WidgetId validated) { return validated; });
}

void menu_state_mark_visible(KitMemory& memory, WidgetId m, std::uint64_t pass) {
  memory.update<MenuOpenState>(menu_state_id(m), [pass](MenuOpenState& s) { s.last_visible_pass = pass; });
}

bool palette_just_opened(KitMemory& memory, WidgetId palette_id, std::uint64_t pass) {
  const WidgetId key = salted_id(palette_id, "last-shown-frame");
  const std::optional<LastShownPass> last = memory.read<LastShownPass>(key);
  // At pass 10, a last pass of 9 gives false and 8 gives true. A later stored pass counts as
  // distance 0.
  const bool just_opened = !last || (last->pass > pass ? 0 : pass - last->pass) > 1;
  // A second call in the same pass therefore returns false.
  memory.write(key, LastShownPass{pass});
  return just_opened;
}

void palette_shown_forget(KitMemory& memory, WidgetId palette_id) {
  // Without this, reopening in the very next pass would not count as just opened.
  memory.remove<LastShownPass>(salted_id(palette_id, "last-shown-frame"));
}

}  // namespace zintu
