// The kit's two push buttons. The text button (button_show) is a rounded, filled button with an optional status
// dot, leading icon, one-line label, shortcut hint and trailing icon, in five colour variants and four sizes.
// The icon button (icon_button_show) holds one kit icon, with an optional badge dot and a tooltip; with
// `active` it serves as a toggle. Both allocate under the region's next automatic id, sense, paint with the
// theme in force (theme_for_ui), publish their accessibility information and return the response; their only
// state is the hover transition under the button's id / "hover".
//
// The variant colours come from widget_tone_colors, which other kit widgets reuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "components/shortcut_text.hpp"
#include "primitives/color.hpp"
#include "primitives/icons.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;
struct Theme;

// Shared by badges, button dots, the status bar and modal header badges; None where a tone is optional.
enum class Tone : std::uint8_t { Neutral = 0, Accent = 1, Success = 2, Warning = 3, Danger = 4, None = 5 };

enum class ButtonVariant : std::uint8_t { Primary = 0, Secondary = 1, Ghost = 2, SoftDanger = 3, Danger = 4 };

// Auto follows the theme's density (comfortable or compact).
enum class ButtonSize : std::uint8_t { Auto = 0, Small = 1, Medium = 2, Large = 3 };
enum class IconButtonSize : std::uint8_t { Auto = 0, Small = 1, Medium = 2, Toolbar = 3, Large = 4 };

struct Button {
  std::string_view label;  // borrowed for the call; may be empty
  float min_width = 0.0f;  // 0: none
  std::optional<KeyboardShortcut> shortcut;
  Sense sense = Sense::click_and_focus();
  Icon leading_icon = kNoIcon;
  Icon trailing_icon = kNoIcon;
  Tone dot = Tone::None;
  ButtonVariant variant = ButtonVariant::Secondary;
  ButtonSize size = ButtonSize::Auto;
  bool active = false;      // selected colours (Secondary and Ghost) and reported selected
  bool full_width = false;  // the whole available width
};

struct IconButton {
  std::string_view tooltip;  // also the accessibility label; empty: no tooltip
  Icon icon = kNoIcon;
  Tone dot = Tone::None;  // a badge dot at the icon's upper right
  ButtonVariant variant = ButtonVariant::Ghost;
  IconButtonSize size = IconButtonSize::Auto;
  bool active = false;
};

struct ToneColors {
  Color fill;        // at rest
  Color hover_fill;  // at full hover
  Color content;     // label, icons and dot
  friend bool operator==(const ToneColors&, const ToneColors&) = default;
};

// The variant's colours in the theme; `active` changes only Secondary and Ghost. Pure.
ToneColors widget_tone_colors(const Theme& theme, ButtonVariant variant, bool active);

// The theme slot a tone picks (Neutral text_muted, Accent accent, Success success, Warning warning, Danger
// danger; None as Neutral). Pure.
Color tone_color(const Theme& theme, Tone tone);

struct ButtonMetrics {
  float height = 0.0f;
  float font_size = 0.0f;
  float icon = 0.0f;     // the icon box's side
  float padding = 0.0f;  // horizontal
  std::uint8_t radius = 0;
};
ButtonMetrics button_metrics(const Theme& theme, ButtonSize size);

struct IconButtonMetrics {
  float width = 0.0f;
  float height = 0.0f;
  float half_side = 0.0f;  // the icon is drawn in a square of twice this side
  std::uint8_t radius = 0;
};
IconButtonMetrics icon_button_metrics(const Theme& theme, IconButtonSize size);

// The text button. Width: max(H, available width) with full_width, else max(H, min_width, 2 P + content width)
// (a NaN or infinite candidate gives way to the others). The label is cut at its right limit by the clip, so
// the shortcut and trailing icon are never covered. Calls consume_activation_keys before returning.
Response button_show(Ui& ui, const Button& button);
// The widget entry: button_show.
Response button_ui(Ui& ui, const Button& button);

// The icon button: its size's rectangle, the icon centred, the badge dot, the focus ring, and the tooltip
// (kit_tooltip_show) when `tooltip` is not empty. Calls consume_activation_keys, as the text button does.
Response icon_button_show(Ui& ui, const IconButton& button);
Response icon_button_ui(Ui& ui, const IconButton& button);

}  // namespace zintu
