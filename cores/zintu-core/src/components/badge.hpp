// The badge, a small rounded label in one of five tones for short states and counts, and the toolbar
// separator, a thin vertical line between groups of toolbar buttons. Both sense hover only: a screen that acts
// on a badge click senses the click itself over the rectangle badge_show returns.
#pragma once

#include <string_view>

#include "components/button.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;
struct Theme;

struct Badge {
  std::string_view text;
  Tone tone = Tone::Neutral;
};

// The badge colour of a tone: Neutral text_muted, Accent accent_strong, Success success, Warning warning,
// Danger danger (None as Neutral). Pure.
Color badge_color(const Theme& theme, Tone tone);

// Lays the text out at 11 points, allocates (text width + 14) × (text height + 6) sensing hover, paints the
// rectangle (radius 6) in the badge colour at alpha 20 and the text centred, publishes a label.
Response badge_show(Ui& ui, const Badge& badge);

// A 13 × 18 slot sensing hover with a 1-wide line in `border` down its middle (1 pixel short at both ends).
Response toolbar_separator(Ui& ui);

}  // namespace zintu
