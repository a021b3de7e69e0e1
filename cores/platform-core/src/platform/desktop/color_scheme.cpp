/*
 * One watcher thread asks the portal for the setting once and then follows its change signal. Both
 * the reply and the signals are decoded by scheme_of and end in publish, which stores the value in
 * atomics that other threads read and then calls the callback. When the bus cannot be opened or
 * the read fails, NoPreference is published, so the first read counts as finished in those cases
 * too.
 */
#include "platform/desktop/color_scheme.hpp"

#include <cstring>

#include "platform/bus/sd_bus_owners.hpp"
#include "platform/process/process_runner.hpp"

namespace platform {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr std::uint64_t kReadTimeoutUsec = 5'000'000;

// The value inside a variant, which the portal's Read wraps once more in a variant of its own.
std::optional<std::uint32_t> read_variant_u32(sd_bus_message* m) {
  // The Read reply nests the number as variant, variant, uint32 and takes all three passes: two
  // enter a container, the third reads. A signal carries one variant and takes two.
  for (int depth = 0; depth < 3; ++depth) {
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, &type, &contents) <= 0) return std::nullopt;
    if (type == SD_BUS_TYPE_UINT32) {
      std::uint32_t value = 0;
      if (sd_bus_message_read(m, "u", &value) < 0) return std::nullopt;
      return value;
    }
    if (type != SD_BUS_TYPE_VARIANT || contents == nullptr) return std::nullopt;
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, contents) < 0) return std::nullopt;
  }
  return std::nullopt;
}

ColorScheme scheme_of(sd_bus_message* m) {
  const auto value = read_variant_u32(m);
  return value ? color_scheme_of_value(*value) : ColorScheme::NoPreference;
}

int on_setting_changed(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const char* ns = nullptr;
  const char* key = nullptr;
  if (sd_bus_message_read(m, "ss", &ns, &key) < 0) return 0;
  // Signals for other settings stop here before their value is touched. Returning 0 reports no
  // error and leaves the message open to other handlers.
  if (std::strcmp(ns, kNamespace) != 0 || std::strcmp(key, kKey) != 0) return 0;
  static_cast<DesktopColorScheme*>(userdata)->publish(scheme_of(m));
  return 0;
}

}  // namespace

ColorScheme color_scheme_of_value(std::uint32_t value) noexcept {
  switch (value) {
    case 1: return ColorScheme::Dark;
    case 2: return ColorScheme::Light;
    default: return ColorScheme::NoPreference;
  }
}

DesktopColorScheme::DesktopColorScheme(std::function<void(ColorScheme)> on_change)
    : on_change_(std::move(on_change)), thread_([this](std::stop_token stop) { run(stop); }) {}

DesktopColorScheme::~DesktopColorScheme() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void DesktopColorScheme::publish(ColorScheme scheme) {
  // The value goes in before the flag, so a thread that sees first_read_done also sees the value
  // read.
  value_.store(static_cast<std::uint8_t>(scheme));
  read_.store(true);
  if (on_change_) on_change_(scheme);
}

void DesktopColorScheme::run(std::stop_token stop) {
  set_current_thread_name("desktop-scheme");
  // Declared before the slot and the messages, so it is destroyed after them.
  Bus bus;
  if (sd_bus_open_user(&bus.bus) < 0) {
    publish(ColorScheme::NoPreference);
    return;
  }
  // Only the portal's own signals count: the match names it as the sender.
  Slot slot;
  // Subscribing comes before the read: a change made during the call is queued and handled in the
  // loop below, not lost.
  const bool watching = sd_bus_match_signal(bus.bus, &slot.slot, kPortal, kPath, kSettings, "SettingChanged",
                                            on_setting_changed, this) >= 0;
  Message call;
  Message reply;
  ColorScheme first = ColorScheme::NoPreference;
  if (sd_bus_message_new_method_call(bus.bus, &call.m, kPortal, kPath, kSettings, "Read") >= 0 &&
      sd_bus_message_append(call.m, "ss", kNamespace, kKey) >= 0 &&
      sd_bus_call(bus.bus, call.m, kReadTimeoutUsec, nullptr, &reply.m) >= 0) {
    first = scheme_of(reply.m);
  }
  publish(first);
  if (!watching) return;
  while (!stop.stop_requested()) {
    const int processed = sd_bus_process(bus.bus, nullptr);
    if (processed < 0) return;
    // More messages may be queued, so waiting starts only once nothing was left to process.
    if (processed > 0) continue;
    // The wait is in microseconds: 100'000 is 100 ms, which bounds how long a stop request goes
    // unnoticed on an idle bus.
    if (sd_bus_wait(bus.bus, 100'000) < 0) return;
  }
}

}  // namespace platform
