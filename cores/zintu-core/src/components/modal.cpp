/*
 * Shows a modal dialog as two layers: a backdrop with the scrim over the whole screen and, kept
 * above it, a centred dialog with header, scrolling body and optional footer. Sizes flow from one
 * pass to the next: the dialog is placed with the size stored in ModalLayerState, and the body's
 * room is reckoned with the stored footer height. After the layers have run, `show` traps the
 * focus, handles Escape and scrim clicks, and stores the state for the next pass. Marks written
 * under the backdrop ids tell stacked modals which of them is on top.
 */
#include "components/modal.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/layer_area.hpp"
#include "components/scroll_area.hpp"
#include "components/separator.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/keys.hpp"
#include "primitives/layers.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"
#include "primitives/window_chrome.hpp"

namespace zintu {

namespace {

constexpr float kDefaultFooter = 64.0f;
// Size changes up to this much are ignored, so rounding noise does not request repaints without
// end.
constexpr float kSizeJitter = 0.5f;

// Marks a backdrop layer as a modal's, so the top-most modal can be found in the layer stack.
struct ModalBackdropMark {
  std::uint64_t pass = 0;
};

// The two ids name the layers and also key memory: the backdrop's holds the ModalBackdropMark, the
// dialog's the ModalLayerState.
WidgetId backdrop_id(WidgetId modal) { return salted_id(modal, "backdrop"); }
WidgetId dialog_id(WidgetId modal) { return salted_id(modal, "dialog"); }


// The tile and icon colour of a tone: Neutral and Accent accent_strong.
Color header_tone_color(const Theme& t, Tone tone) {
  switch (tone) {
    case Tone::Success: return t.success;
    case Tone::Warning: return t.warning;
    case Tone::Danger: return t.danger;
    default: return t.accent_strong;
  }
}

// A region exactly `width` wide from its cursor: the far edge moved in, and the width counted as used.
void fix_width(Ui& ui, float width) {
  ui.max_rect.max.x = ui.max_rect.min.x + width;
  ui_grow_used(ui, {ui.cursor, {ui.cursor.x + width, ui.cursor.y}});
}

// Replaces NaN alone; infinities pass through and are bounded by the caller's min and max.
float sanitize_or(float v, float fallback) { return std::isnan(v) ? fallback : v; }

struct Geometry {
  Rect screen;
  float width = 0.0f;   // W
  float height = 0.0f;  // H
  float content = 0.0f;  // C
};

Geometry modal_geometry(const KitContext& ctx, const ModalOptions& o) {
  const ModalSize size = modal_size(ctx, o);
  return {window_screen_rect(ctx), size.width, size.height, size.content};
}

// Paints the separator and the footer, then stores their joint height, because the body above was
// already sized with the stored value. A changed height therefore takes effect in the next pass.
void modal_footer_show(Ui& ui, const ModalOptions& o, const Theme& t, float width, float content, float stored,
                       const KitStyle& saved, FnRef<void(Ui&)> footer) {
  horizontal_separator(ui, width, t.border);
  FrameSettings frame;
  frame.fill = t.surface;
  frame.inner_margin = {18, 18, 12, 12};
  frame.corner_radius = {0, 0, 12, 12};
  const Response r = frame_show(ui, frame, [&](Ui& inner) {
    // The window set its vertical item spacing to 0; the caller's footer gets the original spacing
    // back.
    ui_style_mut(inner).spacing.item_spacing = saved.spacing.item_spacing;
    ChildSpec row;
    row.layout = Layout::left_to_right();
    row.max_rect = Rect{inner.cursor, {inner.cursor.x + content, inner.max_rect.max.y}};
    fix_width(inner, content);
    ui_child(inner, std::move(row), footer);
  });
  // The 1 is the separator. A frame 70 high gives 71, which differs from a stored 64 and is
  // written; a frame 40 high counts as 64 and changes nothing.
  const float h = std::max(r.rect.height() + 1.0f, kDefaultFooter);
  if (std::fabs(h - stored) > kSizeJitter) {
    ui.ctx->memory.write<float>(modal_footer_height_id(o.id), h);
    request_repaint(*ui.ctx);
  }
}

ModalResponse show(Ui& ui, const ModalOptions& o, FnRef<void(Ui&)> content, const FnRef<void(Ui&)>* footer) {
  KitContext& ctx = *ui.ctx;
  const Theme t = theme_for_context(ctx);
  const std::uint8_t alpha = t.dark ? 156 : 88;
  const Geometry g = modal_geometry(ctx, o);
  const float stored_footer = footer ? ctx.memory.read_or<float>(modal_footer_height_id(o.id), kDefaultFooter) : 0.0f;

  const std::uint64_t pass = pass_number(ctx);
  const WidgetId dialog = dialog_id(o.id);
  const WidgetId backdrop = backdrop_id(o.id);
  const std::optional<ModalLayerState> state = ctx.memory.read<ModalLayerState>(dialog);
  // A modal shown without a break left its state in the pass before. In pass 42 a state from pass
  // 41 continues, while one from pass 39 means it was closed in between and opens anew, with a new
  // fade.
  const bool newly_shown = !state || state->pass + 1 != pass;
  double shown_at = state ? state->shown_at : ctx.input_time;
  if (newly_shown) {
    shown_at = ctx.input_time;
    // Moving the backdrop is enough, since the dialog names it as its parent layer.
    layer_move_to_top(ctx, backdrop);
  }
  const bool top_most = modal_is_top_most(ctx, o.id);
  // Read before the content runs, so a popup that the content closes in this pass still counts as
  // open and Escape does not close the modal along with it.
  const bool popup_open = any_popup_open(ctx);

  float opacity = 1.0f;
  const std::shared_ptr<const KitStyle>& style = current_style(ctx);
  const float fade_time = style ? style->motion.animation_time : 1.0f / 12.0f;
  // The fade is linear: with a fade time of 0.1 s, a modal shown 0.04 s ago has opacity 0.4.
  // Repaints are requested until it reaches 1.
  if (!o.measure_first && !t.reduce_motion && fade_time > 0.0f) {
    opacity = static_cast<float>(std::clamp((ctx.input_time - shown_at) / fade_time, 0.0, 1.0));
    if (opacity < 1.0f) request_repaint(ctx);
  }

  // The backdrop: the whole screen, taking every click and drag, with the scrim painted on it.
  ctx.memory.write(backdrop, ModalBackdropMark{pass});
  LayerSettings back;
  back.id = backdrop;
  back.order = LayerOrder::Foreground;
  back.pos = g.screen.min;
  // Kept until the dialog has run, because judging a click on the scrim needs the dialog's
  // rectangle.
  Response scrim;
  layer_area_show(ui, back, [&](Ui& area) {
    area.painter.opacity *= opacity;
    scrim = allocate_rect(area, backdrop, g.screen, {true, true, false});
    paint_modal_scrim(ctx, area.painter, alpha);
  });

  // The dialog, centred with its size of the last pass (the whole room until it was measured).
  const Vec2 size = state ? state->size : Vec2{g.width, g.height};
  const Vec2 centre = g.screen.center();
  LayerSettings dlg;
  dlg.id = dialog;
  dlg.order = LayerOrder::Foreground;
  dlg.parent = backdrop;
  // A dialog larger than the screen is held at the top-left edge, so its header stays reachable.
  // On a screen of 800 by 600 at the origin, a size of 500 by 300 lands at (150, 150).
  dlg.pos = {std::max(g.screen.min.x, centre.x - size.x * 0.5f), std::max(g.screen.min.y, centre.y - size.y * 0.5f)};

  ModalResponse out;
  ScrollOutput body;
  bool body_seen = false;
  float body_budget = 0.0f;
  // The entries added to the chain between here and chain_end belong to the dialog; that range is
  // what the focus is trapped in.
  const std::size_t chain_first = ctx.focus.chain.size();
  const LayerResult layer = layer_area_show(ui, dlg, [&](Ui& area) {
    // The first pass only has a guessed size, so with measure_first it is asked to be discarded
    // rather than shown off centre.
    if (o.measure_first && (newly_shown || popup_sizing_pass(ctx))) request_discard(ctx, kMeasureReason);
    area.painter.opacity *= opacity;
    area.max_rect.max.y = std::min(area.max_rect.max.y, area.cursor.y + g.height);
    FrameSettings window;
    window.fill = t.surface_raised;
    window.stroke = {1.0f, t.border};
    window.corner_radius = CornerRadius::same(12);
    window.shadow = modal_shadow(t.dark);
    // The stroke lies over the content's edge, so the window is exactly W wide (the header and the separators
    // span it, and the close button's 14 right of it is measured from the dialog's edge).
    window.inner_margin = FrameMargin::same(-1);
    FrameSense sense;
    sense.id = salted_id(o.id, "window");
    const Response frame = frame_show(area, window, [&](Ui& w) {
      // A copy, not a reference: the spacing is changed two lines below, and body and footer need
      // the values from before.
      const KitStyle saved = *w.style;
      fix_width(w, g.width);
      ui_style_mut(w).spacing.item_spacing.y = 0.0f;
      const Response header = modal_header_frame(w, o, t, out.closed, g.width);
      horizontal_separator(w, g.width, t.border);
      // 28 and 32 are the body frame's top and bottom margins with and without a footer. For a
      // height of 600, a header of 60 and a stored footer of 64, the body gets 600 - 60 - 28 - 64
      // - 3 = 445.
      body_budget = std::max(0.0f, g.height - header.rect.height() - (footer ? 28.0f : 32.0f) - stored_footer - 3.0f);
      FrameSettings body_frame;
      body_frame.inner_margin = {18, 18, 14, static_cast<std::int8_t>(footer ? 14 : 18)};
      frame_show(w, body_frame, [&](Ui& b) {
        ScrollAreaSettings scroll;
        scroll.id = id_of_parent_and_text(o.id, "modal-body");
        // Only the height is limited; the width is fixed inside by fix_width.
        scroll.max_size = {INFINITY, body_budget};
        scroll.shrink_to_content = true;
        scroll.min_scrolled_size = {64.0f, 0.0f};
        body = scroll_area_show(b, scroll, [&](Ui& inner) {
          ui_style_mut(inner).spacing.item_spacing = saved.spacing.item_spacing;
          fix_width(inner, g.content);
          content(inner);
        });
        body_seen = true;
      });
      if (footer) modal_footer_show(w, o, t, g.width, g.content, stored_footer, saved, *footer);
    }, sense);
    // The frame's own rectangle, which the scrim check below uses as the inside of the dialog.
    out.rect = frame.rect;
  });
  const std::size_t chain_end = ctx.focus.chain.size();
  if (top_most) focus_trap(ctx, chain_first, chain_end);

  // consume_escape stands last, so the key is left for others when this modal may not close on it.
  if (o.close_on_escape && top_most && !popup_open && consume_escape(ctx)) out.closed = true;
  // The size the dialog will have in the next pass: a scroll area shows its whole room until it has measured
  // its content once, so the body counts at the height it shrinks to.
  Vec2 size_next = layer.rect.size();
  // If the body showed its full room of 445 but its content is 200 high, a dialog 600 high is
  // stored as 600 + 200 - 445 = 355.
  if (body_seen) size_next.y += std::min(body_budget, body.content_size.y) - body.inner_rect.height();
  if (!state || std::fabs(size_next.x - state->size.x) > kSizeJitter || std::fabs(size_next.y - state->size.y) > kSizeJitter) {
    request_repaint(ctx);  // centred again in the next frame
  }
  // Skipped in the pass that opens the modal, so the click that opened it can neither close it nor
  // arm the scrim.
  if (state && !newly_shown && o.close_on_scrim_click && modal_scrim_click(ctx, o.id, scrim, out.rect)) out.closed = true;
  // Written last, since `state` above must still describe the previous pass.
  ctx.memory.write(dialog, ModalLayerState{size_next, pass, shown_at});
  return out;
}
}  // namespace

ModalResponse modal_show(Ui& ui, const ModalOptions& options, FnRef<void(Ui&)> content) {
  return show(ui, options, content, nullptr);
}

ModalResponse modal_show(Ui& ui, const ModalOptions& options, FnRef<void(Ui&)> content, FnRef<void(Ui&)> footer) {
  return show(ui, options, content, &footer);
}

// Fits the wanted size into the usable rectangle, with floors of 180 and 120 that give way on
// smaller screens. With 776 usable, a width of 520 stays and leaves 484 for the content, 100
// becomes 180 and NaN becomes 776. The 36 is the body's side margins, 18 each.
ModalSize modal_size(const KitContext& ctx, const ModalOptions& o) {
  const Rect usable = modal_screen_margins(ctx);
  const float uw = usable.width();
  const float uh = usable.height();
  ModalSize out;
  out.width = std::max(std::min(sanitize_or(o.width, uw), uw), std::min(uw, 180.0f));
  out.height = std::max(std::min(sanitize_or(o.max_height.value_or(uh), uh), uh), std::min(uh, 120.0f));
  out.content = std::max(out.width - 36.0f, 40.0f);
  return out;
}

Shadow modal_shadow(bool dark) {
  return dark ? Shadow{black_alpha(168), 0, 18, 44, 0} : Shadow{black_alpha(36), 0, 14, 36, 0};
}

Rect modal_screen_margins(const KitContext& ctx) {
  const Rect s = window_screen_rect(ctx);
  // A tenth of the extent up to a limit: 800 wide gives 12, 60 wide gives 6. NaN is caught first
  // because clamp would pass it on.
  const auto margin = [](float extent, float most) {
    const float m = 0.1f * extent;
    return std::isnan(m) ? 0.0f : std::clamp(m, 0.0f, most);
  };
  const float mx = margin(s.width(), 12.0f);
  const float my = margin(s.height(), 8.0f);
  Rect u;
  u.min = {s.min.x + mx, s.min.y + my};
  u.max = {std::max(s.max.x - mx, u.min.x + 32.0f), std::max(s.max.y - my, u.min.y + 32.0f)};
  return u;
}

bool modal_scrim_click(KitContext& ctx, WidgetId owner, const Response& scrim, const Rect& window) {
  return modal_scrim_click(ctx, owner, backdrop_id(owner), scrim, window);
}

// Tells whether this pass's pointer input closes the owner. A click on the scrim does so at once;
// otherwise a press outside the window arms it and the release must also fall outside. A drag that
// starts in the dialog and ends outside thus leaves it open, unless the scrim itself reports a
// click.
bool modal_scrim_click(KitContext& ctx, WidgetId owner, WidgetId scrim_layer, const Response& scrim,
                       const Rect& window) {
  const WidgetId armed_id = scrim_armed_id(owner);
  const PointerRecord p = scrim_pointer_read(ctx);
  bool outside = false;
  bool free = false;
  if (p.position) {
    outside = window_screen_rect(ctx).contains(*p.position) && !window.contains(*p.position);
    const std::optional<WidgetId> under = layer_under_pointer(ctx);
    if (!under || *under == scrim_layer) {
      free = true;
    } else {
      ctx.memory.visit<LayerRegistry>(layer_registry_id(), [&](const LayerRegistry& reg) {
        for (const LayerEntry& e : reg.last) {
          // Layers of the two lower orders do not block the press; one of another order, such as a
          // foreground dialog, does.
          if (e.id == *under) free = e.order == LayerOrder::Background || e.order == LayerOrder::Middle;
        }
      });
    }
  }
  // Stored on both outcomes, so a press inside clears what an earlier press armed.
  if (p.primary_pressed) ctx.memory.write<bool>(armed_id, outside && free);
  if (scrim.clicked && (!p.position || !window.contains(*p.position))) {
    ctx.memory.write<bool>(armed_id, false);
    return true;
  }
  if (p.primary_released) {
    // Read before it is cleared; the clearing keeps one press from serving two releases.
    const bool armed = scrim_armed_read(ctx.memory, owner);
    ctx.memory.write<bool>(armed_id, false);
    return armed && outside;
  }
  return false;
}

// Searches the layer stack of the last pass, where the last marked entry wins. With backdrops A
// and then B, B is top-most and A is not. A modal missing from that stack has just opened and
// counts as top-most.
bool modal_is_top_most(const KitContext& ctx, WidgetId modal) {
  const WidgetId mine = backdrop_id(modal);
  const std::uint64_t last_pass = pass_number(ctx) - 1;
  std::optional<WidgetId> top;
  bool mine_shown = false;
  ctx.memory.visit<LayerRegistry>(layer_registry_id(), [&](const LayerRegistry& reg) {
    for (const LayerEntry& e : reg.last) {
      const auto mark = ctx.memory.read<ModalBackdropMark>(e.id);
      // Skips layers that are not backdrops and marks of modals no longer shown; a mark from the
      // last pass still counts, as this pass may not have renewed it yet.
      if (!mark || mark->pass < last_pass) continue;
      top = e.id;
      if (e.id == mine) mine_shown = true;
    }
  });
  return !mine_shown || top == mine;
}

bool any_popup_open(const KitContext& ctx) { return ctx.imgui != nullptr && ctx.imgui->OpenPopupStack.Size > 0; }

void paint_modal_scrim(const KitContext& ctx, const Painter& painter, std::uint8_t alpha) {
  RectShape scrim;
  scrim.rect = rect_intersection(window_screen_rect(ctx), painter.clip_rect);
  // Rounded like the window, so the scrim does not darken the area outside its corners.
  scrim.corner_radius = CornerRadius::same(static_cast<std::uint8_t>(window_corner_radius(ctx)));
  scrim.fill = black_alpha(alpha);
  if (scrim.rect.is_positive()) painter_add_shape(painter, scrim);
}

// Lays out icon tile, title column and close button in one row. `closed` is set to true on a click
// and otherwise left alone, so the caller must initialise it.
Response modal_header_frame(Ui& ui, const ModalOptions& o, const Theme& t, bool& closed, float content_width) {
  FrameSettings frame;
  frame.inner_margin = {18, 14, 14, 12};
  return frame_show(ui, frame, [&](Ui& inner) {
    const float width = std::max(sanitize_length(content_width) - 32.0f, 40.0f);
    fix_width(inner, width);
    const float s = inner.style->spacing.item_spacing.x;
    const bool tile = o.icon_tone != Tone::None;
    const float row_height = std::max({inner.style->spacing.interact_size.y, o.show_close ? 34.0f : 0.0f,
                                       tile ? 32.0f : 0.0f});
    ChildSpec row;
    row.layout = Layout::centered(LayoutDir::LeftToRight);
    row.max_rect = Rect{inner.cursor, {inner.cursor.x + width, inner.cursor.y + row_height}};
    ui_child(inner, std::move(row), [&](Ui& r) {
      float tile_room = 0.0f;
      if (tile) {
        const Color tone = header_tone_color(t, o.icon_tone);
        const Response box = allocate(r, {32.0f, 32.0f}, Sense::hover());
        if (box.visible) {
          RectShape fill;
          fill.rect = box.rect;
          fill.corner_radius = CornerRadius::same(8);
          fill.fill = color_mix(t.surface, tone, t.dark ? 0.16f : 0.11f);
          painter_add_shape(r.painter, fill);
          const Vec2 c = box.rect.center();
          paint_icon(o.icon, r.painter, {{c.x - 8.5f, c.y - 8.5f}, {c.x + 8.5f, c.y + 8.5f}}, tone);
        }
        // Outside the visibility check, so the text keeps its place when the tile is not painted.
        r.cursor.x += 6.0f;
        tile_room = 2.0f * s + 38.0f;
      }
      const float close_room = o.show_close ? s + 36.0f : 0.0f;
      // The column takes what tile and button leave. For a width of 520 and an item spacing of 8,
      // that is 520 - 32 - 44 - 54 = 390.
      const float column = std::max(sanitize_length(content_width) - 32.0f - close_room - tile_room, 32.0f);
      ChildSpec col;
      col.id = salted_id(o.id, "header-text");
      col.layout = Layout::top_down();
      // Reaches far below the row, so a wrapped title or subtitle is not bound to the row's
      // height.
      col.max_rect = Rect{{r.cursor.x, r.max_rect.min.y}, {r.cursor.x + column, r.max_rect.max.y + 4096.0f}};
      // Centred across the row like the row's other items: laid out once more where the column is shorter.
      ui_child(r, std::move(col), [&](Ui& c) {
        fix_width(c, column);
        ui_style_mut(c).spacing.item_spacing.y = 2.0f;
        LabelOptions title;
        title.font = font_family_lookup(c, 15.5f);
        title.color = t.text;
        title.wrap_width = column;
        label(c, o.title, title);
        if (o.subtitle) {
          LabelOptions sub;
          sub.font = FontSelection{std::string(kProportional), 12.0f};
          sub.color = t.text_muted;
          sub.wrap_width = column;
          label(c, *o.subtitle, sub);
        }
      });
      if (o.show_close) {
        ChildSpec right;
        // Runs from the right edge, which puts the button there whatever width the text used.
        right.layout = Layout::centered(LayoutDir::RightToLeft);
        right.max_rect = Rect{{r.cursor.x, r.max_rect.min.y}, {r.max_rect.max.x, r.max_rect.max.y}};
        ui_child(r, std::move(right), [&](Ui& b) {
          IconButton close;
          close.tooltip = o.close_label;
          close.icon = Icon::Cross;
          close.size = IconButtonSize::Large;
          if (icon_button_show(b, close).clicked) closed = true;
        });
      }
    });
  });
}

}  // namespace zintu
