// The segment helpers of the segmented control: each segment's natural width, the positions keyboard stepping
// may land on, a label fitted into its segment with "…", and the painting of a laid-out label in a colour
// (the tab strip paints its labels with it too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icons.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"

namespace zintu {

class KitContext;
struct Ui;
struct Painter;

struct Segment {
  std::string label;
  Icon icon = kNoIcon;
  bool enabled = true;
};

// Per segment, in order: its label laid out in the proportional family at `font_size`, plus 22, or plus 38 for
// a segment with an icon. Empty for no segments.
std::vector<float> segment_galleys_collect(KitContext& ctx, std::span<const Segment> segments, float font_size);

// The positions of the enabled segments, in order; none at all when the region is disabled.
std::vector<std::size_t> segment_rects_collect(std::span<const Segment> segments, const Ui& ui);

// A label fitted into max_width: the whole text when its width is at most max_width + 0.5; "…" alone when even
// that is wider than max_width (and for a NaN or negative width); otherwise the longest prefix that, followed
// by "…", is at most max_width + 0.5 wide. `truncated` tells whether it was cut. Linear in the text: the cut is
// the layout's own elision, which keeps exactly that longest prefix.
struct FittedLabel {
  std::shared_ptr<const TextLayout> layout;
  bool truncated = false;
};
FittedLabel segment_label_fit(KitContext& ctx, std::string_view text, const FontSelection& font, float max_width);

// The same over a glyph source of one size (tests, fuzzing).
struct FittedLayout {
  TextLayout layout;
  bool truncated = false;
};
FittedLayout segment_label_fit(const GlyphSource& source, std::string_view text, float max_width);

// Paints the label with its top-left corner at `pos`; `color` replaces the label's placeholder colour. The
// kit's painter of a laid-out text: the tab strip, menu rows and key caps paint their texts with it too.
void paint_segment_label(const Painter& painter, std::shared_ptr<const TextLayout> label, Color color, Vec2 pos);

}  // namespace zintu
