// Where the window opens and which position the state file may keep: a pure rule over the displays' usable
// areas (the screen without panels and docks), so that a window never opens larger than its display, and
// never with its title bar or status bar where no display shows them.
#pragma once

#include <optional>
#include <span>

namespace zintu {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// What the window would like: its default and minimum size, the size and position the state file saved (any
// of them absent), and how much of its top (the title bar) and of its bottom (the status bar) must show.
struct PlacementWish {
  int default_width = 0;
  int default_height = 0;
  int min_width = 0;
  int min_height = 0;
  std::optional<int> saved_width;
  std::optional<int> saved_height;
  std::optional<int> saved_x;
  std::optional<int> saved_y;
  int title_band = 32;
  int status_band = 24;
};

struct WindowPlacement {
  int width = 0;
  int height = 0;
  int min_width = 0;   // what the window may be shrunk to
  int min_height = 0;
  std::optional<int> x;  // absent: no display is known, the window system places it
  std::optional<int> y;
  bool centred = false;  // the position is the display's centre, not the saved one
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// True when both bands of the window (its top title_band rows, its bottom status_band rows) lie on the
// displays: each band's whole height inside displays that together hold at least half of its width.
bool window_bars_visible(const ScreenRect& window, std::span<const ScreenRect> usable, int title_band,
                         int status_band);

// The window's size and position. The display is the one that holds most of the saved window, else the first.
// The size is the saved one, else the default, clamped to that display's usable area and never below the
// minimum, which is itself clamped to the area. The saved position is kept when the window of that size shows
// both bars there (window_bars_visible); otherwise the window is centred on the display. Without displays the
// size is the wish's (never below the minimum) and the position is left to the window system.
WindowPlacement place_window(std::span<const ScreenRect> usable, const PlacementWish& wish);

}  // namespace zintu
