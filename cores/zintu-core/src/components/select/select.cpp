// The select. Sections: Sizes · Popup body · Rows · Button.
#include "components/select/select.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "animation/transition.hpp"
#include "components/button.hpp"
#include "components/item_scopes.hpp"
#include "components/modal.hpp"
#include "components/scroll_area.hpp"
#include "components/search_field/select_search_body.hpp"
#include "components/select/popup_area.hpp"
#include "components/tabs/segments.hpp"
#include "components/tooltip.hpp"
#include "i18n/kit_catalog.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/keys.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr float kDefaultSelectWidth = 180.0f;

// Absent, NaN, infinite, zero and negative values are all refused, so the caller can dereference
// the optional right after a true result.
bool positive_length(std::optional<float> v) { return v && std::isfinite(*v) && *v > 0.0f; }

}  // namespace

// [SECTION] Sizes

WidgetId select_id(const Ui& ui, WidgetId id) noexcept { return derive_child_id(ui.id, id); }

// The rows pass the option's place in the full list, not among the filtered ones, so a row keeps
// its id while the search text narrows the list.
WidgetId select_option_row_id(WidgetId select, std::size_t index) noexcept {
  return derive_child_id(select, id_of_text_and_index("option", index));
}

// NaN asks for the room there is, an absent width for 180, and both stop at the room: with 150
// available the default gives 150. The floor of 72 comes last and wins, so with 50 available the
// button is still 72 wide.
float select_button_width(std::optional<float> width, float available) {
  const float room = sanitize_length(available);
  const float wanted = width ? (std::isnan(*width) ? room : *width) : kDefaultSelectWidth;
  return std::max(std::min(sanitize_length(wanted), room), 72.0f);
}

// The popup follows the button but is at least 220 wide unless popup_width sets it. The screen cap
// comes last: a 300 button with 500 available gives 300 on a 1000 screen, where the cap is 976; on
// a 200 screen the cap is 176 and wins. Below 164 the cap stays at 140.
float select_popup_width(const SelectConfig& config, float available, float screen_width) {
  const float room = sanitize_length(available);
  float from_button = std::min(config.width ? *config.width : kDefaultSelectWidth, room);
  // std::min with a NaN first argument returns the NaN, so a NaN width is caught here and becomes
  // the available width, as for the button.
  if (!std::isfinite(from_button)) from_button = room;
  const float wanted = positive_length(config.popup_width) ? *config.popup_width : std::max(from_button, 220.0f);
  return std::min(wanted, std::max(sanitize_length(screen_width) - 24.0f, 140.0f));
}

// Runs the list's own filter on a span of one, so the two can't disagree. The filter is passed on
// as given and has to arrive trimmed and lower-cased, since only the option's texts are lowered.
bool select_option_matches(std::string_view filter, const SelectOption& option) {
  return !select_filter_options(std::span(&option, 1), filter).empty();
}

// Treats the enabled filtered options as a ring. A selection that is absent, disabled or filtered
// out isn't found in it, so Down starts at the first candidate and Up at the last. With no
// candidates the key has still been taken and the selection stays.
bool select_step_selection(Ui& ui, std::span<const FilteredOption> filtered, std::optional<std::size_t>& selected) {
  const KeyStep<std::int8_t> step = select_key_step(*ui.ctx);
  if (!step.handled || step.value == 0) return false;
  const std::vector<std::size_t> candidates = select_enabled_options(filtered);
  if (candidates.empty()) return false;
  const std::size_t count = candidates.size();
  std::size_t next = step.value > 0 ? candidates.front() : candidates.back();
  if (selected) {
    const auto it = std::find(candidates.begin(), candidates.end(), *selected);
    if (it != candidates.end()) {
      const auto i = static_cast<std::size_t>(it - candidates.begin());
      // With candidates {1, 4, 6}, Down from 6 gives (2 + 1) % 3 = 0, option 1; Up from 1 gives (0
      // + 3 - 1) % 3 = 2, option 6. Adding count first keeps the unsigned value from dropping
      // below zero.
      next = candidates[step.value > 0 ? (i + 1) % count : (i + count - 1) % count];
    }
  }
  if (selected == next) return false;
  selected = next;
  return true;
}

// [SECTION] Rows

SelectRowsResult select_option_rows(Ui& ui, WidgetId select, std::span<const FilteredOption> filtered,
                                    std::optional<std::size_t>& selected) {
  KitContext& ctx = *ui.ctx;
  const Theme theme = theme_for_ui(ui);
  SelectRowsResult out;
  const float width = available_size(ui).x;
  const FontSelection label_font{std::string(kProportional), 13.0f};
  const FontSelection secondary_font{std::string(kProportional), 11.0f};
  for (const FilteredOption& f : filtered) {
    const SelectOption& option = *f.option;
    const float height = option.secondary ? 40.0f : 28.0f;
    const RowScope row = select_row_scope(ui, select_option_row_id(select, f.index), {width, height}, !option.enabled);
    // Moves the cursor before the visibility test below, so rows out of view keep their place in
    // the list.
    ui.cursor.y = row.rect.max.y + 2.0f;
    const Response& r = row.response;
    // Fixed before the click is handled: a row clicked now is painted as selected from the next
    // frame on. An empty selection equals no index.
    const bool is_selected = selected == f.index;
    publish_widget_info(ctx, r, [&] {
      return labelled_info(WidgetKind::SelectableLabel, option.enabled && r.enabled, option.label, is_selected);
    });
    // Clicking the row that is already selected reports chosen without changed, so the popup
    // closes and the caller sees no change.
    if (option.enabled && r.clicked) {
      out.chosen = true;
      if (!is_selected) {
        selected = f.index;
        out.changed = true;
      }
    }
    // Only painting and the tooltip are skipped for a hidden row; its accessibility information
    // and click are dealt with above.
    if (!r.visible) continue;

    const Rect& rect = row.rect;
    // A copy, so the dimming of a disabled row doesn't carry over to the next one.
    Painter p = ui.painter;
    if (!option.enabled) p.opacity *= 0.45f;
    // Visuals by state: lit by the pointer or the keyboard, else the selected row's tint and bar.
    const bool lit = widget_lit(widget_state(r), r.has_focus);
    if (lit) {
      painter_add_shape(p, RectShape{rect, CornerRadius::same(6), theme.accent_soft, {}});
    } else if (is_selected) {
      painter_add_shape(p, RectShape{rect, CornerRadius::same(6), color_scale(theme.accent_soft, 0.55f), {}});
      const float bar_h = std::max(height - 10.0f, 8.0f);
      const float cy = rect.center().y;
      const Rect bar{{rect.min.x + 1.25f, cy - bar_h * 0.5f}, {rect.min.x + 3.75f, cy + bar_h * 0.5f}};
      painter_add_shape(p, RectShape{bar, CornerRadius::same(2), theme.accent, {}});
    }
    if (r.has_focus) {
      // Inset by half the 1 px stroke, so the outline stays inside the row's rectangle.
      const Rect ring{{rect.min.x + 0.5f, rect.min.y + 0.5f}, {rect.max.x - 0.5f, rect.max.y - 0.5f}};
      painter_add_shape(p, RectShape{ring, CornerRadius::same(5), kTransparent, {1.0f, theme.accent}});
    }
    const Color colour = is_selected ? theme.accent_strong : theme.text;
    const float cy = rect.center().y;
    float x = rect.min.x + 8.0f;
    if (option.icon != kNoIcon) {
      paint_icon(option.icon, p, Rect{{x, cy - 7.5f}, {x + 15.0f, cy + 7.5f}}, colour);
      x += 22.0f;
    }
    // The last 24 are kept free for the check mark, selected or not, so a label is not refitted
    // when its row gets selected. A 200 wide row with an icon has its text 30 from the left and
    // leaves 200 - 24 - 30 = 146.
    const float room = std::max(rect.max.x - 24.0f - x, 8.0f);
    const FittedLabel label = segment_label_fit(ctx, option.label, label_font, room);
    bool cut = label.truncated;
    if (option.secondary) {
      paint_segment_label(p, label.layout, colour, {x, rect.min.y + 5.0f});
      const FittedLabel second = segment_label_fit(ctx, *option.secondary, secondary_font, room);
      cut = cut || second.truncated;
      paint_segment_label(p, second.layout, theme.text_muted, {x, rect.min.y + 22.0f});
    } else {
      paint_segment_label(p, label.layout, colour, {x, cy - label.layout->height * 0.5f});
    }
    if (is_selected) {
      const Vec2 c{rect.max.x - 13.0f, cy};
      paint_icon(Icon::Check, p, Rect{{c.x - 7.25f, c.y - 7.25f}, {c.x + 7.25f, c.y + 7.25f}}, theme.accent_strong);
    }
    if (cut) {
      const std::string full = option.secondary ? option.label + "\n" + *option.secondary : option.label;
      kit_tooltip_show(ui, r, full);
    }
  }
  return out;
}

SelectRowsResult select_options_scroll(Ui& ui, WidgetId select, std::span<const FilteredOption> filtered,
                                       std::optional<std::size_t>& selected) {
  ScrollAreaSettings settings;
  settings.id = id_of_parent_and_text(select, "options-scroll");
  settings.max_size = {INFINITY, 256.0f};
  settings.shrink_to_content = true;
  settings.min_scrolled_size = {64.0f, 64.0f};
  SelectRowsResult out;
  scroll_area_show(ui, settings, [&](Ui& content) { out = select_option_rows(content, select, filtered, selected); });
  return out;
}

// [SECTION] Popup body

namespace {

// Pointers and views borrowed for one select_show call; config and selected must be set, as the
// body dereferences both.
struct PopupBodyArgs {
  WidgetId select = 0;
  float popup_width = 220.0f;
  const SelectConfig* config = nullptr;
  std::optional<std::size_t>* selected = nullptr;
  std::span<const SelectOption> options;
  bool opened_now = false;
};

// The popup's body: the defaults of the texts, then the search body with the select's stepping and rows.
// Returns (changed, chosen).
SelectRowsResult select_popup_body(Ui& ui, const PopupBodyArgs& a) {
  KitContext& ctx = *ui.ctx;
  const SelectConfig& config = *a.config;
  SelectSearchBody body;
  body.select_id = a.select;
  body.popup_width = a.popup_width;
  if (config.search && config.search->text != nullptr) {
    body.query = config.search->text;
    body.hint = config.search->hint;
  }
  body.clear_label = config.clear_label ? *config.clear_label : kit_tr(ctx, kit_key("search.clear"));
  body.empty_text = config.empty_text ? *config.empty_text : kit_tr(ctx, kit_key("select.empty"));
  body.empty_color = theme_for_ui(ui).text_muted;
  // True just in the frame that opened the popup, so later frames don't pull the focus back to the
  // field.
  body.focus_search = a.opened_now;
  body.options = a.options;
  SelectRowsResult out;
  out.changed = select_search_body(
      ui, body,
      [&](Ui& region, std::span<const FilteredOption> filtered) {
        return select_step_selection(region, filtered, *a.selected);
      },
      [&](Ui& region, std::span<const FilteredOption> filtered) {
        // The callback's return value carries the changed flag alone, so chosen goes out through
        // the capture.
        const SelectRowsResult rows = select_options_scroll(region, a.select, filtered, *a.selected);
        out.chosen = rows.chosen;
        return rows.changed;
      });
  return out;
}

}  // namespace

// [SECTION] Button

Response select_show(Ui& ui, const SelectConfig& config, std::optional<std::size_t>& selected,
                     std::span<const SelectOption> options) {
  KitContext& ctx = *ui.ctx;
  // 1, 2. Theme and sizes; a disabled region closes the popup.
  const Theme theme = theme_for_ui(ui);
  // Root of the ids of the popup, the rows and the hover animation; two selects with the same
  // config.id in one region would share their popup.
  const WidgetId sid = select_id(ui, config.id);
  const ButtonMetrics m = button_metrics(theme, static_cast<ButtonSize>(config.size));
  if (!ui.enabled && select_popup_is_open(ctx, sid)) select_popup_close(ctx, sid);

  // 3. Width and the allocation.
  const float available = available_size(ui).x;
  const float width = select_button_width(config.width, available);
  Response r = allocate_with_id(ui, sid, {width, m.height}, Sense::click_and_focus());

  // 4, 5. What the button shows.
  const bool has_selection = selected && *selected < options.size();
  const SelectOption* current = has_selection ? &options[*selected] : nullptr;
  // Read before the popup runs, so an option picked in this frame reaches the button's text and
  // icon in the next one.
  const std::string_view shown =
      current ? std::string_view(current->label)
              : (config.placeholder ? *config.placeholder : kit_tr(ctx, kit_key("select.prompt")));
  const Icon icon = current && current->icon != kNoIcon ? current->icon : config.fallback_icon;
  publish_widget_info(ctx, r, [&] { return labelled_info(WidgetKind::ComboBox, r.enabled, shown); });

  // 6. A click toggles the popup; opening it empties the search and focuses its field.
  bool opened_now = false;
  if (ui.enabled && r.clicked) {
    if (select_popup_is_open(ctx, sid)) {
      select_popup_close(ctx, sid);
    } else {
      select_popup_open(ctx, sid);
      opened_now = true;
      if (config.search && config.search->text != nullptr) config.search->text->clear();
    }
    // The press that activated the button is taken here; otherwise consume_enter in the popup
    // below could see the same Enter in this frame and close the popup just opened.
    if (r.activated_by_key) consume_space_and_enter(ctx);
  }

  // 7, 8. The popup.
  bool changed = false;
  const float pw = select_popup_width(config, available, ctx.display_size.x);
  FrameSettings frame;
  frame.inner_margin = FrameMargin::same(5);
  frame.corner_radius = CornerRadius::same(10);
  frame.fill = theme.surface_raised;
  frame.stroke = {1.0f, theme.border};
  frame.shadow = modal_shadow(theme.dark);
  InstalledTheme scoped;
  scoped.style = ui.style;
  scoped.theme = theme;
  const PopupBodyArgs args{sid, pw, &config, &selected, options, opened_now};
  select_popup_area(ui, sid, r.rect, pw, frame, [&](Ui& popup) {
    select_options_list(scoped, popup, [&](Ui& list) {
      const SelectRowsResult body = select_popup_body(list, args);
      changed = body.changed;
      // Escape and Enter that nothing in the popup took close it (a search field clears itself first).
      if (body.chosen || consume_escape(ctx) || consume_enter(ctx)) select_popup_close(ctx, sid);
    });
  });
  // Asked again after the popup has run, since a choice, Escape or Enter may have closed it just
  // now; the chevron and outline then show the closed state at once.
  const bool open = select_popup_is_open(ctx, sid);

  // 9. The button.
  if (r.visible) {
    // Visuals by state: lit while hovered, pressed or open; the outline lit with the focus too.
    const WidgetState state = widget_state(r, open);
    const float v = transition_value(ctx, salted_id(sid, "hover"), theme.reduce_motion, kHoverTransition,
                                     widget_lit(state, false) ? 1.0f : 0.0f);
    const Color base = theme.dark ? color_mix(theme.surface_raised, theme.hover, 0.72f) : theme.surface_raised;
    const Color fill = state_color({base, theme.hover, {}, {}}, state, 0.7f * v);
    const bool lit = r.has_focus || open;
    const Stroke outline = lit ? Stroke{1.5f, theme.accent}
                               : Stroke{1.0f, color_mix(base, theme.border, theme.dark ? 0.36f : 0.48f)};
    Painter p = ui.painter;
    if (!ui.enabled) p.opacity *= 0.45f;
    const CornerRadius radius = CornerRadius::same(m.radius);
    const Rect& rect = r.rect;
    // Shadow and ring go down first, so the fill and the outline are drawn over them. A disabled
    // button gets neither.
    if (ui.enabled && rect.width() > 1.0f && rect.height() > 1.0f) {
      const Shadow shadow = theme.dark ? Shadow{black_alpha(64), 0, 1, 4, 0} : Shadow{black_alpha(13), 0, 1, 3, 0};
      paint_shadow_rect(p, rect, radius, shadow);
      if (lit) paint_focus_ring(p, rect, radius, theme.accent);
    }
    painter_add_shape(p, RectShape{rect, radius, fill, outline});
    const float cy = rect.center().y;
    const Color content = current ? theme.text : theme.text_muted;
    float x = rect.min.x + 10.0f;
    if (icon != kNoIcon) {
      paint_icon(icon, p, Rect{{rect.min.x + 9.5f, cy - 7.5f}, {rect.min.x + 24.5f, cy + 7.5f}}, content);
      x += 21.0f;
    }
    const std::shared_ptr<const TextLayout> text =
        layout_text_galley(ctx, shown, {std::string(kProportional), m.font_size}, kPlaceholderColor);
    // The text is laid out with no width limit and cut by a clip 24 short of the right edge, clear
    // of the chevron, which starts 20 from it. The clip sits on a copy, as the chevron is painted
    // with p.
    Painter clipped = p;
    clipped.clip_rect = rect_intersection(p.clip_rect, Rect{rect.min, {rect.max.x - 24.0f, rect.max.y}});
    paint_segment_label(clipped, text, content, {x, cy - text->height * 0.5f});
    const Vec2 c{rect.max.x - 13.0f, cy};
    paint_icon(open ? Icon::ChevronUp : Icon::ChevronDown, p, Rect{{c.x - 7.0f, c.y - 7.0f}, {c.x + 7.0f, c.y + 7.0f}},
               theme.text_muted);
  }

  // 10.
  r.changed = changed;
  return r;
}

}  // namespace zintu
