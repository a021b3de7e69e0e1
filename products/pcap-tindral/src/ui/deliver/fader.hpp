// The replay card's speed fader: a general value fader (label, value text, a track with ticks, a reset marker,
// the fill and a knob) edited by click, drag, Shift drag (fine), double-click (reset) and the keyboard, and the
// card's logarithmic speed scale over it (0.1× at the left end, 1× at a third, 10× at two thirds, 100× at the
// right end). The fader keeps nothing of its own; the caller's value is written in place. UI thread only,
// except the pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "i18n/catalog_language.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {
struct Ui;
class KitContext;
}  // namespace zintu

namespace tindral {

// What the caller hands the fader every frame.
struct FaderConfig {
  std::optional<double> reset_value;  // set by a double-click
  std::optional<float> width;         // the desired width; absent: the available width
  double min = 0.0;
  double max = 1.0;
  bool is_signed = false;
  zintu::WidgetId id = 0;  // combined with the region's id
  double& value;
  std::string_view label;
  std::uint16_t decimals = 1;
  std::string_view suffix;
  zintu::NumberFormatter formatter;  // set: the value text is its text alone
};

// Finite bounds, min ≤ max and a finite span.
bool fader_range_valid(double min, double max) noexcept;

// The value the fader shows: the value when finite; otherwise (valid range) max for +∞, min for −∞ and 0
// clamped into the range for NaN; 0 with an invalid range. Pure.
double fader_display_value(double value, double min, double max) noexcept;

// The fine step: nothing (the value as it was) when the fraction is 0 or not finite or the span is 0;
// otherwise the value clamped into the range (+∞ max, −∞ min, NaN 0 first) moved by fraction × span, giving
// min at or below min, max at or above max. Pure; the range must be valid.
std::optional<double> fader_apply_delta(double value, double fraction, double min, double max) noexcept;

// The key step of this frame while the fader has the keyboard focus: none while Alt, Ctrl or Command is held;
// else the first press (consumed) of Up or Right (+0.01, +0.002 with Shift), Down or Left (the same negative),
// Page Up +0.05, Page Down −0.05, Home −10, End +10.
std::optional<double> fader_key_step(zintu::KitContext& ctx);

// Draws the fader (38 px high) and returns its response, `changed` exactly when it wrote a new value.
zintu::Response paint_speed_fader(const FaderConfig& config, zintu::Ui& ui);

// [SECTION] The card's speed scale

// The fader position of a speed: 1 when unpaced, else (log10(clamp(speed, 0.1, 100)) + 1) / 3 (a speed that
// is not a number counts as 1×). Pure.
double replay_speed_position(bool unpaced, double speed) noexcept;
// The snapped speed of a position: 10^(3t − 1) to steps of 0.05 below 1, of 0.1 below 10, else whole; a
// result that is not finite is 1, the rest clamped to 0.1..100. Pure.
double replay_snapped_speed(double position) noexcept;

}  // namespace tindral
