/*
 * Turns a text into a measured layout, allocates exactly that size and paints the layout at the
 * allocated corner. Colour is chosen after allocation, because the fallback depends on the
 * response's state.
 */
#include "components/label.hpp"

#include <span>
#include <string>

#include "primitives/a11y.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

// Returns a reference into the options, the region's style or the static fallback, so the result
// must be used while those are alive and unchanged.
const FontSelection& label_font(const Ui& ui, const LabelOptions& options) {
  static const FontSelection fallback{std::string(kProportional), 12.5f};
  if (options.font) return *options.font;
  const auto& body = ui.style->text.text_styles[static_cast<std::size_t>(TextStyle::Body)];
  return body ? *body : fallback;
}

}  // namespace

Response label(Ui& ui, std::string_view text, const LabelOptions& options) {
  // Laid out in the placeholder colour, so one layout serves every state and colour of the same text.
  const TextRun run{text, kPlaceholderColor};
  TextWrap wrap;
  wrap.elide_width = options.elide_width;
  if (options.wrap_width) wrap.wrap_width = *options.wrap_width;
  std::shared_ptr<const TextLayout> layout =
      layout_text_runs(*ui.ctx, std::span(&run, 1), label_font(ui, options), wrap);

  // The size has to be read here, as the layout is moved into the shape further down.
  const Response r = allocate(ui, {layout->width, layout->height}, options.sense);
  if (!r.visible) return r;

  const KitVisuals& visuals = ui.style->visuals;
  TextShape shape;
  shape.pos = r.rect.min;
  // The caller's colour wins over the style's override, and the override wins over the state's
  // colour.
  shape.fallback_color = options.color   ? *options.color
                         : visuals.override_text_color ? *visuals.override_text_color
                                                       : widget_visuals(visuals, r).fg_stroke.color;
  shape.layout = std::move(layout);
  painter_add_shape(ui.painter, std::move(shape));

  publish_widget_info(*ui.ctx, r, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::Label;
    info.enabled = r.enabled;
    info.label = std::string(text);
    return info;
  });
  return r;
}

}  // namespace zintu
