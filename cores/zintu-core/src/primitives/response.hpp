// What an allocation senses (Sense) and what it reports back (Response): the interaction result every kit
// widget returns.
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
  friend bool operator==(const Sense&, const Sense&) = default;
};

struct Response {
  WidgetId id = 0;
  Rect rect;
  Sense sense;
  bool enabled = true;          // the region was enabled
  bool hovered = false;         // the pointer is over it (and nothing above it takes the pointer)
  bool pressed = false;         // the primary button is held down on it
  bool clicked = false;         // a primary click, or Space or Enter while it has the keyboard focus
  bool activated_by_key = false;  // the click came from Space or Enter
  bool double_clicked = false;
  bool triple_clicked = false;
  bool drag_started = false;    // a drag began on it in this frame
  Vec2 drag_delta;              // pointer movement of this frame while it is dragged
  bool has_focus = false;
  bool gained_focus = false;    // has the focus now and did not at the end of the previous frame
  bool changed = false;         // the widget changed its value in this frame (set by the widget)
};

}  // namespace zintu
