// The desktop's light or dark preference, from the portal's Settings interface: the value "color-scheme" in
// the namespace "org.freedesktop.appearance" (1 prefers dark, 2 prefers light, 0 no preference), read at
// start and followed through the SettingChanged signal. No session bus, no portal, a value of another type or
// outside 0..2: no preference.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

namespace platform {

enum class ColorScheme : std::uint8_t { NoPreference = 0, Dark = 1, Light = 2 };

// The scheme of a setting's value: 1 Dark, 2 Light, anything else NoPreference.
ColorScheme color_scheme_of_value(std::uint32_t value) noexcept;

// Reads and follows the setting on a thread of its own ("desktop-scheme"), so the UI thread never waits for
// the bus. on_change runs on that thread, after the first read and after every change the portal signals
// for this setting; it must not block.
class DesktopColorScheme {
 public:
  explicit DesktopColorScheme(std::function<void(ColorScheme)> on_change = {});
  ~DesktopColorScheme();  // stops the thread within about 100 ms
  DesktopColorScheme(const DesktopColorScheme&) = delete;
  DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;

  // The last value read; NoPreference until the first read.
  ColorScheme current() const noexcept { return static_cast<ColorScheme>(value_.load()); }
  // Whether the first read has finished (with a value or with no preference).
  bool first_read_done() const noexcept { return read_.load(); }

  // Internal: called on the watcher thread.
  void publish(ColorScheme scheme);

 private:
  void run(std::stop_token stop);

  std::function<void(ColorScheme)> on_change_;
  std::atomic<std::uint8_t> value_{0};
  std::atomic<bool> read_{false};
  std::jthread thread_;
};

}  // namespace platform
