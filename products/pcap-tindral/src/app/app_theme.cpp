/*
 * Lays a fixed table of dark and light colours over a kit theme and installs the result on the GUI
 * context. The setting, with the desktop's preference for System, picks the preset, and the
 * preset's own dark flag then picks the table column.
 */
#include "app/app_theme.hpp"

namespace tindral {

using zintu::rgb_hex;
using zintu::Theme;

const std::array<AppPaletteSlot, 14> kAppPalette = {{
    {&Theme::background, rgb_hex(0x0D0F13), rgb_hex(0xF4F6F9)},
    {&Theme::surface, rgb_hex(0x13161C), rgb_hex(0xECEFF5)},
    {&Theme::surface_raised, rgb_hex(0x1A1E26), rgb_hex(0xFFFFFF)},
    {&Theme::text, rgb_hex(0xEEF1F6), rgb_hex(0x11151D)},
    {&Theme::text_muted, rgb_hex(0x8A93A3), rgb_hex(0x606979)},
    {&Theme::border, rgb_hex(0x2A303B), rgb_hex(0xD6DCE6)},
    {&Theme::accent, rgb_hex(0x0EA5E9), rgb_hex(0x0284C7)},
    {&Theme::accent_strong, rgb_hex(0x38BDF8), rgb_hex(0x0369A1)},
    {&Theme::on_accent, rgb_hex(0xFFFFFF), rgb_hex(0xFFFFFF)},
    {&Theme::accent_soft, rgb_hex(0x122A3A), rgb_hex(0xE0F2FE)},
    {&Theme::hover, rgb_hex(0x20252F), rgb_hex(0xE5EAF2)},
    {&Theme::danger, rgb_hex(0xF43F5E), rgb_hex(0xD0223E)},
    {&Theme::success, rgb_hex(0x34D399), rgb_hex(0x108A5E)},
    {&Theme::warning, rgb_hex(0xF5B342), rgb_hex(0xBC700C)},
}};

Theme with_app_palette(Theme preset) {
  // Each slot is a pointer to member, so this writes the field the row names: background becomes
  // 0x0D0F13 when the preset is dark, else 0xF4F6F9.
  for (const AppPaletteSlot& slot : kAppPalette) preset.*slot.slot = preset.dark ? slot.dark : slot.light;
  preset.comfortable = false;
  return preset;
}

bool theme_setting_is_light(ThemeSetting setting, DesktopTheme desktop) {
  switch (setting) {
    case ThemeSetting::Light: return true;
    case ThemeSetting::System: return desktop == DesktopTheme::Light;
    case ThemeSetting::Dark: break;
  }
  return false;
}

Theme apply_theme(GuiContext& ctx, ThemeSetting setting) {
  // The desktop is asked only for System; Light and Dark are decided without reading this value.
  const DesktopTheme desktop = setting == ThemeSetting::System ? ctx.desktop_theme() : DesktopTheme::Unknown;
  Theme theme = with_app_palette(theme_setting_is_light(setting, desktop) ? zintu::theme_light() : zintu::theme_dark());
  ctx.install_theme(theme);
  return theme;
}

}  // namespace tindral
