// Painting and measuring routines that several widgets share: the vertical-gradient rounded fill, the soft
// shadow, the two-ring focus outline, and the measuring loops of the tab strip and the key caps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "primitives/icons.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"

namespace zintu {

class KitContext;
struct Ui;

// The two colours of a vertical gradient.
struct GradientColors {
  Color top;
  Color bottom;
};

// Fills a rounded rectangle with a vertical gradient from top to bottom (smoothstep, channels interpolated as
// stored): a mesh of at most 49 rows (98 vertices, 288 indices) whose top and bottom bands follow the corners'
// quarter circles. Equal colours give one filled rectangle; a side of 0.5 pixels or less gives nothing.
void rounded_path(const Painter& painter, const Rect& rect, CornerRadius corner_radius, GradientColors colors);

// A soft shadow under a rounded rectangle (shadow_shape); nothing for a side of 1 pixel or less or a
// transparent colour.
void paint_shadow_rect(const Painter& painter, const Rect& rect, CornerRadius corner_radius, const Shadow& shadow);

// The keyboard-focus outline: a 3-wide ring outside the rectangle grown by 1.5 (radii + 2, at most 255) in the
// colour's red, green and blue times 44/255 at alpha 44, and a 1.5-wide ring inside the rectangle in the colour.
void paint_focus_ring(const Painter& painter, const Rect& rect, CornerRadius corner_radius, Color color);

// One tab of a tab strip: an optional badge text, the label and an icon (kNoIcon: none).
struct TabInput {
  std::optional<std::string_view> badge;
  std::string_view label;
  Icon icon = kNoIcon;
};

struct MeasuredTab {
  std::shared_ptr<const TextLayout> label;
  float width = 0.0f;
  std::shared_ptr<const TextLayout> badge;  // null: no badge
};

// Lays out each tab's label (and badge) in the region's context and appends one measured tab per tab:
// width = max(icon part + label width + badge part + 20, 52), the icon part icon_size + 5 when there is an
// icon, the badge part badge width + 18 when there is a badge. (The screens call this tab_label_layouts.)
void measure_tabs(std::span<const TabInput> tabs, Ui& ui, const FontSelection& label_font,
                  const FontSelection& badge_font, float icon_size, std::vector<MeasuredTab>& out);

// Appends, per key name, the width of its key cap: max(text width + 11, 20), the name laid out on one line in
// the font and colour.
void layout_key_cap_texts(std::span<const std::string_view> names, const FontSelection& font, Color color,
                          KitContext& ctx, std::vector<float>& out);

}  // namespace zintu
