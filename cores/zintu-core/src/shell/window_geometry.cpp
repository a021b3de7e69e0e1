/*
 * Decides a window's size and position from plain rectangles, without calling the window system.
 * place_window picks a display, fits the size to it, and only then asks window_bars_visible
 * whether the saved position still works for that fitted size. Widths and areas are summed in 64
 * bits.
 */
#include "shell/window_geometry.hpp"

#include <algorithm>
#include <cstdint>

namespace zintu {

namespace {

// Length shared by the half-open spans [a0, a1) and [b0, b1); spans that only touch, or lie apart,
// give 0.
std::int64_t overlap(int a0, int a1, int b0, int b1) {
  return std::max<std::int64_t>(0, std::int64_t{std::min(a1, b1)} - std::max(a0, b0));
}

// A band of no width or height counts as visible, so a bar height of 0 switches its check off.
// With one display 1920 wide, a band 1000 wide at x = 1400 has 520 covered and passes; at x = 1500
// it has 420 and fails.
bool band_visible(int x, int y, int w, int h, std::span<const ScreenRect> usable) {
  if (w <= 0 || h <= 0) return true;
  std::int64_t covered = 0;
  for (const ScreenRect& d : usable) {
    // A display counts only if it holds the band's full height, so a band straddling two stacked
    // displays gets nothing from either.
    if (y < d.y || y + h > d.y + d.h) continue;
    covered += overlap(x, x + w, d.x, d.x + d.w);
  }
  return 2 * std::min<std::int64_t>(covered, w) >= w;
}

std::int64_t area_on(const ScreenRect& window, const ScreenRect& d) {
  return overlap(window.x, window.x + window.w, d.x, d.x + d.w) *
         overlap(window.y, window.y + window.h, d.y, d.y + d.h);
}

}  // namespace

bool window_bars_visible(const ScreenRect& window, std::span<const ScreenRect> usable, int title_band,
                         int status_band) {
  // A window lower than a band is tested over its whole height. window.h must not be negative,
  // since std::clamp needs ordered bounds.
  const int top = std::clamp(title_band, 0, window.h);
  const int bottom = std::clamp(status_band, 0, window.h);
  return band_visible(window.x, window.y, window.w, top, usable) &&
         band_visible(window.x, window.y + window.h - bottom, window.w, bottom, usable);
}

WindowPlacement place_window(std::span<const ScreenRect> usable, const PlacementWish& wish) {
  WindowPlacement placement;
  const int wanted_w = wish.saved_width.value_or(wish.default_width);
  const int wanted_h = wish.saved_height.value_or(wish.default_height);
  const bool has_saved_position = wish.saved_x && wish.saved_y;
  // The displays that are real areas; an empty one cannot hold a window.
  std::size_t chosen = usable.size();
  // Keeps the first display with a real area; chosen == usable.size() means none found yet.
  for (std::size_t i = 0; i < usable.size(); ++i) {
    if (usable[i].w > 0 && usable[i].h > 0 && chosen == usable.size()) chosen = i;
  }
  if (chosen == usable.size()) {
    placement.min_width = std::max(wish.min_width, 1);
    placement.min_height = std::max(wish.min_height, 1);
    placement.width = std::max(wanted_w, placement.min_width);
    placement.height = std::max(wanted_h, placement.min_height);
    if (has_saved_position) {
      placement.x = wish.saved_x;
      placement.y = wish.saved_y;
    }
    return placement;
  }
  if (has_saved_position) {
    const ScreenRect saved{*wish.saved_x, *wish.saved_y, std::max(wanted_w, 1), std::max(wanted_h, 1)};
    std::int64_t best = 0;
    for (std::size_t i = 0; i < usable.size(); ++i) {
      const std::int64_t area = area_on(saved, usable[i]);
      // Strictly greater, so a tie keeps the earlier display, and a saved window that touches no
      // display keeps the first real one.
      if (area > best) {
        best = area;
        chosen = i;
      }
    }
  }
  const ScreenRect& display = usable[chosen];
  // The minimum is fitted to the display first, which keeps the bounds of the next two clamps in
  // order. A minimum of 2000 on a display 1366 wide becomes 1366, and so does the width.
  placement.min_width = std::clamp(wish.min_width, 1, display.w);
  placement.min_height = std::clamp(wish.min_height, 1, display.h);
  placement.width = std::clamp(wanted_w, placement.min_width, display.w);
  placement.height = std::clamp(wanted_h, placement.min_height, display.h);
  if (has_saved_position &&
      window_bars_visible(ScreenRect{*wish.saved_x, *wish.saved_y, placement.width, placement.height}, usable,
                          wish.title_band, wish.status_band)) {
    placement.x = wish.saved_x;
    placement.y = wish.saved_y;
    return placement;
  }
  placement.x = display.x + (display.w - placement.width) / 2;
  placement.y = display.y + (display.h - placement.height) / 2;
  placement.centred = true;
  return placement;
}

}  // namespace zintu
