// What an allocation senses (Sense) and what it reports back (Response): the interaction result every kit
// widget returns. A widget reads `visible` right after allocating and returns early when it is false, so a
// clipped widget costs no painting and no text layout; widget_visuals (style.hpp) picks its look from the rest.
#pragma once

#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace zintu {

struct Sense {
  bool click = false;  // pointer clicks, and Space or Enter while focused
  bool drag = false;   // pointer drags
  bool focus = false;  // takes part in the keyboard focus chain

  static constexpr Sense hover() { return {}; }
  static constexpr Sense clicks() { return {true, false, false}; }
  static constexpr Sense click_and_focus() { return {true, false, true}; }
  static constexpr Sense drags() { return {false, true, false}; }
  static constexpr Sense focusable() { return {false, false, true}; }
  // Whether the pointer acts on it (a focus-only allocation is not interactive).
  constexpr bool interactive() const { return click || drag; }
  friend bool operator==(const Sense&, const Sense&) = default;
};

struct Response {
  WidgetId id = 0;
  Rect rect;
  Sense sense;
  bool enabled = true;          // the region was enabled
  // On screen: Dear ImGui's ItemAdd kept the rectangle (it meets the ImGui window's clip rectangle, or it is
  // ImGui's active item) and it meets the region's clip rectangle. False for a response no allocation made.
  bool visible = false;
  bool hovered = false;         // the pointer is over it (and nothing above it takes the pointer)
  bool pressed = false;         // the primary button is held down on it
  bool clicked = false;         // a primary click, or Space or Enter while it has the keyboard focus
  bool activated_by_key = false;  // the click came from Space or Enter
  bool double_clicked = false;
  bool triple_clicked = false;
  bool drag_started = false;    // a drag began on it in this frame
  bool drag_stopped = false;    // its drag ended in this frame (the primary button was released)
  Vec2 drag_delta;              // pointer movement of this frame while it is dragged
  bool has_focus = false;
  bool gained_focus = false;    // has the focus now and did not at the end of the previous frame
  bool changed = false;         // the widget changed its value in this frame (set by the widget)
};

// Folds a part's response into a composite widget's (tab strips, segmented controls): the rectangles joined,
// the flags OR-ed; the id and `visible` stay the composite's.
inline void merge_response(Response& all, const Response& part) {
  all.rect = rect_union(all.rect, part.rect);
  all.hovered |= part.hovered;
  all.pressed |= part.pressed;
  all.clicked |= part.clicked;
  all.activated_by_key |= part.activated_by_key;
  all.double_clicked |= part.double_clicked;
  all.triple_clicked |= part.triple_clicked;
  all.has_focus |= part.has_focus;
  all.gained_focus |= part.gained_focus;
  all.changed |= part.changed;
}

}  // namespace zintu
