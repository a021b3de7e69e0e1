// The kit's horizontal hairline between stacked pieces: a strip of the given width and 1 px height, allocated
// without interaction, with a 1 px line across it at its vertical centre.
#pragma once

#include "primitives/color.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

// Allocates the strip at the region's cursor and, when visible, draws the line in `color`. UI thread only.
Response horizontal_separator(Ui& ui, float width, Color color);

}  // namespace zintu
