// The application's look: its own palette over the kit's dark and light presets, and the theme change that
// start-up, the reducer and the shell's every frame perform.
#pragma once

#include <array>

#include "app/gui_context.hpp"
#include "app/settings.hpp"
#include "primitives/theme.hpp"

namespace tindral {

// One colour slot of the kit's theme with the application's dark and light colours (opaque).
struct AppPaletteSlot {
  zintu::Color zintu::Theme::*slot;
  zintu::Color dark;
  zintu::Color light;
};

// All fourteen slots, in the kit's order.
extern const std::array<AppPaletteSlot, 14> kAppPalette;

// The preset with every colour replaced by the palette column of its `dark` flag and `comfortable` cleared;
// `reduce_motion` and `dark` stay the preset's. Pure.
zintu::Theme with_app_palette(zintu::Theme preset);

// Whether the setting shows the light theme: Light does, Dark does not, System when the desktop prefers light
// (a dark or unknown preference gives dark).
bool theme_setting_is_light(ThemeSetting setting, DesktopTheme desktop);

// The kit preset of the setting (asking the context for the desktop's preference for System) with the
// application palette over it, installed on the context; returns the installed theme.
zintu::Theme apply_theme(GuiContext& ctx, ThemeSetting setting);

}  // namespace tindral
