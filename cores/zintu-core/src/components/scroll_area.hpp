// The scroll area: content in a scrolled, clipped region (a Dear ImGui child window without background) with
// scroll bars styled from the kit's ScrollStyle (KitStyle::spacing.scroll unless the area gives its own, such
// as the solid bars the application's cards, rails and Deliver page use).
#pragma once

#include <cmath>
#include <optional>

#include "primitives/color.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"
#include "primitives/style.hpp"

namespace zintu {

struct Ui;

// The bar's own colours, in place of the style's (track: the visuals' extreme background; handle, hovered and
// dragged: the weak text colour). Solid bars show them as they are; a floating bar's fade by the opacities.
struct ScrollBarColours {
  Color track;
  Color handle;
  Color hovered;
  Color dragged;
  friend bool operator==(const ScrollBarColours&, const ScrollBarColours&) = default;
};

struct ScrollAreaSettings {
  WidgetId id = 0;                       // derived from the enclosing widget's id and a salt
  Vec2 max_size{INFINITY, INFINITY};     // the largest size it takes before it scrolls
  bool shrink_to_content = true;         // no taller than the content was in the last pass
  Vec2 min_scrolled_size{64.0f, 64.0f};  // the least size while the content is larger
  std::optional<ScrollStyle> bars;       // unset: the region's style's scroll bars
  bool always_show_vertical_bar = false;       // the vertical bar shows even when the content fits
  bool vertical_only = false;                  // never scrolls sideways: the horizontal offset stays 0
  std::optional<ScrollBarColours> bar_colours;  // unset: the style's colours
  std::optional<float> vertical_offset;        // set: the offset this pass shows (clamped, see below)
  bool stick_to_end = false;  // while the view is at the end, it follows the end as the content grows
};

// What the area kept between passes, under area / "zintu-scroll".
struct ScrollAreaState {
  Vec2 content_size;
  bool hovered = false;
  bool at_end = false;   // the view showed the end of the content (stick_to_end follows it)
  float offset_y = 0.0f;  // the vertical offset the pass ended with
  friend bool operator==(const ScrollAreaState&, const ScrollAreaState&) = default;
};

struct ScrollOutput {
  WidgetId id = 0;
  Rect inner_rect;    // the visible part, on screen
  Vec2 content_size;  // what the content used in this pass
  Vec2 offset;        // how far it is scrolled
  WidgetId bar_id = 0;       // the vertical bar's interaction id: area / "zintu-scroll-bar"
  bool bar_dragged = false;  // the vertical bar is held by the pointer in this pass
};

// Runs the content once in the scrolled region at the region's cursor and allocates the area. Width: the
// available width, at most max_size.x. Height: the available height, at most max_size.y; with
// shrink_to_content at most the content's height of the last pass (asking for a repaint when that changed);
// and at least min(min_scrolled_size.y, content height). NaN, infinite or negative sizes count as no limit (a
// maximum) or 0 (a minimum). The wheel and the bars scroll it; the content is clipped to it.
//
// Offsets are whole pixels kept in float, as Dear ImGui keeps them: past 2^24 px of content (about 620,000
// rows of 27 px) an offset is exact only to 1 or 2 px, so a caller with taller content should lay out rows from
// the offset it reads back, not from one it computed. A vertical_offset is clamped to [0, the content height of
// the last pass less the viewport] (NaN: no offset set; +inf: the end); nothing here asserts. With
// stick_to_end the area, when it was at the end (within 1 px) at the start of the pass and the user did not
// scroll it up, moves to the new end; the move shows from the next pass, which it asks for.
ScrollOutput scroll_area_show(Ui& ui, const ScrollAreaSettings& settings, FnRef<void(Ui&)> content);

// Inside a scroll area's content: scrolls by the least amount that shows `rect` (a rectangle of the content on
// screen), to the nearest edge; nothing when it shows already. A rectangle taller than the area is aligned with
// the top. Takes effect in the next frame. Nothing outside a scroll area.
void scroll_into_view(Ui& content, const Rect& rect);

// The solid bars (a 10 px strip): 6 wide, a handle at least 12 long, inner margin 4, no outer margin; track opacity
// 0, 0.4, 0.7 and handle opacity 0, 0.6, 1.0 at rest, active and dragged, used only if made floating (solid: opaque).
ScrollStyle solid_scroll_bars();

}  // namespace zintu
