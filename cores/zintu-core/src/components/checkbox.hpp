// The kit's boolean control: a sliding switch. A pill-shaped track 32 wide turns from a neutral colour to the
// accent as its white knob slides from the left end to the right one. The label is drawn right of the track,
// or, for a bare switch, offered as its tooltip. A click (pointer or keyboard) flips the caller's bool in place
// in the frame of the click; the widget reports itself as a checkbox. Its state: the transitions under its id /
// "checked" and / "hover".
#pragma once

#include <string_view>

#include "primitives/response.hpp"

namespace zintu {

struct Ui;

struct Checkbox {
  bool* value = nullptr;   // the caller's bool, flipped on a click; null: shown off and never flipped
  std::string_view label;  // also the accessibility label
  bool show_label = true;  // false: the label is the tooltip
};

// Allocates 32 (or 32 + 8 + label width when the label is shown) by 28 (comfortable) or 24 (compact), senses
// click and focus, flips the value on a click (marking the response changed and consuming the activation keys),
// publishes its state after the flip and paints the track, the hover ring (accent faded to 0.35 × hover in
// linear light), the knob (radius 7, 6 while pressed) with its shadow, the label and the focus ring. Without
// the label shown, returns what kit_tooltip_show returns.
Response checkbox_show(Ui& ui, const Checkbox& checkbox);

}  // namespace zintu
