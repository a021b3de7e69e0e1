/*
 * Builds the two layers of a palette from the kit's layer area: a display-wide rectangle that
 * takes clicks, and a layer whose frame runs the caller's body.
 */
#include "components/palette_frame.hpp"

#include "primitives/context.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

Response palette_scrim(Ui& ui, WidgetId palette_id, std::uint8_t alpha, std::uint8_t corner_radius) {
  const WidgetId scrim_id = salted_id(palette_id, "scrim");
  const Vec2 display = ui.ctx->display_size;
  // The rectangle starts at 0, 0, so the display's size is also its lower right corner.
  const Rect usable{{0, 0}, {sanitize_length(display.x), sanitize_length(display.y)}};
  LayerSettings s;
  s.id = scrim_id;
  s.order = LayerOrder::Foreground;
  s.pos = usable.min;
  Response out;
  layer_area_show(ui, s, [&](Ui& area) {
    // The response is assigned from inside the layer's callback; without that run the default one
    // would be returned.
    out = allocate_rect(area, scrim_id, usable, Sense::click_and_focus());
    if (alpha > 0 && out.visible) {
      RectShape scrim;
      scrim.rect = usable;
      scrim.corner_radius = CornerRadius::same(corner_radius);
      scrim.fill = black_alpha(alpha);
      painter_add_shape(area.painter, scrim);
    }
  });
  return out;
}

FrameSettings palette_panel_frame(const Theme& theme) {
  FrameSettings f;
  f.corner_radius = CornerRadius::same(12);
  f.stroke = {1.0f, theme.border};
  f.fill = theme.surface_raised;
  f.shadow = theme.dark ? Shadow{black_alpha(168), 0, 18, 44, 0} : Shadow{black_alpha(36), 0, 14, 36, 0};
  return f;
}

LayerResult command_palette_frame(Ui& ui, const LayerSettings& area, const Theme& theme, FnRef<void(Ui&)> body) {
  const FrameSettings frame = palette_panel_frame(theme);
  // The lambda captures the frame by reference, so it must run before this function returns.
  return layer_area_show(ui, area, [&](Ui& layer) { frame_show(layer, frame, body); });
}

}  // namespace zintu
