// The kit's look: the Theme (fourteen colours, three flags), the two kit palettes, and the installation that
// rewrites the context's KitStyle (and through it Dear ImGui's style) from a theme. A UI region can carry a
// scoped theme that its child regions find by walking up their tags; theme_for_ui answers with the theme in
// force where a widget draws, merged with whatever single settings someone changed in the region's live style.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "animation/transition.hpp"
#include "primitives/color.hpp"
#include "primitives/ids.hpp"
#include "primitives/style.hpp"

namespace zintu {

class KitContext;
struct Ui;
struct ChildSpec;

struct Theme {
  Color background;
  Color surface;
  Color surface_raised;
  Color text;
  Color text_muted;
  Color border;
  Color accent;
  Color accent_strong;
  Color on_accent;
  Color accent_soft;
  Color hover;
  Color danger;
  Color success;
  Color warning;
  bool reduce_motion = false;
  bool dark = true;
  bool comfortable = true;
  friend bool operator==(const Theme&, const Theme&) = default;
};

// The installed-theme record, under "zintu-theme" (and, as the scoped theme, on a region's tags): the style
// built from the theme, shared, and a copy of the theme.
struct InstalledTheme {
  std::shared_ptr<const KitStyle> style;
  Theme theme;
};

inline constexpr std::string_view kScopedThemeTag = "zintu-scoped-theme";

// hash_id_str("zintu-theme").
WidgetId theme_memory_id() noexcept;

Theme theme_dark();
Theme theme_light();

// Overwrites a style from the theme: the visuals are reset to the toolkit's default dark or light visuals and
// then set from the palette; spacing, scroll bars, motion and the tooltip delay are set; the text options keep
// what `style` had.
void style_from_theme(const Theme& theme, KitStyle& style);

// Installs the theme on the context. Free (one comparison, no allocation) when the theme equals the installed
// one, the context resolves the theme's dark/light mode and still uses the very style built for it; otherwise
// the style is rebuilt from a copy of the current one and becomes the context's style for the theme's mode.
void install_theme(const Theme& theme, KitContext& ctx);

// install_theme, then the region's own style handle becomes the context's current one.
void install_theme_and_refresh(const Theme& theme, Ui& ui);

// The theme in force for the region: its nearest scoped theme, else the installed theme, each merged with the
// region's live style; else the theme derived from the region's style. Never rebuilds a style.
Theme theme_for_ui(const Ui& ui);

// The same for code without a region: the installed theme merged with the context's current style, else the
// theme derived from that style.
Theme theme_for_context(const KitContext& ctx);

// Attaches `record` as the scoped theme of the child region that `child` describes.
void scoped_theme_tag(ChildSpec& child, InstalledTheme record);

// A complete theme derived from a style (used when no kit theme is installed).
Theme theme_from_style(const KitStyle& style);

// The stored theme, adopting exactly the settings in which the live style differs from the stored one.
Theme merge_theme_with_style(const Theme& stored, const KitStyle& stored_style, const KitStyle& live_style);

// A 0/1 flag eased toward its value as `how` says, with the theme's reduce_motion as the instant flag.
float theme_animate_bool(const Theme& theme, KitContext& ctx, WidgetId id, bool flag, const Transition& how);

}  // namespace zintu
