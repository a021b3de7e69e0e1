// The icon grid of the contact sheet: the 230 icons in rows of cells, drawn through the kit painter, and the
// checks a rendered grid must pass: every cell has ink inside its icon's square, no ink leaves the square's
// one-pixel margin towards a neighbouring cell, and a translucent grid is fainter than an opaque one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "support/render_harness.hpp"

namespace zintutest {

struct IconGrid {
  int icon_px = 32;        // the side of each icon's square
  int cell_px = 40;        // the side of each cell; the square sits at its centre
  int columns = 23;
  zintu::Vec2 origin;      // the top-left corner of the first cell, in whole pixels
  zintu::Color colour;     // the icons' colour
  int rows() const;
  int width() const { return columns * cell_px; }
  int height() const { return rows() * cell_px; }
  // The pixels of icon id's square.
  PixelBox square(int id) const;
  PixelBox cell(int id) const;
};

// Paints the 230 icons of the grid into the draw list.
void draw_icon_grid(ImDrawList* draw_list, const IconGrid& grid);

// What a rendered grid does wrong, one text per fault ("icon 12 has no ink", "icon 40 inks 3 pixels outside
// its square"); empty when every cell passes.
std::vector<std::string> icon_grid_faults(const RenderedImage& image, const IconGrid& grid, Rgb background);

// The grid's total ink: the sum over its pixels of the largest channel difference from the background.
std::uint64_t icon_grid_ink(const RenderedImage& image, const IconGrid& grid, Rgb background);

// Renders the icon sheets of the dark and the light theme (the 230 icons at 32 px and at 10 px, each in the
// theme's text colour and at alpha 128) into out/kit-icons-dark.png and out/kit-icons-light.png, and checks
// them: every grid passes icon_grid_faults and each translucent grid is fainter than its opaque one. Returns
// the faults found (a sheet that cannot be rendered or written is one), printed by the caller.
std::vector<std::string> write_icon_sheets(const std::filesystem::path& out);

}  // namespace zintutest
