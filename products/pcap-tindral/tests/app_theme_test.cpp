// The application palette over the kit presets, and which preset each theme setting installs.
#include <gtest/gtest.h>

#include <cstddef>

#include "app/app_theme.hpp"
#include "support/fake_gui_context.hpp"

namespace app_theme_test {

namespace {

using namespace tindral;
using zintu::rgb_hex;

// Two entries for one slot would let one colour replace the other. Starting j at i + 1 compares
// each pair once and no entry with itself.
TEST(AppTheme, ThePaletteCoversEveryColourSlotOnce) {
  // Member pointers have no order, so pairs are compared.
  for (std::size_t i = 0; i < kAppPalette.size(); ++i) {
    for (std::size_t j = i + 1; j < kAppPalette.size(); ++j) EXPECT_NE(kAppPalette[i].slot, kAppPalette[j].slot) << i << " " << j;
  }
}

TEST(AppTheme, EachSettingInstallsItsPresetWithTheApplicationColours) {
  struct Case {
    ThemeSetting setting;
    DesktopTheme desktop;
    bool light;
  };
  // Dark and Light are paired with the opposite desktop to show that an explicit setting ignores
  // it. System follows the desktop, and an unknown desktop gives dark.
  const Case cases[] = {
      {ThemeSetting::Dark, DesktopTheme::Light, false},   {ThemeSetting::Light, DesktopTheme::Dark, true},
      {ThemeSetting::System, DesktopTheme::Light, true},  {ThemeSetting::System, DesktopTheme::Dark, false},
      {ThemeSetting::System, DesktopTheme::Unknown, false},
  };
  for (const Case& c : cases) {
    tindraltest::FakeGuiContext ctx;
    ctx.desktop = c.desktop;
    const zintu::Theme theme = apply_theme(ctx, c.setting);
    ASSERT_TRUE(ctx.installed.has_value());
    // The theme returned must equal the one installed in the context.
    EXPECT_EQ(*ctx.installed, theme);
    const zintu::Theme preset = c.light ? zintu::theme_light() : zintu::theme_dark();
    // These flags still come from the kit preset; the colours below are the application's own, and
    // on_accent is white in both themes.
    EXPECT_EQ(theme.dark, preset.dark);
    EXPECT_EQ(theme.reduce_motion, preset.reduce_motion);
    EXPECT_FALSE(theme.comfortable);
    EXPECT_EQ(theme.background, c.light ? rgb_hex(0xF4F6F9) : rgb_hex(0x0D0F13));
    EXPECT_EQ(theme.warning, c.light ? rgb_hex(0xBC700C) : rgb_hex(0xF5B342));
    EXPECT_EQ(theme.on_accent, rgb_hex(0xFFFFFF));
  }
}

}  // namespace

}  // namespace app_theme_test
