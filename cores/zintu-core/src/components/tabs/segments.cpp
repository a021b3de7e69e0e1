/*
 * Measures segment labels, lists the segments that can be stepped to, and fits and paints labels.
 * Both segment_label_fit overloads wrap their layout call in a lambda and share the steps in
 * `fit`, so real fonts and a plain glyph source are cut by the same rules.
 */
#include "components/tabs/segments.hpp"

#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr std::string_view kEllipsisText = "\xE2\x80\xA6";  // …

// The two overloads let `fit` read a width from a layout held by value or by shared pointer.
float width_of(const TextLayout& l) { return l.width; }
float width_of(const std::shared_ptr<const TextLayout>& l) { return l->width; }

// The fitting steps over any layout function (text, elide width or none) -> something with a width.
template <class Lay, class Out>
Out fit(Lay lay, std::string_view text, float max_width) {
  auto whole = lay(text, std::nullopt);
  // The half pixel of tolerance keeps a text of 80.4 whole in a room of 80.
  if (width_of(whole) <= max_width + 0.5f) return {std::move(whole), false};
  auto dots = lay(kEllipsisText, std::nullopt);
  // Negated on purpose: comparisons with NaN are false, so a NaN room fails the test above and
  // ends here with the dots alone.
  if (!(max_width >= width_of(dots))) return {std::move(dots), true};
  return {lay(text, max_width + 0.5f), true};
}

}  // namespace

std::vector<float> segment_galleys_collect(KitContext& ctx, std::span<const Segment> segments, float font_size) {
  std::vector<float> out;
  out.reserve(segments.size());
  const FontSelection font{std::string(kProportional), font_size};
  for (const Segment& s : segments) {
    const float label = layout_text_galley(ctx, s.label, font, kPlaceholderColor)->width;
    out.push_back(label + (s.icon != kNoIcon ? 38.0f : 22.0f));
  }
  return out;
}

std::vector<std::size_t> segment_rects_collect(std::span<const Segment> segments, const Ui& ui) {
  std::vector<std::size_t> out;
  if (!ui.enabled) return out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // Enabled, disabled, enabled gives {0, 2}.
    if (segments[i].enabled) out.push_back(i);
  }
  return out;
}

FittedLabel segment_label_fit(KitContext& ctx, std::string_view text, const FontSelection& font, float max_width) {
  const auto lay = [&](std::string_view t, std::optional<float> elide) {
    // Laid out in the placeholder colour, so the real one can be chosen at painting without
    // another layout.
    const TextRun run{t, kPlaceholderColor};
    return layout_text_runs(ctx, std::span(&run, 1), font, TextWrap{INFINITY, elide});
  };
  return fit<decltype(lay), FittedLabel>(lay, text, max_width);
}

FittedLayout segment_label_fit(const GlyphSource& source, std::string_view text, float max_width) {
  const auto lay = [&](std::string_view t, std::optional<float> elide) {
    const TextRun run{t, kPlaceholderColor};
    return layout_text(source, std::span(&run, 1), TextWrap{INFINITY, elide});
  };
  return fit<decltype(lay), FittedLayout>(lay, text, max_width);
}

void paint_segment_label(const Painter& painter, std::shared_ptr<const TextLayout> label, Color color, Vec2 pos) {
  if (!label) return;
  TextShape shape;
  shape.pos = pos;
  shape.layout = std::move(label);
  shape.fallback_color = color;
  painter_add_shape(painter, std::move(shape));
}

}  // namespace zintu
