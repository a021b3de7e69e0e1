// The toolkit's default styles and the mapping into ImGuiStyle.
//
// Sections: Defaults · Widget state · ImGui.
#include "primitives/style.hpp"

#include <imgui.h>

#include "primitives/response.hpp"

namespace zintu {
namespace {

constexpr Color gray(std::uint8_t v) { return {v, v, v, 255}; }

// Takes the same to_imgui conversion that the pass runner uses for the root window's fill, then
// unpacks it to the floats ImGuiStyle stores.
ImVec4 vec4(Color c) {
  const std::uint32_t u = to_imgui(c);
  return ImGui::ColorConvertU32ToFloat4(u);
}

}  // namespace

// [SECTION] Defaults

namespace {

// The colours in which the default dark and light visuals differ.
struct DefaultPalette {
  // Both palettes below are filled by position, so this order is also theirs: changing it here
  // without reordering them puts colours on the wrong state, and many such swaps still compile.
  WidgetVisuals noninteractive, inactive, hovered, active, open;
  Color selection_fill, selection_stroke, hyperlink, extreme_bg, code_bg, warn_fg, window_fill, window_stroke,
      cursor;
  std::uint8_t shadow_alpha;
};

// The dark theme lights a widget up on hover (fill 60 to 70) and drops it below its resting fill
// while pressed (55); the strokes go the other way and reach full white when active.
const DefaultPalette kDefaultDark{
    {gray(27), gray(27), {1.0f, gray(60)}, {1.0f, gray(140)}, 2.0f, 0.0f},
    {gray(60), gray(60), {0.0f, kTransparent}, {1.0f, gray(180)}, 2.0f, 0.0f},
    {gray(70), gray(70), {1.0f, gray(150)}, {1.5f, gray(240)}, 3.0f, 1.0f},
    {gray(55), gray(55), {1.0f, gray(255)}, {2.0f, gray(255)}, 2.0f, 1.0f},
    {gray(45), gray(27), {1.0f, gray(60)}, {1.0f, gray(210)}, 2.0f, 0.0f},
    rgb_hex(0x005C80), rgb_hex(0xC0DEFF), rgb_hex(0x5AAAFF), gray(10), gray(64), rgb_hex(0xFF8F00), gray(27),
    gray(60), rgb_hex(0xC0DEFF), 96};

// Mirrors the dark palette's order with the direction reversed: fills darken from 230 at rest to
// 220 hovered and 165 pressed, and the strokes go to black.
const DefaultPalette kDefaultLight{
    {gray(248), gray(248), {1.0f, gray(190)}, {1.0f, gray(80)}, 2.0f, 0.0f},
    {gray(230), gray(230), {0.0f, kTransparent}, {1.0f, gray(60)}, 2.0f, 0.0f},
    {gray(220), gray(220), {1.0f, gray(105)}, {1.5f, gray(0)}, 3.0f, 1.0f},
    {gray(165), gray(165), {1.0f, gray(0)}, {2.0f, gray(0)}, 2.0f, 1.0f},
    {gray(220), gray(220), {1.0f, gray(160)}, {1.0f, gray(0)}, 2.0f, 0.0f},
    rgb_hex(0x90D1FF), rgb_hex(0x00537D), rgb_hex(0x009BFF), gray(255), gray(230), rgb_hex(0xFF6400), gray(248),
    gray(190), rgb_hex(0x00537D), 25};

}  // namespace

// Copies the chosen palette over a default-constructed KitVisuals. A field not assigned here keeps
// its KitVisuals default in both themes, so a colour that must differ between dark and light needs
// a DefaultPalette member.
KitVisuals default_visuals(bool dark) {
  const DefaultPalette& p = dark ? kDefaultDark : kDefaultLight;
  KitVisuals v;
  v.dark_mode = dark;
  v.noninteractive = p.noninteractive;
  v.inactive = p.inactive;
  v.hovered = p.hovered;
  v.active = p.active;
  v.open = p.open;
  v.selection_fill = p.selection_fill;
  v.selection_stroke = {1.0f, p.selection_stroke};
  v.hyperlink_color = p.hyperlink;
  v.faint_bg_color = {5, 5, 5, 0};  // a faint additive tint over the panel
  v.extreme_bg_color = p.extreme_bg;
  v.code_bg_color = p.code_bg;
  v.warn_fg_color = p.warn_fg;
  v.error_fg_color = rgb_hex(0xFF0000);
  v.window_fill = p.window_fill;
  v.window_stroke = {1.0f, p.window_stroke};
  // Both shadows share the palette's one alpha, 96 in dark and 25 in light; their geometry is the
  // same in both themes.
  v.window_shadow = {{10.0f, 20.0f}, 15.0f, 0.0f, black_alpha(p.shadow_alpha)};
  v.popup_shadow = {{6.0f, 10.0f}, 8.0f, 0.0f, black_alpha(p.shadow_alpha)};
  // Panels take the window fill, so a change to that palette colour moves both.
  v.panel_fill = p.window_fill;
  v.text_cursor.stroke = {2.0f, p.cursor};
  return v;
}

// Only the visuals depend on `dark`. Spacing keeps the defaults of KitStyle, and the fonts are the
// same in both themes.
KitStyle default_kit_style(bool dark) {
  KitStyle s;
  s.visuals = default_visuals(dark);
  const auto font = [](const char* family, float size) { return FontSelection{family, size}; };
  // The TextStyle value is the index into the table, so a new style needs its own line here or it
  // keeps a default-constructed entry.
  s.text.text_styles[static_cast<std::size_t>(TextStyle::Small)] = font("proportional", 9.0f);
  s.text.text_styles[static_cast<std::size_t>(TextStyle::Body)] = font("proportional", 12.5f);
  s.text.text_styles[static_cast<std::size_t>(TextStyle::Monospace)] = font("monospace", 12.0f);
  s.text.text_styles[static_cast<std::size_t>(TextStyle::Button)] = font("proportional", 12.5f);
  s.text.text_styles[static_cast<std::size_t>(TextStyle::Heading)] = font("proportional", 18.0f);
  return s;
}

// [SECTION] Widget state

WidgetState widget_state(const Response& response, bool open) {
  // The order of the tests is the priority. A disabled or focus-only widget is Noninteractive even
  // when open, and an open one stays Open while pressed. Pressed comes before hovered because both
  // are usually set during a click.
  if (!response.enabled || !response.sense.interactive()) return WidgetState::Noninteractive;
  if (open) return WidgetState::Open;
  if (response.pressed) return WidgetState::Active;
  if (response.hovered) return WidgetState::Hovered;
  return WidgetState::Inactive;
}

// Returns a reference into `visuals`, so the caller must keep that object alive while it uses the
// result.
const WidgetVisuals& widget_visuals(const KitVisuals& visuals, const Response& response, bool open) {
  switch (widget_state(response, open)) {
    case WidgetState::Noninteractive: return visuals.noninteractive;
    case WidgetState::Open: return visuals.open;
    case WidgetState::Active: return visuals.active;
    case WidgetState::Hovered: return visuals.hovered;
    case WidgetState::Inactive: break;
  }
  return visuals.inactive;
}

// Keyboard focus matters only at rest: it lights an Inactive widget, while a Noninteractive one
// stays unlit even when focused.
bool widget_lit(WidgetState state, bool focused) {
  switch (state) {
    case WidgetState::Noninteractive: return false;
    case WidgetState::Inactive: return focused;
    case WidgetState::Hovered:
    case WidgetState::Active:
    case WidgetState::Open: break;
  }
  return true;
}

// Only the inactive and hovered colours are required. A missing noninteractive colour falls back
// to inactive, a missing active one to hovered, and Open uses hovered.
Color state_color(const StateColors& colors, WidgetState state) {
  switch (state) {
    case WidgetState::Noninteractive: return colors.noninteractive.value_or(colors.inactive);
    case WidgetState::Inactive: return colors.inactive;
    case WidgetState::Active: return colors.active.value_or(colors.hovered);
    case WidgetState::Hovered:
    case WidgetState::Open: break;
  }
  return colors.hovered;
}

// The animated form: an explicit active or noninteractive colour applies at once, and every other
// case blends by `hover`. Without an active colour a pressed widget therefore follows `hover`,
// where the overload above would return the hovered colour outright.
Color state_color(const StateColors& colors, WidgetState state, float hover) {
  if (state == WidgetState::Active && colors.active) return *colors.active;
  if (state == WidgetState::Noninteractive && colors.noninteractive) return *colors.noninteractive;
  return color_mix(colors.inactive, colors.hovered, hover);
}

// [SECTION] ImGui

void apply_style_to_imgui(const KitStyle& style, ImGuiStyle& out) {
  // Overwrites only the entries named below; other members of `out` keep what they held.
  const KitVisuals& v = style.visuals;
  const Color text = v.override_text_color.value_or(v.noninteractive.fg_stroke.color);
  // Derived from the resolved text colour, so an override of the text colour also changes disabled
  // text unless a weak colour is set.
  const Color weak = v.weak_text_color.value_or(color_scale(text, v.weak_text_alpha));
  const Color edit_bg = v.text_edit_bg_color.value_or(v.extreme_bg_color);
  ImVec4* c = out.Colors;
  c[ImGuiCol_Text] = vec4(text);
  c[ImGuiCol_TextDisabled] = vec4(weak);
  c[ImGuiCol_WindowBg] = vec4(v.window_fill);
  // Child windows paint no background, so what lies beneath them shows through.
  c[ImGuiCol_ChildBg] = vec4(kTransparent);
  c[ImGuiCol_PopupBg] = vec4(v.window_fill);
  c[ImGuiCol_Border] = vec4(v.window_stroke.color);
  c[ImGuiCol_BorderShadow] = vec4(kTransparent);
  c[ImGuiCol_FrameBg] = vec4(edit_bg);
  c[ImGuiCol_FrameBgHovered] = vec4(v.hovered.bg_fill);
  c[ImGuiCol_FrameBgActive] = vec4(v.active.bg_fill);
  c[ImGuiCol_TitleBg] = vec4(v.panel_fill);
  c[ImGuiCol_TitleBgActive] = vec4(v.panel_fill);
  c[ImGuiCol_TitleBgCollapsed] = vec4(v.panel_fill);
  c[ImGuiCol_MenuBarBg] = vec4(v.panel_fill);
  c[ImGuiCol_ScrollbarBg] = vec4(v.extreme_bg_color);
  c[ImGuiCol_ScrollbarGrab] = vec4(v.inactive.bg_fill);
  c[ImGuiCol_ScrollbarGrabHovered] = vec4(v.hovered.bg_fill);
  c[ImGuiCol_ScrollbarGrabActive] = vec4(v.active.bg_fill);
  c[ImGuiCol_CheckMark] = vec4(v.inactive.fg_stroke.color);
  c[ImGuiCol_SliderGrab] = vec4(v.inactive.fg_stroke.color);
  c[ImGuiCol_SliderGrabActive] = vec4(v.active.fg_stroke.color);
  c[ImGuiCol_Button] = vec4(v.inactive.weak_bg_fill);
  c[ImGuiCol_ButtonHovered] = vec4(v.hovered.weak_bg_fill);
  c[ImGuiCol_ButtonActive] = vec4(v.active.weak_bg_fill);
  c[ImGuiCol_Header] = vec4(v.open.bg_fill);
  c[ImGuiCol_HeaderHovered] = vec4(v.hovered.weak_bg_fill);
  c[ImGuiCol_HeaderActive] = vec4(v.active.bg_fill);
  c[ImGuiCol_Separator] = vec4(v.noninteractive.bg_stroke.color);
  c[ImGuiCol_SeparatorHovered] = vec4(v.hovered.bg_stroke.color);
  c[ImGuiCol_SeparatorActive] = vec4(v.active.bg_stroke.color);
  c[ImGuiCol_TextSelectedBg] = vec4(v.selection_fill);
  c[ImGuiCol_NavHighlight] = vec4(v.selection_fill);
  c[ImGuiCol_ModalWindowDimBg] = vec4(kTransparent);  // the kit paints its own scrims

  out.Alpha = 1.0f;
  out.DisabledAlpha = v.disabled_alpha;
  out.WindowRounding = v.window_corner_radius;
  out.PopupRounding = v.menu_corner_radius;
  out.ChildRounding = 0.0f;
  out.FrameRounding = v.inactive.corner_radius;
  out.GrabRounding = v.inactive.corner_radius;
  out.TabRounding = v.inactive.corner_radius;
  // Half the bar's width rounds its ends fully: a bar 10 wide gets a radius of 5.
  out.ScrollbarRounding = style.spacing.scroll.bar_width * 0.5f;
  out.WindowBorderSize = v.window_stroke.width;
  out.PopupBorderSize = v.window_stroke.width;
  out.ChildBorderSize = 0.0f;
  out.FrameBorderSize = 0.0f;
  const Margin& menu = style.spacing.menu_margin;
  // ImGui has one padding per axis, applied to both sides, so the margin's right and bottom values
  // have no effect here. The root window pushes zero padding over this in begin_pass.
  out.WindowPadding = {menu.left, menu.top};
  out.FramePadding = {style.spacing.button_padding.x, style.spacing.button_padding.y};
  out.ItemSpacing = {style.spacing.item_spacing.x, style.spacing.item_spacing.y};
  out.ItemInnerSpacing = {style.spacing.icon_spacing, style.spacing.icon_spacing};
  out.ScrollbarSize = style.spacing.scroll.bar_width;
  out.GrabMinSize = style.spacing.scroll.handle_min_length;
}

}  // namespace zintu
