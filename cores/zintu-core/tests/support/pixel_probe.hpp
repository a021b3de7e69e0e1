// What a real window shows, read from outside through ImageMagick's import on the session's display: the
// colour of one pixel of the root window, a comparison with a tolerance, and PNG screenshots kept for a person
// to look at. Every wait uses platformtest::wait_seconds().
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "support/wait.hpp"

namespace zintutest {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "#RRGGBB" (the # optional); nothing for any other text.
std::optional<Rgb> rgb_from_hex(std::string_view text);
// "#RRGGBB" in upper case.
std::string rgb_hex(const Rgb& c);

// A premultiplied colour painted over an opaque one, as the window shows it.
Rgb over(zintu::Color top, zintu::Color under);

// Whether every channel differs by at most `tolerance`.
bool rgb_near(const Rgb& a, const Rgb& b, int tolerance);

// The colour of the root window's pixel at `at` (rounded to whole pixels), or nothing when import failed.
std::optional<Rgb> probe_pixel(zintu::Vec2 at);

// Probes `at` until its colour is within `tolerance` of `expected`; the last colour seen (nothing when no probe
// worked), so a failing test can say what the pixel showed.
struct ProbeResult {
  bool matched = false;
  std::optional<Rgb> last;
  std::string describe() const;  // "#RRGGBB" or "no pixel"
};
ProbeResult wait_for_pixel(zintu::Vec2 at, const Rgb& expected, int tolerance,
                           double seconds = platformtest::wait_seconds());

// The window (an X id as xdotool prints it) as it shows on screen, written as a PNG; false when import failed.
bool save_window_png(const std::string& window, const std::filesystem::path& png);

}  // namespace zintutest
