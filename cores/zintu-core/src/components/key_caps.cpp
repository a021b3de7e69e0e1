/*
 * Measures and paints keyboard keys as small caps, either inline at a place the caller gives or as
 * a row of caps with its own allocation. Both ways share paint_cap, which paints the box and then
 * the centred text. Text is laid out in the placeholder colour and gets its real colour when it is
 * painted.
 */
#include "components/key_caps.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "components/tabs/segments.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr float kInlineSize = 10.5f;
constexpr float kHintSize = 11.0f;
constexpr float kHintGap = 3.0f;

Color cap_fill(const Theme& theme) { return color_mix(theme.surface, theme.hover, 0.55f); }

// The cap and its text centred in it: the text's top-left at the cap's centre minus half the text's size.
void paint_cap(const Painter& painter, const Theme& theme, const Rect& cap, std::shared_ptr<const TextLayout> text) {
  painter_add_shape(painter, RectShape{cap, CornerRadius::same(5), cap_fill(theme), {}});
  const Vec2 c = cap.center();
  const Vec2 pos{c.x - text->width * 0.5f, c.y - text->height * 0.5f};
  paint_segment_label(painter, std::move(text), theme.text_muted, pos);
}

FontSelection proportional(float size) { return {std::string(kProportional), size}; }

}  // namespace

KeyCapMeasure key_cap_measure(KitContext& ctx, std::string_view text) {
  KeyCapMeasure out;
  out.text = layout_text_galley(ctx, text, proportional(kInlineSize), kPlaceholderColor);
  // A text 6 wide gets the minimum of 20, one 24 wide gets 34.
  out.width = std::max(out.text->width + 10.0f, 20.0f);
  return out;
}

float paint_key_cap(const Painter& painter, const Theme& theme, std::string_view text, float right_x, float centre_y) {
  // The measuring below needs the painter's context, so this check has to come first.
  if (painter.ctx == nullptr) return 0.0f;
  KeyCapMeasure m = key_cap_measure(*painter.ctx, text);
  const Rect cap{{right_x - m.width, centre_y - 9.0f}, {right_x, centre_y + 9.0f}};
  paint_cap(painter, theme, cap, std::move(m.text));
  return m.width;
}

Response shortcut_hint_show(const KeyHint& hint, Ui& ui) {
  const Theme theme = theme_for_ui(ui);
  // A single key is viewed as a list of one, without a copy; the span points into `hint`.
  const std::span<const std::string_view> keys = hint.key ? std::span(&*hint.key, 1) : hint.keys;
  if (keys.empty()) return allocate(ui, {0.0f, 0.0f}, Sense::hover());

  std::vector<float> widths;
  widths.reserve(keys.size());
  layout_key_cap_texts(keys, proportional(kHintSize), kPlaceholderColor, *ui.ctx, widths);
  // Caps 20 and 34 wide give 20 + 3 + 34 = 57. The empty list has returned above, so size() - 1
  // cannot wrap around.
  float total = kHintGap * static_cast<float>(keys.size() - 1);
  for (const float w : widths) total += w;
  const Response r = allocate(ui, {total, 20.0f}, Sense::hover());

  // Runs before the visibility check, so a hint that is not visible still gets here.
  publish_widget_info(*ui.ctx, r, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::Label;
    info.enabled = r.enabled;
    std::string joined;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i > 0) joined += " + ";
      joined += keys[i];
    }
    info.label = std::move(joined);
    return info;
  });
  if (!r.visible) return r;

  // Walks with the same widths and gap that made up the total, so the last cap ends at the
  // allocation's right edge.
  float x = r.rect.min.x;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Rect cap{{x, r.rect.min.y}, {x + widths[i], r.rect.min.y + 19.0f}};
    paint_cap(ui.painter, theme, cap, layout_text_galley(*ui.ctx, keys[i], proportional(kHintSize), kPlaceholderColor));
    x += widths[i] + kHintGap;
  }
  return r;
}

}  // namespace zintu
