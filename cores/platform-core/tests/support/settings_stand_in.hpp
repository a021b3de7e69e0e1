// A stand-in for the desktop portal's Settings interface on the session bus (sd-bus): it owns the portal's
// name, answers Read for every key with the answer set last, and emits SettingChanged for
// "org.freedesktop.appearance" "color-scheme" on request. Its own thread serves the bus until it is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/bus/sd_bus_owners.hpp"

namespace platformtest {

// What Read answers: a number inside the portal's two variants, or a text (the wrong type).
struct SettingsAnswer {
  std::optional<std::uint32_t> number;
  std::string text;
};

class SettingsStandIn {
 public:
  SettingsStandIn() = default;
  ~SettingsStandIn();
  SettingsStandIn(const SettingsStandIn&) = delete;
  SettingsStandIn& operator=(const SettingsStandIn&) = delete;

  // Connects to the session bus of the environment and takes the portal's name; false when it could not.
  bool start();
  void answer(SettingsAnswer a);
  // The colour scheme changes to `value`: the signal goes out from the stand-in's thread.
  void emit(std::uint32_t value) { signal_ = static_cast<int>(value); }

 private:
  static int on_read(sd_bus_message* m, void* userdata, sd_bus_error* error);

  platform::Bus bus_;
  platform::Slot slot_;
  std::mutex mutex_;
  SettingsAnswer answer_;
  std::atomic<int> signal_{-1};
  std::jthread thread_;
};

}  // namespace platformtest
