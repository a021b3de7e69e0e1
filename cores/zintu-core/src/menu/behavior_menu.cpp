#include "menu/behavior_menu.hpp"

#include <algorithm>
#include <string>

#include "components/activation.hpp"
#include "components/frame.hpp"
#include "components/tabs/segments.hpp"
#include "menu/behavior_bar.hpp"
#include "menu/behavior_state.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/keys.hpp"
#include "primitives/layers.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/painting.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

namespace {

constexpr float kNestedRowHeight = 28.0f;
constexpr float kTopPadding = 10.0f;

// The switch of the bar that this very button's popup sees in this pass (2: none).
struct MenuHover {
  WidgetId target = 0;
  std::uint8_t hover_switch = 2;
};

WidgetId open_at_press_id(WidgetId button_id) noexcept { return salted_id(button_id, "open-at-press"); }

bool pointer_in(const KitContext& ctx, const std::optional<Rect>& rect) {
  return rect && ctx.pointer.position && rect->contains(*ctx.pointer.position);
}

// A menu button reads as a button, selected while its menu is open.
void publish_menu_button(KitContext& ctx, const Response& r, std::string_view title, bool open) {
  publish_widget_info(ctx, r, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::Button;
    info.enabled = r.enabled;
    info.label = std::string(title);
    info.selected = open;
    return info;
  });
}

// The top-level button: the title between 10-point paddings, the region's interactive height; selected while
// its menu is open (accent_soft with a 1-point accent_strong outline), a soft fill while hovered, transparent
// otherwise (a focused button shows the kit's focus ring instead, drawn after its menu).
Response top_button(Ui& ui, WidgetId id, std::string_view title, const Theme& theme, bool open) {
  KitContext& ctx = *ui.ctx;
  auto label = layout_text_galley(ctx, title, {std::string(kProportional), 13.0f}, kPlaceholderColor);
  const float height = std::max(ui.style->spacing.interact_size.y, label->height + 6.0f);
  const Response r = allocate_with_id(ui, id, {label->width + 2.0f * kTopPadding, height}, Sense::click_and_focus());
  publish_menu_button(ctx, r, title, open);
  if (!r.visible) return r;
  const bool selected = open && ui.enabled;
  if (selected) {
    painter_add_shape(ui.painter, RectShape{r.rect, CornerRadius::same(5), theme.accent_soft, {1.0f, theme.accent_strong}});
  } else if (r.hovered || r.pressed) {
    painter_add_shape(ui.painter, RectShape{r.rect, CornerRadius::same(5), color_scale(theme.accent_soft, 0.6f), {}});
  }
  const Color fg = ui.enabled ? theme.text : color_scale(theme.text_muted, 0.5f);
  const float label_h = label->height;
  paint_segment_label(ui.painter, std::move(label), fg, {r.rect.min.x + kTopPadding, r.rect.center().y - label_h * 0.5f});
  return r;
}

// The small filled triangle pointing right at the end of a nested row, at the label's size (the kit fonts
// carry no U+23F5).
void paint_submenu_triangle(const Painter& painter, const Rect& row, float size, Color color) {
  const float cx = row.max.x - 12.0f;
  const float cy = row.center().y;
  const float h = size * 0.5f;
  PathShape tri;
  tri.points = {{cx - h * 0.6f, cy - h}, {cx + h * 0.6f, cy}, {cx - h * 0.6f, cy + h}};
  tri.closed = true;
  tri.fill = color;
  painter_add_shape(painter, std::move(tri));
}

// The nested button: a menu row with the title and the triangle, drawn open while its submenu is.
Response nested_button(Ui& ui, WidgetId id, std::string_view title, const Theme& theme, bool open) {
  KitContext& ctx = *ui.ctx;
  auto label = layout_text_galley(ctx, title, {std::string(kProportional), 13.0f}, kPlaceholderColor);
  const float width = std::max(label->width + 64.0f + 16.0f, 200.0f);
  menu_nav_record_width(ui, width);
  const float used = ui.has_used ? ui.used.width() : 0.0f;
  const Response r = allocate_with_id(ui, id, {std::max(width, used), kNestedRowHeight}, Sense::click_and_focus());
  menu_nav_register_row(ui, r);
  publish_menu_button(ctx, r, title, open);
  if (!r.visible) return r;
  const Rect plate{{r.rect.min.x + 4.0f, r.rect.min.y + 1.0f}, {r.rect.max.x - 4.0f, r.rect.max.y - 1.0f}};
  if (open || r.hovered || r.has_focus)
    painter_add_shape(ui.painter, RectShape{plate, CornerRadius::same(6), theme.accent_soft, {}});
  if (r.has_focus) {
    const Rect ring{{r.rect.min.x + 0.5f, r.rect.min.y + 0.5f}, {r.rect.max.x - 0.5f, r.rect.max.y - 0.5f}};
    painter_add_shape(ui.painter, RectShape{ring, CornerRadius::same(4), kTransparent, {1.0f, theme.accent}});
  }
  const Color fg = ui.enabled ? theme.text : color_scale(theme.text_muted, 0.5f);
  const float label_h = label->height;
  paint_segment_label(ui.painter, std::move(label), fg, {r.rect.min.x + 30.0f, r.rect.center().y - label_h * 0.5f});
  paint_submenu_triangle(ui.painter, r.rect, label_h * 0.62f, fg);
  return r;
}

struct PopupEnv {
  Response button;
  MenuHover hover;
  Theme theme;
  MenuArgs args;
  bool nested = false;
  bool raise = false;  // the button was clicked or is pressed: the popup goes on top
};

// The popup of the menu, while the toolkit has it open: anchored under the top-level button, or to the right of
// the nested row; measured in a hidden first pass and shown at that size. Returns whether its content ran.
bool show_popup(Ui& ui, const PopupEnv& env, MenuBody body) {
  KitContext& ctx = *ui.ctx;
  ScopedImGuiContext scope(ctx.imgui);
  const ImGuiID pid = to_imgui_id(env.args.menu_id);
  if (!ImGui::IsPopupOpen(pid, ImGuiPopupFlags_None)) return false;
  const Rect& b = env.button.rect;
  const Vec2 anchor = env.nested ? Vec2{b.max.x + 2.0f, b.min.y - 6.0f} : Vec2{b.min.x, b.max.y + 4.0f};
  ImGui::SetNextWindowPos(to_im(anchor), ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav;
  const bool began = ImGui::BeginPopupEx(pid, flags);
  ImGui::PopStyleVar(3);
  if (!began) return false;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const std::uint64_t pass = pass_number(ctx);
  menu_state_mark_visible(ctx.memory, env.args.menu_id, pass);

  Ui popup = ui_for_current_window(ctx, env.args.menu_id, &ui);
  popup.tags.push_back(UiTag{kMenuTag, env.args.menu_id});
  popup.enabled = ui.enabled;
  if (!env.nested && env.raise) layer_move_to_top(ctx, env.args.menu_id);
  if (env.hover.hover_switch == 1 && popup_sizing_pass(ctx) && !will_discard(ctx))
    request_discard(ctx, kHoverSwitchReason);
  frame_show(popup, popup_frame_settings(*popup.style), [&](Ui& inner) { menu_rows_scope(inner, env.theme, env.args, body); });
  const Rect rect = popup.has_used ? popup.used : Rect{popup.cursor, popup.cursor};
  ImGui::EndPopup();

  LayerEntry entry;
  entry.id = env.args.menu_id;
  entry.order = LayerOrder::Foreground;
  entry.parent = env.nested ? env.args.parent_menu_id : 0;
  entry.rect = rect;
  entry.window = window->ID;
  layer_register(ctx, entry);
  return true;
}

}  // namespace

WidgetId menu_submenu_id(WidgetId button_id) noexcept { return salted_id(button_id, "submenu"); }

bool menu_popup_is_open(const KitContext& ctx, WidgetId menu_id) {
  if (ctx.imgui == nullptr) return false;
  ScopedImGuiContext scope(ctx.imgui);
  return ImGui::IsPopupOpen(to_imgui_id(menu_id), ImGuiPopupFlags_AnyPopupLevel);
}

void menu_rows_scope(Ui& ui, const Theme& theme, const MenuArgs& args, MenuBody body) {
  ChildSpec spec;
  scoped_theme_tag(spec, InstalledTheme{ui.style, theme});
  menu_tag(spec, args.menu_id);
  ui_child(ui, std::move(spec), [&](Ui& rows) { body(rows, args); });
}

void menu_close_enclosing(Ui& ui) {
  const std::optional<WidgetId> menu = enclosing_menu(ui);
  if (!menu) return;
  KitContext& ctx = *ui.ctx;
  const WidgetId heading = ctx.memory.read_or(menu_root_heading_id(*menu), RootHeading{}).id;
  menu_popup_close(ctx, heading != 0 && menu_popup_is_open(ctx, menu_popup_id(heading)) ? menu_popup_id(heading) : *menu);
  request_repaint(ctx);
}

MenuButtonResult menu_button_show(Ui& ui, std::string_view title, MenuBody body) {
  KitContext& ctx = *ui.ctx;
  const Theme theme = theme_for_ui(ui);
  const std::uint64_t pass = pass_number(ctx);
  const std::optional<WidgetId> parent = enclosing_menu(ui);
  const bool nested = parent.has_value();

  MenuArgs args;
  args.parent_menu_id = parent.value_or(0);
  args.bar_id = nested ? ctx.memory.read_or(menu_nav_id(*parent), MenuNavState{}).bar_id : enclosing_bar(ui).value_or(0);
  args.button_id = ui_next_auto_id(ui);
  args.menu_id = nested ? menu_submenu_id(args.button_id) : menu_popup_id(args.button_id);

  bool was_open = nested ? menu_state_open_item(ctx.memory, *parent, pass) == args.menu_id
                         : menu_popup_is_open(ctx, args.menu_id);
  // A nested menu follows its parent's record: the toolkit popup is closed when the record says another one.
  if (nested && !was_open && menu_popup_is_open(ctx, args.menu_id)) menu_popup_close(ctx, args.menu_id);

  // The toolkit closes an open popup on a press outside it, before the click completes on the button.
  const WidgetId press_key = open_at_press_id(args.button_id);
  const bool open_at_press = ctx.memory.read_or<bool>(press_key, false);

  const Response r = nested ? nested_button(ui, args.button_id, title, theme, was_open)
                            : top_button(ui, args.button_id, title, theme, was_open);

  if (nested) {
    // registered as a row by nested_button
  } else {
    if (!r.enabled) {
      menu_popup_close(ctx, args.menu_id);
      was_open = false;
    }
    if (args.bar_id != 0) menu_bar_register_button(ui, args.bar_id, args.button_id, r.enabled, r.rect);
  }

  const bool pointer_over = pointer_in(ctx, r.rect);
  if (!nested && ctx.pointer.primary_pressed && pointer_over && r.enabled)
    ctx.memory.write<bool>(press_key, was_open);
  else if (open_at_press && !ctx.imgui->IO.MouseDown[0] && !ctx.pointer.primary_released)
    ctx.memory.write<bool>(press_key, false);  // a press that ended elsewhere

  const bool activated_by_key = r.clicked && r.activated_by_key;
  const bool pointer_click = r.clicked && !r.activated_by_key;
  bool open_request = false;
  if (!nested && args.bar_id != 0 && r.enabled) {
    ctx.memory.modify<MenuBarNavState>(menu_bar_nav_id(args.bar_id), [&](MenuBarNavState& s) {
      if (s.opened_menu == args.button_id) {
        s.opened_menu = 0;
        open_request = true;
      }
    });
  }
  const bool last = menu_button_open_keys(ui, r, nested, open_request);
  if ((activated_by_key && !was_open) || open_request) menu_nav_set_pending(ctx, args.menu_id, last);

  // Clicks: a top-level click toggles; a nested click, or the pointer moving onto the row, opens.
  bool closed_by_pointer = false;
  if (!nested && r.clicked && !open_request) {
    if (was_open || (pointer_click && open_at_press)) {
      menu_popup_close(ctx, args.menu_id);
      closed_by_pointer = pointer_click;
    } else {
      open_request = true;
    }
    ctx.memory.write<bool>(press_key, false);
  } else if (!nested && open_at_press && ctx.pointer.primary_released && pointer_over) {
    // The press went to the open popup's outside, so the button saw no click: the release still closes it.
    menu_popup_close(ctx, args.menu_id);
    closed_by_pointer = true;
    ctx.memory.write<bool>(press_key, false);
  }
  if (nested && r.enabled && (r.clicked || (r.hovered && pointer_moved(ctx)))) open_request = true;
  if (nested && was_open && !open_request && pointer_moved(ctx) && pointer_in(ctx, layer_last_rect(ctx, *parent)) &&
      !pointer_over && !pointer_in(ctx, layer_last_rect(ctx, args.menu_id))) {
    // The pointer went on to another row of the parent.
    menu_state_clear_open(ctx.memory, *parent, pass);
    menu_popup_close(ctx, args.menu_id);
  }
  if (nested && !open_request && was_open && !menu_popup_is_open(ctx, args.menu_id)) {
    menu_popup_open(ctx, args.menu_id);  // the record says open (kept by the keyboard, or restored)
  }
  menu_nav_open(ui, r, nested, args.menu_id, open_request);

  PopupEnv env;
  env.button = r;
  env.theme = theme;
  env.args = args;
  env.nested = nested;
  env.raise = r.clicked || r.pressed;
  if (!nested && args.bar_id != 0 && r.enabled) {
    const MenuBarNavState bar = ctx.memory.read_or(menu_bar_nav_id(args.bar_id), MenuBarNavState{});
    if (bar.hover_switch != 2 && bar.hover_target == args.button_id) env.hover = {bar.hover_target, bar.hover_switch};
  }

  MenuButtonResult out;
  out.args = args;
  out.menu_shown = show_popup(ui, env, body);

  if (nested) {
    if (out.menu_shown) menu_nav_keep_submenu_open(ui, args.menu_id, activated_by_key, was_open);
  } else if (!menu_popup_is_open(ctx, args.menu_id)) {
    if (closed_by_pointer && focus_is(ctx, args.button_id)) focus_drop(ctx);
    if (focus_is(ctx, args.button_id) && !pointer_over && r.visible) {
      const Rect ring{{r.rect.min.x + 0.75f, r.rect.min.y + 0.75f}, {r.rect.max.x - 0.75f, r.rect.max.y - 0.75f}};
      paint_focus_ring(ui.painter, ring, CornerRadius::same(5), theme.accent_strong);
    }
  }
  consume_activation_keys(ui, r);
  out.button = r;
  return out;
}

}  // namespace zintu
