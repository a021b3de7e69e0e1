// The desktop's colour scheme against a stand-in for the portal's Settings interface on the private bus of the
// shared desktop session: what Read answers becomes the first value, SettingChanged the later ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/color_scheme.hpp"
#include "support/settings_stand_in.hpp"
#include "support/x_session.hpp"

namespace desktop_color_scheme_test {

namespace {

using namespace platform;
using platformtest::SettingsStandIn;
using platformtest::wait_until;
using Answer = platformtest::SettingsAnswer;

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

}  // namespace desktop_color_scheme_test
