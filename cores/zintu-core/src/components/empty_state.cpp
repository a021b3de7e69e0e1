/*
 * Builds the block in nested regions: a frame supplies the padding, a centred child stacks the
 * pieces, and a narrower child wraps the description. The theme is read once at the top and copied
 * with the compact sizes into a look, which the inner functions take by reference instead of
 * asking for the theme again. Vertical placement comes from the order of allocations and cursor
 * moves, so reordering the steps reorders the block.
 */
#include "components/empty_state.hpp"

#include <algorithm>
#include <string>

#include "components/frame.hpp"
#include "components/label.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

Response empty_state_show(Ui& ui, const EmptyState& state) {
  const Theme t = theme_for_ui(ui);
  EmptyStateLook look;
  look.compact = state.compact;
  look.tile = state.compact ? 36.0f : 44.0f;
  look.icon = state.compact ? 17.0f : 20.0f;
  look.surface = t.surface;
  look.text = t.text;
  look.text_muted = t.text_muted;
  look.accent = t.accent;
  look.accent_strong = t.accent_strong;
  look.dark = t.dark;
  FrameSettings frame;
  frame.inner_margin = FrameMargin::symmetric(18, state.compact ? 16 : 30);
  return frame_show(ui, frame, [&](Ui& inner) { empty_state_contents(inner, state, look); });
}

void empty_state_contents(Ui& ui, const EmptyState& state, const EmptyStateLook& look) {
  if (ui.layout.dir == LayoutDir::TopDown) {
    // A rectangle of zero height marks the full width as used without taking vertical room, so the
    // surrounding frame spans the region even when the centred pieces are narrow.
    ui_grow_used(ui, {ui.cursor, {ui.cursor.x + available_size(ui).x, ui.cursor.y}});
  }
  ChildSpec body;
  body.layout = Layout::centered(LayoutDir::TopDown);
  ui_child(ui, std::move(body), [&](Ui& b) { empty_state_body(b, state, look); });
}

void empty_state_body(Ui& ui, const EmptyState& state, const EmptyStateLook& look) {
  // Set before the first allocation so that the spacing applies to every piece below.
  ui_style_mut(ui).spacing.item_spacing.y = 7.0f;
  const float halo_side = look.tile + (look.compact ? 8.0f : 14.0f);
  const Response halo = allocate(ui, {halo_side, halo_side}, Sense::hover());
  // The halo's room is already taken at this point; being out of view skips only the painting.
  // Halo, tile and icon share one centre, and a regular halo is 44 + 14 = 58 wide, leaving a rim
  // of 7 around the tile.
  if (halo.visible) {
    RectShape h;
    h.rect = halo.rect;
    h.corner_radius = CornerRadius::same(look.compact ? 13 : 17);
    h.fill = color_from_straight(look.accent.r, look.accent.g, look.accent.b, look.dark ? 18 : 12);
    painter_add_shape(ui.painter, h);
    const Vec2 c = halo.rect.center();
    RectShape tile;
    tile.rect = {{c.x - look.tile * 0.5f, c.y - look.tile * 0.5f}, {c.x + look.tile * 0.5f, c.y + look.tile * 0.5f}};
    tile.corner_radius = CornerRadius::same(look.compact ? 10 : 13);
    tile.fill = color_mix(look.surface, look.accent, look.dark ? 0.16f : 0.1f);
    painter_add_shape(ui.painter, tile);
    const float half = look.icon * 0.5f;
    paint_icon(state.icon, ui.painter, {{c.x - half, c.y - half}, {c.x + half, c.y + half}}, look.accent_strong);
  }
  ui.cursor.y += 4.0f;
  LabelOptions title;
  title.font = FontSelection{std::string(kProportional), look.compact ? 14.0f : 16.5f};
  title.color = look.text;
  title.elide_width = available_size(ui).x;
  label(ui, state.title, title);
  if (!state.description.empty()) {
    // With 500 available the column is 360 wide and starts 70 in. With 60 available the lower
    // bound gives 80, so the column starts 10 left of the region and overhangs it equally on both
    // sides.
    const float width = std::clamp(available_size(ui).x, 80.0f, 360.0f);
    const Rect room = ui_remaining_rect(ui);
    const float left = room.min.x + (room.width() - width) * 0.5f;
    ChildSpec column;
    column.layout = Layout::centered(LayoutDir::TopDown);
    column.max_rect = Rect{{left, ui.cursor.y}, {left + width, room.max.y}};
    ui_child(ui, std::move(column), [&](Ui& c) { empty_state_description(c, state.description, look); });
  }
  ui.cursor.y += 6.0f;
  allocate(ui, {available_size(ui).x, ui.style->spacing.interact_size.y}, Sense::hover());
}

void empty_state_description(Ui& ui, std::string_view description, const EmptyStateLook& look) {
  LabelOptions options;
  options.font = FontSelection{std::string(kProportional), 12.0f};
  options.color = look.text_muted;
  // Inside the column this is the clamped width chosen by the body, not the width of the whole
  // block.
  options.wrap_width = available_size(ui).x;
  label(ui, description, options);
}

}  // namespace zintu
