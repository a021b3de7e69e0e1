// The card: a rounded panel with an optional header (icon tile, title, subtitle, header actions), hover and
// emphasis feedback, and the caller's content inside; and the two pieces of its look that the kit shares,
// card_state_colors (fill and border from the state and the hover progress) and paint_card_emphasis (the glow
// of an emphasised card and its tinted outline), which the card calls every frame.
//
// The card passes `raised` as the state colours' first flag (the one that picks the raised base),
// `border_always` as `outlined` and `selected` as `emphasized`.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "primitives/color.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icons.hpp"
#include "primitives/ids.hpp"
#include "primitives/painter.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;
struct Theme;

// (fill, border) of a card. Base: surface_raised when raised, else surface. Emphasized: fill mixed toward
// accent_soft (0.65 dark, 0.52 light), border mix(border, accent, 0.78). Otherwise with progress > 0: fill
// mix(base, surface_raised, 0.65 progress), border mix(border, accent, 0.45 progress); at rest: fill base,
// border mix(base, border, 0.42 dark, 0.34 light). Not outlined (and not emphasized): the border scaled by the
// progress, transparent at rest. A NaN progress counts as 0. Pure.
std::pair<Color, Color> card_state_colors(const Theme& theme, bool raised, bool outlined, bool emphasized,
                                          float progress);

// Over an already painted card, when the rectangle shows in the region: emphasized, a 2.5-wide glow outside the
// rectangle grown by 1.5 (radii + 2, at most 255) in accent at alpha 0x24 (dark) or 0x1A (light); with an
// outline colour, a 1-wide stroke inside the rectangle in that colour scaled by 0.42 (dark) or 0.34 (light).
void paint_card_emphasis(Ui& ui, const Rect& rect, CornerRadius corner_radius, const Theme& theme, bool emphasized,
                         std::optional<Color> outline);

struct CardOptions {
  std::optional<float> width;       // the outer width
  std::optional<float> min_height;  // the least outer height
  std::optional<Color> outline;
  std::optional<WidgetId> id;
  std::optional<std::string_view> title;  // also the id salt and the accessibility label
  std::optional<std::string_view> subtitle;
  bool raised = false;
  bool border_always = false;
  bool interactive = false;
  bool selected = false;
  std::uint8_t size = 0;  // 0, 1, 2 (larger values act as 2): the inner margins
  Icon icon = kNoIcon;
  std::uint8_t radius = 10;
};

// The inner margins (horizontal, vertical) of a card size in the theme's density.
Vec2 card_margins(const Theme& theme, std::uint8_t size);

// Shows the card at the region's cursor and returns its response (of the card's rectangle; clicks and focus
// when interactive). With `width` the inner width is min(max(width − 2 mx − 2, 40), max(room, 40)); without it
// a card in a top-down region takes the whole available width and in a left-to-right one shrinks to its
// content. NaN, infinite, zero or negative widths and heights clamp by those rules (a NaN width as 40). The
// title and subtitle are cut with "…" at the header's width.
Response card_show(Ui& ui, const CardOptions& options, std::optional<FnRef<void(Ui&)>> header_actions,
                   FnRef<void(Ui&)> content);

}  // namespace zintu
