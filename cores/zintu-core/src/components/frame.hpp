// The frame: a padded, filled and stroked box around content, and the popup frame that tooltips and popups
// take from the style.
//
// A frame reserves its background slot first (a channel of an ImDrawListSplitter on the region's draw list),
// runs the content in a region shrunk by the outer margin, the stroke and the inner margin, and then paints
// shadow, fill and stroke into that earlier channel, so they lie under content that was measured before them.
// The shape log keeps the order of the calls: a frame's shadow, fill and stroke come after its content there.
#pragma once

#include <cstdint>
#include <optional>

#include "primitives/color.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/ids.hpp"
#include "primitives/painter.hpp"
#include "primitives/response.hpp"
#include "primitives/style.hpp"

namespace zintu {

struct Ui;

// Four margins in whole points, left, right, top, bottom (negative values pull inwards).
struct FrameMargin {
  std::int8_t left = 0;
  std::int8_t right = 0;
  std::int8_t top = 0;
  std::int8_t bottom = 0;
  static constexpr FrameMargin same(std::int8_t m) { return {m, m, m, m}; }
  static constexpr FrameMargin symmetric(std::int8_t x, std::int8_t y) { return {x, x, y, y}; }
  friend bool operator==(const FrameMargin&, const FrameMargin&) = default;
};

struct FrameSettings {
  Stroke stroke;  // inside the frame's edge; a NaN, infinite or negative width counts as 0
  Shadow shadow;
  FrameMargin inner_margin;
  Color fill;
  CornerRadius corner_radius;
  FrameMargin outer_margin;  // around the stroke
  friend bool operator==(const FrameSettings&, const FrameSettings&) = default;
};

// How the frame's own rectangle is sensed (a card senses clicks and focus on it); by default it only senses
// hover under the next automatic id.
struct FrameSense {
  std::optional<WidgetId> id;
  Sense sense = Sense::hover();
};

// Shows the content in a frame at the region's cursor and allocates the frame with its outer margin. The
// content's region is the region's remaining room shrunk by the margins and the stroke; the frame wraps what
// the content used (a region that lays out top to bottom is not filled unless the content fills it). Returns
// the response of the frame's rectangle (without the outer margin). The frame is painted only when that
// response is visible; the content always runs.
Response frame_show(Ui& ui, const FrameSettings& settings, FnRef<void(Ui&)> content, const FrameSense& sense = {});

// The toolkit's popup frame from the style: the window fill, the window stroke, the menu corner radius, the
// popup shadow and the menu margin as inner margin.
FrameSettings popup_frame_settings(const KitStyle& style);

}  // namespace zintu
