// The desktop's colour scheme against a stand-in for the portal's Settings interface on the private bus of the
// shared desktop session: what Read answers becomes the first value, SettingChanged the later ones.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/bus/sd_bus_owners.hpp"
#include "platform/desktop/color_scheme.hpp"
#include "support/x_session.hpp"

namespace {

using namespace platform;
using platformtest::wait_until;

constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// What the stand-in's Read answers: a number inside the portal's two variants, or a text (the wrong type).
struct Answer {
  std::optional<std::uint32_t> number;
  std::string text;
};

class SettingsStandIn {
 public:
  bool start() {
    if (sd_bus_open_user(&bus_.bus) < 0) return false;
    if (sd_bus_add_object_vtable(bus_.bus, &slot_.slot, kPath, kSettings, kVtable, this) < 0) return false;
    if (sd_bus_request_name(bus_.bus, "org.freedesktop.portal.Desktop", 0) < 0) return false;
    thread_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        if (auto value = signal_.exchange(-1); value >= 0) {
          sd_bus_emit_signal(bus_.bus, kPath, kSettings, "SettingChanged", "ssv", "org.freedesktop.appearance",
                             "color-scheme", "u", static_cast<std::uint32_t>(value));
        }
        if (sd_bus_process(bus_.bus, nullptr) > 0) continue;
        sd_bus_wait(bus_.bus, 20'000);
      }
    });
    return true;
  }
  void answer(Answer a) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(a);
  }
  void emit(std::uint32_t value) { signal_ = static_cast<int>(value); }
  ~SettingsStandIn() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  static int on_read(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<SettingsStandIn*>(userdata);
    Answer a;
    {
      std::lock_guard lock(self->mutex_);
      a = self->answer_;
    }
    sd_bus_message* reply = nullptr;
    sd_bus_message_new_method_return(m, &reply);
    sd_bus_message_open_container(reply, 'v', "v");
    if (a.number) {
      sd_bus_message_append(reply, "v", "u", *a.number);
    } else {
      sd_bus_message_append(reply, "v", "s", a.text.c_str());
    }
    sd_bus_message_close_container(reply);
    const int r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r < 0 ? r : 1;
  }
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Read", "ss", "v", on_read, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
      SD_BUS_VTABLE_END,
  };

  Bus bus_;
  Slot slot_;
  std::mutex mutex_;
  Answer answer_;
  std::atomic<int> signal_{-1};
  std::jthread thread_;
};

TEST(ColorSchemeValue, OnlyOneAndTwoArePreferences) {
  EXPECT_EQ(color_scheme_of_value(0), ColorScheme::NoPreference);
  EXPECT_EQ(color_scheme_of_value(1), ColorScheme::Dark);
  EXPECT_EQ(color_scheme_of_value(2), ColorScheme::Light);
  EXPECT_EQ(color_scheme_of_value(3), ColorScheme::NoPreference);
}

TEST(DesktopColorSchemeOnTheBus, ReadsTheSettingAndFollowsItsChangeSignal) {
  const platformtest::XSessionOptions options{.window_manager = false};
  if (auto why = platformtest::XSession::missing(options)) GTEST_SKIP() << *why;
  platformtest::XSession session(options);
  if (auto failed = session.start()) FAIL() << *failed;

  {
    // No session bus: no preference. (The session's bus would start the real portal on demand.)
    const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    DesktopColorScheme none;
    ASSERT_TRUE(wait_until([&] { return none.first_read_done(); }));
    EXPECT_EQ(none.current(), ColorScheme::NoPreference);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }

  SettingsStandIn stand_in;
  ASSERT_TRUE(stand_in.start());
  const struct {
    Answer answer;
    ColorScheme expected;
  } cases[] = {
      {{1, ""}, ColorScheme::Dark},
      {{2, ""}, ColorScheme::Light},
      {{0, ""}, ColorScheme::NoPreference},
      {{7, ""}, ColorScheme::NoPreference},
      {{std::nullopt, "dark"}, ColorScheme::NoPreference},
  };
  for (const auto& c : cases) {
    stand_in.answer(c.answer);
    DesktopColorScheme scheme;
    ASSERT_TRUE(wait_until([&] { return scheme.first_read_done(); }));
    EXPECT_EQ(scheme.current(), c.expected) << (c.answer.number ? std::to_string(*c.answer.number) : c.answer.text);
  }

  stand_in.answer({1, ""});
  std::mutex mutex;
  std::vector<ColorScheme> seen;
  DesktopColorScheme watched([&](ColorScheme s) {
    std::lock_guard lock(mutex);
    seen.push_back(s);
  });
  ASSERT_TRUE(wait_until([&] { return watched.first_read_done(); }));
  EXPECT_EQ(watched.current(), ColorScheme::Dark);
  // The signal can only be seen once the reader's match is in place, which the first read follows.
  stand_in.emit(2);
  EXPECT_TRUE(wait_until([&] { return watched.current() == ColorScheme::Light; }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, (std::vector<ColorScheme>{ColorScheme::Dark, ColorScheme::Light}));
}

}  // namespace
