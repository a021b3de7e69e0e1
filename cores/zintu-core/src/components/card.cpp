// The card and its state colours and emphasis.
#include "components/card.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "components/activation.hpp"
#include "components/frame.hpp"
#include "components/label.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

// Returns the fill, then the border. Emphasis wins over everything else: progress and outlined are
// ignored. Otherwise progress 0.5 mixes the fill 0.325 of the way to surface_raised and the border
// 0.225 of the way to the accent. A non-finite progress counts as 0.
std::pair<Color, Color> card_state_colors(const Theme& t, bool raised, bool outlined, bool emphasized, float progress) {
  const float p = std::isfinite(progress) ? progress : 0.0f;
  const Color base = raised ? t.surface_raised : t.surface;
  if (emphasized) {
    return {color_mix(base, t.accent_soft, t.dark ? 0.65f : 0.52f), color_mix(t.border, t.accent, 0.78f)};
  }
  Color fill = base;
  Color border = color_mix(base, t.border, t.dark ? 0.42f : 0.34f);
  if (p > 0.0f) {
    fill = color_mix(base, t.surface_raised, 0.65f * p);
    border = color_mix(t.border, t.accent, 0.45f * p);
  }
  // Without outlined the border fades in with progress, so at rest it is fully scaled away.
  if (!outlined) border = color_scale(border, std::clamp(p, 0.0f, 1.0f));
  return {fill, border};
}

// The glow and the outline are independent: either, both or neither may be drawn. card_show calls
// this after the frame, because the rectangle is known only then.
void paint_card_emphasis(Ui& ui, const Rect& rect, CornerRadius r, const Theme& t, bool emphasized,
                         std::optional<Color> outline) {
  if (!is_rect_visible(ui, rect)) return;
  if (emphasized) {
    // The sum is an int, so 254 + 2 is capped at 255 instead of wrapping round to 0.
    const auto plus2 = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(255, v + 2)); };
    RectShape glow;
    // Grown by 1.5 and stroked 2.5 outside, the glow covers the band from 1.5 to 4 beyond the
    // card's edge.
    glow.rect = {{rect.min.x - 1.5f, rect.min.y - 1.5f}, {rect.max.x + 1.5f, rect.max.y + 1.5f}};
    glow.corner_radius = {plus2(r.nw), plus2(r.ne), plus2(r.sw), plus2(r.se)};
    glow.stroke = {2.5f, color_from_straight(t.accent.r, t.accent.g, t.accent.b, t.dark ? 0x24 : 0x1A)};
    glow.stroke_kind = StrokeKind::Outside;
    painter_add_shape(ui.painter, glow);
  }
  if (outline) {
    RectShape line;
    line.rect = rect;
    line.corner_radius = r;
    line.stroke = {1.0f, color_scale(*outline, t.dark ? 0.42f : 0.34f)};
    line.stroke_kind = StrokeKind::Inside;
    painter_add_shape(ui.painter, line);
  }
}

Vec2 card_margins(const Theme& t, std::uint8_t size) {
  // Sizes above 2 count as 2, the widest margins.
  switch (std::min<std::uint8_t>(size, 2)) {
    case 0: return t.comfortable ? Vec2{12, 10} : Vec2{10, 8};
    case 1: return t.comfortable ? Vec2{16, 14} : Vec2{14, 12};
    default: return t.comfortable ? Vec2{22, 18} : Vec2{18, 16};
  }
}

namespace {

// The header row: the icon tile, the title column, the header actions in the rest of the row (laid out first,
// from the right, so the title is cut to the room they leave).
void card_header(Ui& body, const Theme& t, const CardOptions& o, std::optional<FnRef<void(Ui&)>> actions) {
  ChildSpec row;
  row.layout = Layout::left_to_right();
  ui_child(body, std::move(row), [&](Ui& r) {
    // With no automatic spacing, the gaps in this row are the explicit ones: 5 after the tile and
    // 8 before the actions.
    ui_style_mut(r).spacing.item_spacing.x = 0.0f;
    if (o.icon != kNoIcon) {
      const Response tile = allocate(r, {28, 28}, Sense::hover());
      if (tile.visible) {
        painter_add_shape(r.painter, RectShape{tile.rect,
                                               CornerRadius::same(7),
                                               color_mix(t.surface, t.accent, t.dark ? 0.14f : 0.09f),
                                               {},
                                               StrokeKind::Inside,
                                               0.0f});
        const Vec2 c = tile.rect.center();
        paint_icon(o.icon, r.painter, {{c.x - 7.25f, c.y - 7.25f}, {c.x + 7.25f, c.y + 7.25f}},
                   color_mix(t.accent_strong, t.text, 0.28f));
      }
      r.cursor.x += 5.0f;
    }
    Rect room = ui_remaining_rect(r);
    if (actions) {
      ChildSpec rest;
      rest.layout = Layout::right_to_left();
      rest.max_rect = room;
      if (const std::optional<Rect> used = ui_child_content(r, std::move(rest), *actions)) {
        // Counts the space the actions took as part of the row.
        ui_grow_used(r, *used);
        // With room from 100 to 400 and actions starting at 340, the title column ends at 332. The
        // lower bound keeps the column's width from going negative when the actions fill the row.
        room.max.x = std::max(room.min.x, used->min.x - 8.0f);
      }
    }
    if (o.title || o.subtitle) {
      ChildSpec column;
      column.layout = Layout::top_down();
      column.max_rect = room;
      ui_child(r, std::move(column), [&](Ui& col) {
        ui_style_mut(col).spacing.item_spacing.y = 2.0f;
        const float width = available_size(col).x;
        if (o.title) {
          LabelOptions title;
          title.font = font_family_lookup(col, 13.5f);
          title.color = t.text;
          title.elide_width = width;
          label(col, *o.title, title);
        }
        if (o.subtitle) {
          LabelOptions sub;
          sub.font = FontSelection{std::string(kProportional), 12.0f};
          sub.color = t.text_muted;
          sub.elide_width = width;
          label(col, *o.subtitle, sub);
        }
      });
    }
  });
  body.cursor.y += 10.0f;
}

}  // namespace

Response card_show(Ui& ui, const CardOptions& o, std::optional<FnRef<void(Ui&)>> header_actions,
                   FnRef<void(Ui&)> content) {
  const Theme t = theme_for_ui(ui);
  KitContext& ctx = *ui.ctx;
  // Cards with the same title under the same ui.id get the same id and share hover state, unless
  // o.id sets them apart.
  const WidgetId id = o.id ? *o.id : salted_id(ui.id, o.title ? *o.title : std::string_view("card"));
  const WidgetId hovered_id = salted_id(id, "hovered");
  // The colours are needed before frame_show returns this frame's response, so the hover comes
  // from the value stored by the previous frame.
  const bool was_hovered = o.interactive && ctx.memory.read_or(hovered_id, false);
  const float h = o.interactive ? theme_animate_bool(t, ctx, salted_id(id, "hover"), was_hovered, kHoverTransition) : 0.0f;
  const auto [fill, stroke] = card_state_colors(t, o.raised, o.border_always, o.selected, h);
  const Vec2 margin = card_margins(t, o.size);
  const CornerRadius radius = CornerRadius::same(o.radius);

  FrameSettings frame;
  frame.inner_margin = FrameMargin::symmetric(static_cast<std::int8_t>(margin.x), static_cast<std::int8_t>(margin.y));
  frame.fill = fill;
  frame.stroke = {1.0f, stroke};
  frame.corner_radius = radius;
  if (o.raised) frame.shadow = t.dark ? Shadow{black_alpha(72), 0, 4, 14, 0} : Shadow{black_alpha(12), 0, 2, 10, 0};
  const bool has_header = o.title || o.subtitle || header_actions;

  const auto body = [&](Ui& inner) {
    const Vec2 start = inner.cursor;
    const float room = available_size(inner).x;
    if (o.width) {
      // The width asked for is the outer one, so both margins and 2 for the 1-wide stroke on each
      // side come off: 300 with a margin of 16 leaves 266. NaN is tested first because std::max
      // would pass it through. The result is capped by the room but never falls below 40.
      const float wanted = std::isnan(*o.width) ? 40.0f : std::max(*o.width - 2.0f * margin.x - 2.0f, 40.0f);
      const float w = std::min(wanted, std::max(room, 40.0f));
      // Narrowing the region makes the header and content lay out within w; the zero-height growth
      // below claims that width even when they are narrower.
      inner.max_rect.max.x = inner.max_rect.min.x + w;
      ui_grow_used(inner, {start, {start.x + w, start.y}});
    } else if (inner.layout.dir == LayoutDir::TopDown) {
      // Without a set width, a card in a top-down layout fills the available room; in other
      // layouts its content decides.
      ui_grow_used(inner, {start, {start.x + room, start.y}});
    }
    if (o.min_height && std::isfinite(*o.min_height)) {
      // Measured from start, before the header, so the header counts toward the minimum: 120 with
      // a vertical margin of 14 leaves 90.
      const float least = std::max(*o.min_height - 2.0f * margin.y - 2.0f, 16.0f);
      ui_grow_used(inner, {start, {start.x, start.y + least}});
    } else if (o.min_height) {
      // A NaN or infinite minimum falls back to the 16 floor.
      ui_grow_used(inner, {start, {start.x, start.y + 16.0f}});
    }
    if (has_header) card_header(inner, t, o, header_actions);
    content(inner);
  };
  FrameSense sense;
  sense.id = id;
  sense.sense = o.interactive ? Sense::click_and_focus() : Sense::hover();
  // The body passed here lays out the header first, then the content, and its used size shapes the
  // rectangle that the emphasis and focus ring below are painted around.
  const Response r = frame_show(ui, frame, body, sense);
  paint_card_emphasis(ui, r.rect, radius, t, o.selected, o.outline);
  if (o.interactive) {
    publish_widget_info(ctx, r, [&] {
      WidgetInfo info;
      info.kind = WidgetKind::Button;
      info.enabled = r.enabled;
      info.selected = o.selected;
      info.label = std::string(o.title ? *o.title : std::string_view("Card"));
      return info;
    });
    ctx.memory.write(hovered_id, r.hovered);
    // This frame was painted with the old hover value, so a change needs another frame to start
    // the fade.
    if (r.hovered != was_hovered) request_repaint(ctx);
    if (r.hovered && r.enabled) set_cursor(ctx, CursorShape::PointingHand);
    if (r.has_focus) {
      RectShape ring;
      // Grown by 1.5 with a 1.5 stroke inside, the ring lies just outside the card's edge and
      // covers none of its content.
      ring.rect = {{r.rect.min.x - 1.5f, r.rect.min.y - 1.5f}, {r.rect.max.x + 1.5f, r.rect.max.y + 1.5f}};
      ring.corner_radius = CornerRadius::same(static_cast<std::uint8_t>(std::min(255, o.radius + 1)));
      ring.stroke = {1.5f, t.accent};
      ring.stroke_kind = StrokeKind::Inside;
      painter_add_shape(ui.painter, ring);
    }
    // Runs after the content, so the keys are removed only for what is drawn after the card.
    consume_activation_keys(ui, r);
  }
  return r;
}

}  // namespace zintu
