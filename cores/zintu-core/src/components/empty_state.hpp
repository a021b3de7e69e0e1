// The empty state: a padded block with an icon, a title and a description, shown where a view has nothing to
// show yet, and its content pieces (empty_state_contents, the body, the description row).
#pragma once

#include <cstdint>
#include <string_view>

#include "primitives/color.hpp"
#include "primitives/icons.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;
struct Theme;

struct EmptyState {
  std::string_view title;
  std::string_view description;  // empty: no description column
  Icon icon = kNoIcon;
  bool compact = false;
};

// The colours and sizes the body draws with.
struct EmptyStateLook {
  float tile = 44.0f;  // the icon tile's side T (36 compact)
  float icon = 20.0f;  // the icon's side I (17 compact)
  bool compact = false;
  Color surface, text, text_muted, accent, accent_strong;
  bool dark = true;
};

// A frame without fill, stroke or radius, inner margins 18 left and right and 30 (compact 16) top and bottom,
// holding empty_state_contents. Returns the frame's response.
Response empty_state_show(Ui& ui, const EmptyState& state);

// In a top-down region it first takes the whole available width; then the body in a centred top-down child.
void empty_state_contents(Ui& ui, const EmptyState& state, const EmptyStateLook& look);

// Top to bottom, 7 apart, centred: the icon halo (T + 14 square, T + 8 compact; radius 17, 13 compact; accent at
// alpha 18 dark, 12 light) with the tile (T square, radius 13, 10 compact, mix(surface, accent, 0.16 dark, 0.1
// light)) and the icon (I square, accent_strong) centred in it, allocated without interaction; 4 space; the
// title at 16.5 (14 compact) in `text`, cut with "…" at the available width; with a description, a centred
// column of clamp(available width, 80, 360) holding empty_state_description; 6 space; an empty row of the
// available width and the interactive row height (the actions row).
void empty_state_body(Ui& ui, const EmptyState& state, const EmptyStateLook& look);

// The description at 12 points in `text_muted`, wrapped at the region's width.
void empty_state_description(Ui& ui, std::string_view description, const EmptyStateLook& look);

}  // namespace zintu
