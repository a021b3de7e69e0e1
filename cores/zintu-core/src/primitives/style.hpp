// KitStyle: the kit's own style record, the settings every kit widget reads and what Dear ImGui's ImGuiStyle
// lacks (per-state strokes, fills, weak fills, radii and expansion; selection; hyperlinks; faint and extreme
// backgrounds; window and popup shadows; the text cursor; spacing; scroll bars; motion; text styles). A context
// holds its styles through std::shared_ptr<const KitStyle>; a changed style is a new handle, so "the very style"
// is pointer identity. apply_style_to_imgui() writes the part that ImGui's own widgets use into ImGuiStyle.
//
// Sections: Records · Defaults · Widget state · ImGui.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"

struct ImGuiStyle;

namespace zintu {

struct Response;

// [SECTION] Records

struct Stroke {
  float width = 0.0f;
  Color color;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

struct ShadowStyle {
  Vec2 offset;
  float blur = 0.0f;
  float spread = 0.0f;
  Color color;
  friend bool operator==(const ShadowStyle&, const ShadowStyle&) = default;
};

// The look of widgets in one interaction state.
struct WidgetVisuals {
  Color bg_fill;       // fill of frames and other backgrounds
  Color weak_bg_fill;  // fill of buttons
  Stroke bg_stroke;    // outline
  Stroke fg_stroke;    // text and icons
  float corner_radius = 0.0f;
  float expansion = 0.0f;  // how far the background grows past the allocated rectangle
  friend bool operator==(const WidgetVisuals&, const WidgetVisuals&) = default;
};

struct TextCursorStyle {
  Stroke stroke;
  bool preview = false;
  bool blink = true;
  float on_duration = 0.5f;
  float off_duration = 0.5f;
  friend bool operator==(const TextCursorStyle&, const TextCursorStyle&) = default;
};

struct KitVisuals {
  bool dark_mode = true;
  std::optional<Color> override_text_color;
  std::optional<Color> weak_text_color;  // unset: the text colour times weak_text_alpha
  float weak_text_alpha = 0.6f;
  WidgetVisuals noninteractive, inactive, hovered, active, open;
  Color selection_fill;
  Stroke selection_stroke;
  Color hyperlink_color;
  Color faint_bg_color;  // striped rows, painted over the panel fill
  Color extreme_bg_color;
  Color code_bg_color;
  Color warn_fg_color;
  Color error_fg_color;
  std::optional<Color> text_edit_bg_color;
  float window_corner_radius = 6.0f;
  ShadowStyle window_shadow;
  Color window_fill;
  Stroke window_stroke;
  float menu_corner_radius = 6.0f;
  ShadowStyle popup_shadow;
  Color panel_fill;
  TextCursorStyle text_cursor;
  bool slider_trailing_fill = false;
  float disabled_alpha = 0.6f;
  friend bool operator==(const KitVisuals&, const KitVisuals&) = default;
};

struct ScrollStyle {
  bool floating = false;
  float bar_width = 8.0f;
  float handle_min_length = 12.0f;
  float bar_inner_margin = 4.0f;
  float bar_outer_margin = 0.0f;
  float floating_width = 2.0f;
  float floating_allocated_width = 0.0f;
  bool foreground_color = true;
  float dormant_background_opacity = 0.0f;
  float active_background_opacity = 0.4f;
  float interact_background_opacity = 0.7f;
  float dormant_handle_opacity = 0.0f;
  float active_handle_opacity = 0.6f;
  float interact_handle_opacity = 1.0f;
  friend bool operator==(const ScrollStyle&, const ScrollStyle&) = default;
};

struct Margin {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
  friend bool operator==(const Margin&, const Margin&) = default;
};

struct KitSpacing {
  Vec2 item_spacing{8.0f, 3.0f};
  Vec2 button_padding{4.0f, 1.0f};
  Vec2 interact_size{40.0f, 18.0f};  // y: the height of interactive widgets
  float icon_width = 14.0f;
  float icon_width_inner = 8.0f;
  float icon_spacing = 4.0f;
  Margin menu_margin{6.0f, 6.0f, 6.0f, 6.0f};
  float slider_rail_height = 8.0f;
  ScrollStyle scroll;
  friend bool operator==(const KitSpacing&, const KitSpacing&) = default;
};

struct KitMotion {
  float animation_time = 1.0f / 12.0f;  // seconds
  float scroll_points_per_second = 1000.0f;
  float scroll_duration_min = 0.1f;
  float scroll_duration_max = 0.3f;
  friend bool operator==(const KitMotion&, const KitMotion&) = default;
};

enum class TextStyle : std::uint8_t { Small, Body, Monospace, Button, Heading };
inline constexpr std::size_t kTextStyleCount = 5;

// A font family by name ("proportional", "monospace", "zintu-button") at a size in points.
struct FontSelection {
  std::string family;
  float size = 13.0f;
  friend bool operator==(const FontSelection&, const FontSelection&) = default;
};

// The text-rendering options: which font each text style uses, and a font that overrides them all.
struct TextOptions {
  std::array<std::optional<FontSelection>, kTextStyleCount> text_styles;
  std::optional<FontSelection> override_font;
  friend bool operator==(const TextOptions&, const TextOptions&) = default;
};

struct KitStyle {
  KitVisuals visuals;
  KitSpacing spacing;
  KitMotion motion;
  TextOptions text;
  float tooltip_delay = 0.5f;  // seconds before a tooltip shows
  // Tooltips that explain a widget's value show that value too (the number field's tooltip leads with it).
  bool explanation_tooltips = false;
  friend bool operator==(const KitStyle&, const KitStyle&) = default;
};

// [SECTION] Defaults

// The toolkit's default visuals for dark or light mode, which style building starts from.
KitVisuals default_visuals(bool dark);

// The toolkit's default style for dark or light mode: the default visuals with default spacing, motion and the
// default text styles ("proportional" body and button at 12.5, heading at 18, small at 9, "monospace" at 12).
KitStyle default_kit_style(bool dark);

// [SECTION] Widget state

// The interaction state a widget paints in, picked from its response in this order: disabled or not interactive
// (it senses neither clicks nor drags) -> Noninteractive; `open` (its popup or menu is open) -> Open; pressed ->
// Active; hovered -> Hovered; otherwise Inactive. Keyboard focus picks nothing here: widgets draw their focus
// ring on top. Every widget reads its state through this one pick. Pure.
enum class WidgetState : std::uint8_t { Noninteractive, Inactive, Hovered, Active, Open };
WidgetState widget_state(const Response& response, bool open = false);

// The visuals of the state widget_state picks (the label and Dear ImGui's own widgets paint from them). The
// reference stays valid as long as `visuals`. Pure.
const WidgetVisuals& widget_visuals(const KitVisuals& visuals, const Response& response, bool open = false);

// Whether a widget in `state` shows its highlight: hovered, pressed or open, or interactive and `focused` (rows
// and buttons light for the keyboard as for the pointer; pass false where only the pointer lights). Pure.
bool widget_lit(WidgetState state, bool focused);

// The kit's own widgets paint with the theme's colours: one colour of a widget in each state, at rest and
// hovered, and where the widget has them, pressed and disabled.
struct StateColors {
  Color inactive;
  Color hovered;
  std::optional<Color> active;          // pressed; unset: as hovered (picked) or eased
  std::optional<Color> noninteractive;  // unset: as at rest (picked) or eased
};

// The colour of the state, picked: Noninteractive -> noninteractive, else inactive; Active -> active, else
// hovered; Hovered and Open -> hovered; Inactive -> inactive. Pure.
Color state_color(const StateColors& colors, WidgetState state);

// The colour of the state for a widget whose highlight fades: Active and Noninteractive take their own colour
// where one is set; every other state mixes inactive toward hovered by `hover`, the eased highlight (0 at rest,
// 1 lit; color_mix). Pure.
Color state_color(const StateColors& colors, WidgetState state, float hover);

// [SECTION] ImGui

// Writes what Dear ImGui's own widgets use (text, disabled text, frame, button, header, popup, window and
// border colours, scroll bars, the selected-text background, roundings, paddings and spacing) from the style.
// Settings ImGui has no place for (per-state strokes, expansion, shadows, the text cursor's width and colour,
// floating scroll bars and their opacities, animated scrolling, the tooltip delay) stay in KitStyle only.
void apply_style_to_imgui(const KitStyle& style, ImGuiStyle& out);

}  // namespace zintu
