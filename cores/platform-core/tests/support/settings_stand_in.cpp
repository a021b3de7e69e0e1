/*
 * Plays the portal's Settings service on the user bus. start() sets up the connection and then
 * leaves it to one thread, which answers Read and sends signals; other threads reach it only
 * through the locked answer and the atomic signal value.
 */
#include "support/settings_stand_in.hpp"

namespace platformtest {

namespace {

constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

}  // namespace

int SettingsStandIn::on_read(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<SettingsStandIn*>(userdata);
  SettingsAnswer a;
  {
    std::lock_guard lock(self->mutex_);
    a = self->answer_;
  }
  sd_bus_message* reply = nullptr;
  sd_bus_message_new_method_return(m, &reply);
  // The reply is a variant within a variant: this container is the outer one, the append adds the
  // inner with its value.
  sd_bus_message_open_container(reply, 'v', "v");
  if (a.number) {
    sd_bus_message_append(reply, "v", "u", *a.number);
  } else {
    sd_bus_message_append(reply, "v", "s", a.text.c_str());
  }
  sd_bus_message_close_container(reply);
  const int r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  // A positive return tells sd-bus that the call has been handled.
  return r < 0 ? r : 1;
}

bool SettingsStandIn::start() {
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Read", "ss", "v", on_read, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
      SD_BUS_VTABLE_END,
  };
  if (sd_bus_open_user(&bus_.bus) < 0) return false;
  if (sd_bus_add_object_vtable(bus_.bus, &slot_.slot, kPath, kSettings, kVtable, this) < 0) return false;
  // The name comes after the object, so a client that sees the name finds Read in place.
  if (sd_bus_request_name(bus_.bus, "org.freedesktop.portal.Desktop", 0) < 0) return false;
  thread_ = std::jthread([this](std::stop_token stop) {
    while (!stop.stop_requested()) {
      // Taking the value resets it to -1, so each is sent once; of two set between rounds, only
      // the later goes out.
      if (auto value = signal_.exchange(-1); value >= 0) {
        sd_bus_emit_signal(bus_.bus, kPath, kSettings, "SettingChanged", "ssv", "org.freedesktop.appearance",
                           "color-scheme", "u", static_cast<std::uint32_t>(value));
      }
      if (sd_bus_process(bus_.bus, nullptr) > 0) continue;
      // Waits at most 20 ms (the unit is microseconds), which bounds the delay before a stop or
      // new signal is noticed.
      sd_bus_wait(bus_.bus, 20'000);
    }
  });
  return true;
}

void SettingsStandIn::answer(SettingsAnswer a) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(a);
}

SettingsStandIn::~SettingsStandIn() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace platformtest
