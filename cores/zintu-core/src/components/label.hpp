// The label: one line of text, the kit's smallest widget and the shape every kit widget follows (Dear ImGui's
// TextEx and egui's Label::ui read the same way): lay the text out, allocate its size, return early when the
// response does not show, paint with the colour the response's state picks, publish the accessibility
// information, return the response.
#pragma once

#include <optional>
#include <string_view>

#include "primitives/color.hpp"
#include "primitives/response.hpp"
#include "primitives/style.hpp"

namespace zintu {

struct Ui;

struct LabelOptions {
  std::optional<FontSelection> font;  // unset: the region's body text style (proportional 12.5 without one)
  std::optional<Color> color;         // unset: the region's text colour for the label's state
  std::optional<float> elide_width;   // cut with "…" to this width (breaking anywhere)
  std::optional<float> wrap_width;    // wrapped to this width (unset: one line)
  Sense sense = Sense::hover();
};

// Shows the text on one line at the region's cursor under the next automatic id; line feeds count as spaces
// only when eliding, otherwise the text is laid out as it is (label texts have none). The region's text colour
// is its override text colour, else the foreground of the visuals the response picks (widget_visuals), so a
// clickable label follows hover and press. A label that does not show is measured and allocated but neither
// painted nor published. UI thread only; never fails.
Response label(Ui& ui, std::string_view text, const LabelOptions& options = {});

}  // namespace zintu
