/*
 * Reads the screen by running ImageMagick's import, turns its text output into an Rgb and compares
 * colours channel by channel. wait_for_pixel repeats probe_pixel until rgb_near accepts the colour
 * or the time is up. The hex and blending helpers work on values alone and need no display.
 */
#include "support/pixel_probe.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "support/x_session.hpp"

namespace zintutest {

namespace {

constexpr const char* kImport = "/usr/bin/import";

std::optional<int> hex_pair(std::string_view two) {
  unsigned v = 0;  // unsigned, so that no sign is read
  const auto [end, error] = std::from_chars(two.data(), two.data() + two.size(), v, 16);
  // from_chars stops at the first character that is no hex digit, so "1G" would read as 1; the end
  // check refuses it.
  if (error != std::errc() || end != two.data() + two.size()) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

std::optional<Rgb> rgb_from_hex(std::string_view text) {
  if (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  const auto r = hex_pair(text.substr(0, 2));
  const auto g = hex_pair(text.substr(2, 2));
  const auto b = hex_pair(text.substr(4, 2));
  if (!r || !g || !b) return std::nullopt;
  return Rgb{*r, *g, *b};
}

std::string rgb_hex(const Rgb& c) { return fmt::format("#{:02X}{:02X}{:02X}", c.r, c.g, c.b); }

Rgb over(zintu::Color top, zintu::Color under) {
  // top is premultiplied, so its channel is added as it is and only the lower colour is scaled.
  // With t = 100, alpha 128 and u = 200 this is 100 + 200 * 127 / 255 = 199, the division rounding
  // down.
  const auto ch = [&](int t, int u) { return t + u * (255 - top.a) / 255; };
  return {ch(top.r, under.r), ch(top.g, under.g), ch(top.b, under.b)};
}

bool rgb_near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::optional<Rgb> probe_pixel(zintu::Vec2 at) {
  const auto x = std::lround(at.x);
  const auto y = std::lround(at.y);
  if (x < 0 || y < 0) return std::nullopt;
  // One pixel of the root window in ImageMagick's text form: "0,0: (13,15,19)  #0D0F13  srgb(13,15,19)".
  const auto out = platformtest::x_tool(
      kImport, {"-window", "root", "-crop", fmt::format("1x1+{}+{}", x, y), "-depth", "8", "txt:-"});
  if (!out) return std::nullopt;
  // The output's header line itself starts with a #, so the search begins at the first line break.
  const auto hash = out->find('#', out->find('\n') == std::string::npos ? 0 : out->find('\n'));
  if (hash == std::string::npos || hash + 7 > out->size()) return std::nullopt;
  return rgb_from_hex(std::string_view(*out).substr(hash, 7));
}

std::string ProbeResult::describe() const { return last ? rgb_hex(*last) : std::string("no pixel"); }

ProbeResult wait_for_pixel(zintu::Vec2 at, const Rgb& expected, int tolerance, double seconds) {
  ProbeResult result;
  result.matched = platformtest::wait_until(
      [&] {
        // A failed probe keeps the last colour seen for describe(). That colour did not match when
        // it was read, so it cannot end the wait now.
        if (auto c = probe_pixel(at)) result.last = c;
        return result.last && rgb_near(*result.last, expected, tolerance);
      },
      seconds);
  return result;
}

bool save_window_png(const std::string& window, const std::filesystem::path& png) {
  return platformtest::x_tool(kImport, {"-window", window, png.string()}).has_value();
}

}  // namespace zintutest
