// The spinner: a turning arc that says work is under way. One full turn a second, timed by the frame's input
// clock (so a test's clock drives it), and while it is drawn it asks for the next frame 1/30 s later, so it
// keeps turning without input; once it is no longer drawn nothing asks.
#pragma once

#include <optional>

#include "primitives/color.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

struct Spinner {
  std::optional<float> size;    // the side of its square; unset: the style's interaction height
  std::optional<Color> color;   // unset: the theme's accent
};

// The arc's start angle in radians at time `seconds`: one turn a second, in [0, 2π). Pure.
float spinner_angle(double seconds);

// Allocates the square at the region's cursor and paints the arc (three quarters of a circle, 2 px wide).
Response spinner_show(Ui& ui, const Spinner& spinner = {});

}  // namespace zintu
