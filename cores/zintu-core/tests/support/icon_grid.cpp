/*
 * Lays icons out in a grid of cells, paints them through the kit painter and judges the rendered
 * pixels. write_icon_sheets stacks four grids in one image, renders it once per theme, saves it,
 * samples the background from a gap and runs both checks against that colour. Drawing and checking
 * take their boxes from the same square() and cell(), so they agree on where an icon belongs.
 */
#include "support/icon_grid.hpp"

#include <algorithm>
#include <cstdlib>

#include "primitives/icons.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintutest {

// Rounds up so that a part-filled last row counts: with 23 columns, 230 icons give 252 / 23 = 10
// rows and 231 would give 11.
int IconGrid::rows() const { return (zintu::kIconCount + columns - 1) / columns; }

// Ids run left to right, then down. With 23 columns and 40 px cells, id 25 is column 2 of row 1,
// so its cell starts 80 px right of and 40 px below the origin.
PixelBox IconGrid::cell(int id) const {
  return {static_cast<int>(origin.x) + (id % columns) * cell_px, static_cast<int>(origin.y) + (id / columns) * cell_px,
          cell_px, cell_px};
}

PixelBox IconGrid::square(int id) const {
  const PixelBox c = cell(id);
  // The same space on every side: (40 - 32) / 2 = 4 px in the large grids, (16 - 10) / 2 = 3 px in
  // the small ones.
  const int inset = (cell_px - icon_px) / 2;
  return {c.x + inset, c.y + inset, icon_px, icon_px};
}

void draw_icon_grid(ImDrawList* draw_list, const IconGrid& grid) {
  zintu::Painter painter;
  painter.draw_list = draw_list;
  painter.clip_rect = {{grid.origin.x, grid.origin.y},
                       {grid.origin.x + static_cast<float>(grid.width()), grid.origin.y + static_cast<float>(grid.height())}};
  for (int id = 0; id < zintu::kIconCount; ++id) {
    const PixelBox s = grid.square(id);
    const zintu::Rect rect{{static_cast<float>(s.x), static_cast<float>(s.y)},
                           {static_cast<float>(s.x + s.width), static_cast<float>(s.y + s.height)}};
    zintu::paint_icon(static_cast<zintu::Icon>(id), painter, rect, grid.colour);
  }
}

std::vector<std::string> icon_grid_faults(const RenderedImage& image, const IconGrid& grid, Rgb background) {
  std::vector<std::string> faults;
  for (int id = 0; id < zintu::kIconCount; ++id) {
    const PixelBox s = grid.square(id);
    const PixelBox c = grid.cell(id);
    if (ink_pixels(image, background, s) == 0) faults.push_back("icon " + std::to_string(id) + " has no ink");
    // Anti-aliasing may reach one pixel past the square; anything beyond heads for the neighbouring cell.
    const PixelBox margin{s.x - 1, s.y - 1, s.width + 2, s.height + 2};
    // Needs an inset of at least 1 px: then the margin box lies within the cell, and the unsigned
    // difference is the ink between the two.
    const std::size_t outside = ink_pixels(image, background, c) - ink_pixels(image, background, margin);
    if (outside > 0) {
      faults.push_back("icon " + std::to_string(id) + " inks " + std::to_string(outside) + " pixels outside its square");
    }
  }
  return faults;
}

std::uint64_t icon_grid_ink(const RenderedImage& image, const IconGrid& grid, Rgb background) {
  std::uint64_t ink = 0;
  // The bounds are cut to the image, so the loops index only pixels that rgba holds.
  const int x0 = std::max(static_cast<int>(grid.origin.x), 0);
  const int y0 = std::max(static_cast<int>(grid.origin.y), 0);
  const int x1 = std::min(x0 + grid.width(), image.width);
  const int y1 = std::min(y0 + grid.height(), image.height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* px = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
      // One pixel adds its largest channel difference: (10,20,30) on (13,15,19) differs by 3, 5
      // and 11 and adds 11.
      ink += static_cast<std::uint64_t>(std::max({std::abs(px[0] - background.r), std::abs(px[1] - background.g),
                                                  std::abs(px[2] - background.b)}));
    }
  }
  return ink;
}

std::vector<std::string> write_icon_sheets(const std::filesystem::path& out) {
  // Four grids one above the other: 32 px opaque, 32 px at alpha 128, 10 px opaque, 10 px at alpha 128.
  constexpr int kGap = 8;
  IconGrid grids[4];
  float y = 0;
  for (int g = 0; g < 4; ++g) {
    grids[g].icon_px = g < 2 ? 32 : 10;
    grids[g].cell_px = g < 2 ? 40 : 16;
    grids[g].origin = {0, y};
    // With 230 icons the grids are 400, 400, 160 and 160 px high, so they start at 0, 408, 816 and
    // 984. y ends at 1152, and the image leaves out the last gap: 1144 px.
    y += static_cast<float>(grids[g].height() + kGap);
  }
  std::vector<std::string> faults;
  auto harness = RenderHarness::open(grids[0].width(), static_cast<int>(y) - kGap);
  if (!harness) return {harness.error().text()};
  for (const bool dark : {true, false}) {
    const zintu::Theme theme = dark ? zintu::theme_dark() : zintu::theme_light();
    const zintu::Color text = theme.text;
    for (int g = 0; g < 4; ++g) {
      // Even indices are opaque and odd ones translucent; the comparison of g with g + 1 below
      // relies on this order.
      grids[g].colour = g % 2 == 0 ? text : zintu::color_from_straight(text.r, text.g, text.b, 128);
    }
    const zintu::Color bg = theme.background;
    const RenderedImage image = (*harness)->render_frame(
        [&] {
          for (const IconGrid& grid : grids) draw_icon_grid(ImGui::GetForegroundDrawList(), grid);
        },
        ImVec4(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f));
    const std::string name = dark ? "kit-icons-dark" : "kit-icons-light";
    // A failed write is noted and the checks go on, since they read the image in memory.
    if (auto written = write_png(image, out / (name + ".png")); !written) faults.push_back(written.error().text());
    // The clear colour as GL gives it back: the gap below the first grid, which nothing paints.
    const std::uint8_t* gap = image.rgba.data() + static_cast<std::size_t>(grids[0].height() + kGap / 2) * image.width * 4;
    const Rgb background{gap[0], gap[1], gap[2]};
    for (int g = 0; g < 4; ++g) {
      const std::string which = name + " " + std::to_string(grids[g].icon_px) + " px" + (g % 2 == 0 ? "" : " at alpha 128");
      for (const std::string& fault : icon_grid_faults(image, grids[g], background)) faults.push_back(which + ": " + fault);
    }
    for (int g = 0; g < 4; g += 2) {
      // Equal ink is a fault too, as it would mean that the alpha had no effect.
      if (icon_grid_ink(image, grids[g + 1], background) >= icon_grid_ink(image, grids[g], background)) {
        faults.push_back(name + " " + std::to_string(grids[g].icon_px) + " px: the alpha-128 grid is not fainter than the opaque one");
      }
    }
  }
  return faults;
}

}  // namespace zintutest
