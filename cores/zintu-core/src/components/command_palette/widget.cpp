/*
 * Runs one frame of the open palette: keys first, then ranking and drawing inside a foreground
 * layer, then storing the highlight and closing. The ranking is redone from the query in each
 * frame and the highlight is carried over as a mere position, so palette_step_active checks it
 * against the new list before use. `active`, `chosen` and `closed` live outside the layer's body,
 * which writes them; the code after the layer depends on the body having run.
 */
#include "components/command_palette/widget.hpp"

#include <algorithm>
#include <cmath>

#include "components/command_palette/palette_pieces.hpp"
#include "components/command_palette/rows.hpp"
#include "components/key_caps.hpp"
#include "components/modal.hpp"
#include "components/palette_frame.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/icons.hpp"
#include "primitives/keys.hpp"
#include "primitives/layers.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

std::size_t palette_step_active(std::size_t active, std::span<const std::size_t> enabled, bool has_step,
                                std::int16_t step) {
  if (enabled.empty()) return 0;
  auto it = std::find(enabled.begin(), enabled.end(), active);
  // The fallback comes before the step, so a step from an unselectable position counts from the
  // first selectable one: with {1, 3, 4}, active 2 and step 1 the result is 3.
  if (it == enabled.end()) it = enabled.begin();
  if (!has_step) return *it;
  if (step < -999) return enabled.front();
  if (step > 999) return enabled.back();
  const auto n = static_cast<std::int64_t>(enabled.size());
  const std::int64_t i = it - enabled.begin();
  // The remainder takes the sign of the dividend in C++, hence the added n and the second
  // remainder. With n = 3, i = 0 and step -1: -1 % 3 is -1, plus 3 is 2, the last entry.
  const std::int64_t j = ((i + step) % n + n) % n;
  return enabled[static_cast<std::size_t>(j)];
}

namespace {

constexpr float kQueryRowHeight = 46.0f;

WidgetId active_match_id(WidgetId palette) noexcept { return salted_id(palette, "active-match"); }

// A 1-high strip of `width` with a 1-wide line in `border` through its middle.
void separator(Ui& ui, float width, Color border) {
  const Response r = allocate(ui, {width, 1.0f}, Sense::hover());
  if (!r.visible) return;
  const float y = r.rect.center().y;
  painter_add_shape(ui.painter, LineSegmentShape{{r.rect.min.x, y}, {r.rect.max.x, y}, {1.0f, border}});
}

// The query row: the search icon, the edit between it and the Esc cap, the cap, the separator. Reports
// whether the query changed.
bool query_row(Ui& ui, const PaletteOptions& o, const Theme& t, std::string& query, float width, bool just_opened) {
  KitContext& ctx = *ui.ctx;
  const WidgetId edit_id = palette_query_id(o.id);
  if (focus_is(ctx, edit_id) && arrow_left_or_right_pressed(ctx)) focus_cancel_pending_move(ctx);
  const Response row = allocate(ui, {width, kQueryRowHeight}, Sense::hover());
  const Rect& r = row.rect;
  const float cy = r.center().y;
  if (row.visible) {
    Painter painter = ui.painter;
    paint_icon(Icon::Magnifier, painter, Rect{{r.min.x + 24.0f - 8.5f, cy - 8.5f}, {r.min.x + 24.0f + 8.5f, cy + 8.5f}},
               t.accent_strong);
  }
  const float cap = key_cap_measure(ctx, o.escape_key_label).width;
  // A row 640 wide with a cap 30 wide gives an edit from 42 to 588. On a very narrow row the edit
  // keeps a width of 30.
  const Rect edit_rect{{r.min.x + 42.0f, r.min.y + 8.0f},
                       {std::max(r.min.x + 72.0f, r.max.x - cap - 22.0f), r.max.y - 8.0f}};
  // Asked for in the opening frame alone, and before the edit runs; later frames leave the focus
  // where the user put it.
  if (just_opened) focus_request(ctx, edit_id);
  bool changed = false;
  ChildSpec spec;
  spec.id = id_of_parent_and_text(o.id, "cmd-query");
  spec.max_rect = edit_rect;
  spec.layout = Layout::centered(LayoutDir::LeftToRight);
  ui_child_content(ui, std::move(spec), [&](Ui& child) {
    changed = palette_query_edit(child, o.id, query, o.placeholder, t.text_muted, edit_rect.width()).changed;
  });
  if (row.visible) paint_key_cap(ui.painter, t, o.escape_key_label, r.max.x - 14.0f, cy);
  separator(ui, width, t.border);
  return changed;
}

// A region exactly `width` wide from its cursor.
void fix_width(Ui& ui, float width) {
  ui.max_rect.max.x = ui.max_rect.min.x + width;
  // A rectangle without height: the width counts as used even when the contents are narrower, and
  // no height is added.
  ui_grow_used(ui, {ui.cursor, {ui.cursor.x + width, ui.cursor.y}});
}

}  // namespace

std::optional<std::size_t> command_palette_show(Ui& ui, const PaletteOptions& o, bool& open,
                                                std::span<const PaletteCommand> commands) {
  if (!open) return std::nullopt;
  KitContext& ctx = *ui.ctx;
  const Theme t = theme_for_context(ctx);
  const Rect usable = modal_screen_margins(ctx);
  const ViewportState viewport = viewport_maximized_fullscreen(ctx);
  const Response scrim = palette_scrim(ui, o.id, t.dark ? 126 : 72, viewport.maximized || viewport.fullscreen ? 0 : 10);

  const float uw = usable.width();
  // NaN asks for the whole usable width. The lower bound is applied last: with 1000 usable a
  // request of 100 becomes 220, and with 200 usable the result is 200 for any request.
  const float width = std::max(std::min(std::isnan(o.width) ? uw : o.width, uw), std::min(uw, 220.0f));
  const float top = usable.min.y + std::min(0.11f * usable.height(), 72.0f);
  // A usable area 900 high puts the top 72 down, and the 732 left over are cut to 320. At 300 high
  // the top is 33 down and the list gets 171.
  const float list_height = std::min(std::max(usable.max.y - top - 96.0f, 110.0f), 320.0f);

  // The palette's keys, before anything else of the frame can see them.
  bool closed = consume_escape(ctx);
  const KeyStep<std::int16_t> step = palette_key_step(ctx);
  const bool enter = consume_enter(ctx);
  const bool just_opened = palette_just_opened(ctx.memory, o.id, pass_number(ctx));
  if (step.handled) focus_cancel_pending_move(ctx);

  std::string no_query;
  std::string& query = o.query != nullptr ? *o.query : no_query;

  LayerSettings area;
  area.id = salted_id(o.id, "palette");
  area.order = LayerOrder::Foreground;
  area.fixed = true;
  // std::clamp requires its upper bound not to lie below the lower one; the inner max ensures
  // that, even against rounding.
  area.pos = {std::clamp(usable.center().x - width * 0.5f, usable.min.x, std::max(usable.min.x, usable.max.x - width)),
              top};

  std::size_t active = 0;
  std::optional<std::size_t> chosen;
  const LayerResult layer = command_palette_frame(ui, area, t, [&](Ui& frame) {
    fix_width(frame, width);
    ui_style_mut(frame).spacing.item_spacing.y = 0.0f;
    // Must come before the ranking: the edit changes `query` in place, so the list already answers
    // what was typed in this frame.
    const bool changed = query_row(frame, o, t, query, width, just_opened);
    const std::string normalized = normalize_query(query);
    const std::vector<PaletteMatch> ranked = rank_commands(commands, normalized, o.plain_match);
    const std::vector<std::size_t> enabled = palette_enabled_positions(ranked, commands);

    // Stays 0 after an edit, because the stored position belongs to the previous ranking.
    // `initial_active` is a command index and has to be looked up in the ranked list to become a
    // position.
    std::size_t start = 0;
    if (just_opened) {
      if (normalized.empty() && !ranked.empty() && o.initial_active) {
        const auto it = std::find_if(ranked.begin(), ranked.end(),
                                     [&](const PaletteMatch& m) { return m.command == *o.initial_active; });
        if (it != ranked.end()) start = static_cast<std::size_t>(it - ranked.begin());
      }
    } else if (!changed) {
      start = static_cast<std::size_t>(ctx.memory.read_or<std::uint64_t>(active_match_id(o.id), 0));
    }
    active = palette_step_active(start, enabled, step.handled, step.value);

    // Enter acts on the highlight after this frame's step and before a hover can move it. `closed`
    // is set here if Escape was pressed, which then wins. With an empty list `active` is 0 and
    // fails the size test; with nothing but disabled matches it is 0 too, and the enabled test
    // rejects it.
    if (enter && active < ranked.size() && !closed) {
      const std::size_t command = ranked[active].command;
      if (command < commands.size() && commands[command].enabled) {
        chosen = command;
        closed = true;
      }
    }

    PaletteRowsState rows;
    rows.active = active;
    rows.scroll_to_active = just_opened || step.handled || changed;
    palette_list_show(frame, o, t, commands, ranked, normalized.empty(), width, list_height, rows);
    active = rows.active;
    // A choice already made by Enter takes precedence over a click in the same frame.
    if (rows.chosen && !chosen) {
      chosen = rows.chosen;
      closed = true;
    }
    palette_footer_show(frame, o, t, width, ranked.size());
  });

  ctx.memory.write<std::uint64_t>(active_match_id(o.id), active);
  layer_move_to_top(ctx, area.id);
  // The opening frame is exempt, so the click that opened the palette cannot close it again.
  if (!just_opened && modal_scrim_click(ctx, o.id, salted_id(o.id, "scrim"), scrim, layer.rect)) closed = true;
  if (closed) {
    palette_shown_forget(ctx.memory, o.id);
    palette_query_release_focus(ctx, o.id);
    open = false;
  }
  return chosen;
}

}  // namespace zintu
