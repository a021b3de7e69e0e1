// Theme palettes, style building, installation, and the themes derived back from styles.
//
// Sections: Palettes · Style from theme · Installation · Theme from style · Lookup.
#include "primitives/theme.hpp"

#include <cmath>
#include <variant>

#include "animation/transition.hpp"
#include "primitives/context.hpp"
#include "primitives/memory.hpp"
#include "primitives/ui.hpp"

namespace zintu {
namespace {

// The style building's mix: per channel a × (1 − t) + b × t rounded half away from zero and clamped, alpha 255.
Color opaque_mix(Color a, Color b, float t) {
  const auto mix = [t](std::uint8_t x, std::uint8_t y) {
    // For example 20 and 120 at t = 0.35 give 13 + 42 = 55. The clamp comes before the narrowing
    // to a byte, so a t outside 0 to 1 cannot wrap; the alphas of both inputs are ignored.
    const float v = static_cast<float>(x) * (1.0f - t) + static_cast<float>(y) * t;
    return static_cast<std::uint8_t>(v <= 0.0f ? 0 : v >= 255.0f ? 255 : std::lround(v));
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
}

// `top` painted over `below`: each channel top + round(below × (255 − top alpha) / 255), saturating.
Color paint_over(Color top, Color below) {
  const auto over = [&](std::uint8_t t, std::uint8_t b) {
    // Adding 127 before the division rounds to nearest. With top 20 at alpha 155 over 100 this is
    // 20 + (10000 + 127) / 255 = 59. An opaque top hides what is below, and a fully clear black
    // one leaves it unchanged.
    const unsigned v = t + (b * (255u - top.a) + 127u) / 255u;
    // Needed because a channel of top may exceed its alpha, and the sum would then wrap around in
    // a byte.
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
  };
  return {over(top.r, below.r), over(top.g, below.g), over(top.b, below.b), over(top.a, below.a)};
}

// All four channels times f, rounded.
Color times(Color c, float f) {
  // Alpha is scaled together with the colour channels, as premultiplied colours require: an opaque
  // 100 times 0.14 becomes 14 at alpha 36.
  const auto mul = [f](std::uint8_t v) {
    const float x = static_cast<float>(v) * f;
    return static_cast<std::uint8_t>(x <= 0.0f ? 0 : x >= 255.0f ? 255 : std::lround(x));
  };
  return {mul(c.r), mul(c.g), mul(c.b), mul(c.a)};
}

// The override hides the stroke colour, so callers compare and read the text colour as it
// resolves, not the single fields.
Color text_of(const KitStyle& s) { return s.visuals.override_text_color.value_or(s.visuals.noninteractive.fg_stroke.color); }

// Without a colour of its own, weak text is the resolved text colour faded, so it changes along
// with the text.
Color weak_text_of(const KitStyle& s) {
  return s.visuals.weak_text_color.value_or(times(text_of(s), s.visuals.weak_text_alpha));
}

// The faint background may be translucent, so the surface is what shows once it lies on the panel.
Color surface_of(const KitStyle& s) { return paint_over(s.visuals.faint_bg_color, s.visuals.panel_fill); }

// Merging relies on this: a NaN animation time counts as changed even against another NaN, and is
// then judged anew.
bool same_float(float a, float b) { return a == b; }  // a NaN differs from everything

}  // namespace

// [SECTION] Palettes

WidgetId theme_memory_id() noexcept {
  // Computed on first use and then kept; installation and both lookups must use this one id to
  // find the same record.
  static const WidgetId id = hash_id_str("zintu-theme");
  return id;
}

Theme theme_dark() {
  // The colours are matched to Theme's fields by position alone, so reordering those fields would
  // swap colours without an error. The green 0x34D399 is repeated in theme_from_style, so change
  // both together.
  return {rgb_hex(0x0E0F14), rgb_hex(0x15171E), rgb_hex(0x1D202A), rgb_hex(0xF4F5FA), rgb_hex(0x9CA2B2),
          rgb_hex(0x2D313F), rgb_hex(0x4F5DF0), rgb_hex(0x94A3FF), rgb_hex(0xFFFFFF), rgb_hex(0x1D213B),
          rgb_hex(0x262A36), rgb_hex(0xFB7185), rgb_hex(0x34D399), rgb_hex(0xFBBF24),
          /*reduce_motion=*/false, /*dark=*/true, /*comfortable=*/true};
}

Theme theme_light() {
  // Same field order as the dark palette. Here the green repeated in theme_from_style is 0x0A7248.
  return {rgb_hex(0xF8F9FC), rgb_hex(0xF0F2F7), rgb_hex(0xFFFFFF), rgb_hex(0x17191F), rgb_hex(0x5C616E),
          rgb_hex(0xDFE3EC), rgb_hex(0x4353FF), rgb_hex(0x3442D4), rgb_hex(0xFFFFFF), rgb_hex(0xE2E5F8),
          rgb_hex(0xE8EBF3), rgb_hex(0xC41A38), rgb_hex(0x0A7248), rgb_hex(0xA44800),
          /*reduce_motion=*/false, /*dark=*/false, /*comfortable=*/true};
}

// [SECTION] Style from theme

void style_from_theme(const Theme& t, KitStyle& style) {
  // Visuals are rebuilt from the mode's defaults and replaced as a whole, whereas spacing and
  // motion are set field by field. What is not named there, such as the width of interact_size or
  // the text options, keeps the value it had in style.
  const bool dark = t.dark;
  const auto by_mode = [dark](float d, float l) { return dark ? d : l; };
  KitVisuals v = default_visuals(dark);
  // With both text colours set explicitly, theme_from_style reads back exactly these and derives
  // neither from a stroke or a fade.
  v.override_text_color = t.text;
  v.weak_text_color = t.text_muted;
  v.text_edit_bg_color = t.surface_raised;

  v.noninteractive.bg_stroke = {1.0f, t.border};
  v.noninteractive.fg_stroke = {1.0f, t.text};
  v.noninteractive.expansion = 0.0f;
  // The mixes come out opaque whatever alpha the theme's colours have. A surface channel of 21 and
  // a hover channel of 38 at 0.35 give 27.
  v.inactive = {t.surface, opaque_mix(t.surface, t.hover, 0.35f), {1.0f, opaque_mix(t.surface, t.border, 0.55f)},
                {1.25f, t.text}, 6.0f, 0.0f};
  v.hovered = {opaque_mix(t.surface, t.accent, by_mode(0.14f, 0.06f)),
               opaque_mix(t.surface_raised, t.accent, by_mode(0.14f, 0.07f)),
               {1.0f, opaque_mix(t.border, t.accent, 0.55f)}, {1.5f, t.accent_strong}, 6.0f, 0.0f};
  v.active = {t.accent_soft, t.accent_soft, {1.0f, t.accent}, {1.5f, t.accent_strong}, 6.0f, 0.0f};
  // A copy, so it has to follow the assignment of active.
  v.open = v.active;

  v.selection_fill = t.accent;
  v.selection_stroke = {1.0f, t.on_accent};
  v.hyperlink_color = t.accent_strong;
  v.faint_bg_color = t.surface;
  v.extreme_bg_color = t.surface_raised;
  v.warn_fg_color = t.warning;
  v.error_fg_color = t.danger;

  // One colour for window and popup shadows, much denser in dark mode, where a faint black would
  // hardly show.
  const Color shadow = black_alpha(dark ? 150 : 38);
  v.window_corner_radius = 10.0f;
  v.window_fill = t.surface_raised;
  v.window_stroke = {1.0f, t.border};
  v.window_shadow = {{0.0f, 10.0f}, by_mode(36.0f, 30.0f), 0.0f, shadow};
  v.menu_corner_radius = 10.0f;
  v.popup_shadow = {{0.0f, by_mode(14.0f, 10.0f)}, by_mode(36.0f, 30.0f), 0.0f, shadow};
  v.panel_fill = t.background;
  v.text_cursor = {{1.5f, t.accent_strong}, false, true, 0.5f, 0.5f};
  v.slider_trailing_fill = true;
  // Replaces all earlier visuals of the style, including any changed by hand.
  style.visuals = v;
  style.tooltip_delay = 0.45f;

  // Spacing by density: comfortable, else compact.
  struct Density {
    Vec2 item_spacing, button_padding;
    float interact_height, icon_width, icon_width_inner, icon_spacing;
  };
  static constexpr Density kComfortable{{8.0f, 8.0f}, {10.0f, 5.0f}, 28.0f, 16.0f, 10.0f, 8.0f};
  static constexpr Density kCompact{{6.0f, 4.0f}, {8.0f, 3.0f}, 24.0f, 14.0f, 8.0f, 6.0f};
  // Only the fields of Density depend on this choice; the margins and scroll bar values below are
  // the same for both.
  const Density& density = t.comfortable ? kComfortable : kCompact;
  KitSpacing& s = style.spacing;
  s.item_spacing = density.item_spacing;
  s.button_padding = density.button_padding;
  // Also how theme_from_style recognises the density: 28 reads back as comfortable, 24 as compact.
  s.interact_size.y = density.interact_height;
  s.icon_width = density.icon_width;
  s.icon_width_inner = density.icon_width_inner;
  s.icon_spacing = density.icon_spacing;
  s.menu_margin = {5.0f, 5.0f, 5.0f, 5.0f};
  s.slider_rail_height = 3.0f;
  ScrollStyle& bars = s.scroll;
  bars.floating = true;
  bars.bar_width = 10.0f;
  bars.handle_min_length = 12.0f;
  bars.bar_inner_margin = 4.0f;
  bars.bar_outer_margin = 0.0f;
  bars.floating_width = 2.0f;
  bars.floating_allocated_width = 6.0f;
  bars.foreground_color = false;
  bars.dormant_background_opacity = 1.0f;
  bars.active_background_opacity = 1.0f;
  bars.interact_background_opacity = 0.6f;
  bars.dormant_handle_opacity = 1.0f;
  bars.active_handle_opacity = 1.0f;
  bars.interact_handle_opacity = 0.6f;

  KitMotion& m = style.motion;
  // Zero animation time is also the mark by which theme_from_style and the merge recognise reduced
  // motion, so the animated branch must keep it above zero.
  if (t.reduce_motion) {
    m.animation_time = 0.0f;
    m.scroll_points_per_second = INFINITY;
    m.scroll_duration_min = 0.0f;
    m.scroll_duration_max = 0.0f;
  } else {
    m.animation_time = 0.14f;
    m.scroll_points_per_second = 1000.0f;
    m.scroll_duration_min = 0.1f;
    m.scroll_duration_max = 0.3f;
  }
}

// [SECTION] Installation

void install_theme(const Theme& theme, KitContext& ctx) {
  const std::shared_ptr<const KitStyle>& current = current_style(ctx);
  // An equal record is not enough for the early exit: the context must also resolve to the theme's
  // mode, or the other mode would stay on.
  if (resolves_dark(ctx) == theme.dark) {
    bool unchanged = false;
    ctx.memory.visit<InstalledTheme>(theme_memory_id(), [&](const InstalledTheme& installed) {
      // Compares the handles, not the contents. A style put in place since the last installation
      // forces a rebuild even if its values are equal.
      unchanged = installed.style.get() == current.get() && installed.theme == theme;
    });
    if (unchanged) return;
  }
  // A private copy, taken from the current style before the slots change; it carries over whatever
  // style_from_theme leaves alone.
  KitStyle built = *current;
  style_from_theme(theme, built);
  // The text options style building leaves alone follow into both modes' styles.
  for (std::shared_ptr<const KitStyle>* slot : {&ctx.styles.dark, &ctx.styles.light}) {
    // A slot whose text options already match keeps its handle, as the checks elsewhere go by
    // identity.
    if ((*slot)->text == built.text) continue;
    // Styles are shared as const, so the slot gets a changed copy and anyone holding the old
    // handle still sees the old values.
    auto copy = std::make_shared<KitStyle>(**slot);
    copy->text = built.text;
    *slot = std::move(copy);
  }
  ctx.styles.preference = theme.dark ? ThemePreference::Dark : ThemePreference::Light;
  // Slot and memory record share this one handle. That identity lets the next installation of the
  // same theme return early and lets merge_theme_with_style answer with the stored theme at once.
  auto handle = std::make_shared<const KitStyle>(std::move(built));
  (theme.dark ? ctx.styles.dark : ctx.styles.light) = handle;
  ctx.memory.write(theme_memory_id(), InstalledTheme{std::move(handle), theme});
  // Comes last, when preference, slot and record already agree.
  sync_imgui_style(ctx);
}

void install_theme_and_refresh(const Theme& theme, Ui& ui) {
  install_theme(theme, *ui.ctx);
  // The Ui holds a style handle of its own, which would otherwise still point to the style from
  // before the installation.
  ui.style = current_style(*ui.ctx);
}

// [SECTION] Theme from style

Theme theme_from_style(const KitStyle& style) {
  // Reads back the fields style_from_theme writes. Not everything survives the trip: hover, for
  // one, comes from the hovered widget fill, which was mixed with the accent. That is why a stored
  // theme is preferred where there is one.
  const KitVisuals& v = style.visuals;
  Theme t;
  t.background = v.panel_fill;
  t.surface_raised = v.window_fill;
  t.border = v.noninteractive.bg_stroke.color;
  t.accent = v.selection_fill;
  t.accent_strong = v.hyperlink_color;
  t.on_accent = v.selection_stroke.color;
  t.hover = v.hovered.weak_bg_fill;
  t.danger = v.error_fg_color;
  t.warning = v.warn_fg_color;
  t.surface = surface_of(style);
  t.text = text_of(style);
  t.text_muted = weak_text_of(style);
  // Needs accent and surface set above. An opaque accent channel of 100 in dark mode becomes 14 at
  // alpha 36, and over a surface of 20 gives 14 + 17 = 31.
  t.accent_soft = paint_over(times(t.accent, v.dark_mode ? 0.14f : 0.08f), t.surface);
  // No style field is read for this colour, so it comes from the palette of the mode.
  t.success = v.dark_mode ? rgb_hex(0x34D399) : rgb_hex(0x0A7248);
  t.reduce_motion = style.motion.animation_time <= 0.0f;
  t.dark = v.dark_mode;
  const float height = style.spacing.interact_size.y;
  // A NaN height would fail the comparison, so it is tested first and counts as comfortable.
  t.comfortable = std::isnan(height) || height >= 28.0f;
  return t;
}

Theme merge_theme_with_style(const Theme& stored, const KitStyle& stored_style, const KitStyle& live) {
  // The usual case after an installation: the live style is the very object the theme was
  // installed with, so nothing can differ.
  if (&stored_style == &live) return stored;
  const KitVisuals& s = stored_style.visuals;
  const KitVisuals& l = live.visuals;
  // Across modes the stored colours say nothing about the live ones, so the theme is derived
  // afresh.
  if (s.dark_mode != l.dark_mode) return theme_from_style(live);
  // Starts from the stored theme and takes over only what differs between the two styles. Values a
  // style cannot give back, such as the success colour, are kept this way.
  Theme t = stored;
  if (s.panel_fill != l.panel_fill) t.background = l.panel_fill;
  if (s.window_fill != l.window_fill) t.surface_raised = l.window_fill;
  // Compares resolved colours: a changed stroke colour under an unchanged override makes no
  // difference to the text.
  if (text_of(stored_style) != text_of(live)) t.text = text_of(live);
  if (weak_text_of(stored_style) != weak_text_of(live)) t.text_muted = weak_text_of(live);
  if (s.noninteractive.bg_stroke.color != l.noninteractive.bg_stroke.color) t.border = l.noninteractive.bg_stroke.color;
  if (s.hyperlink_color != l.hyperlink_color) t.accent_strong = l.hyperlink_color;
  if (s.selection_stroke.color != l.selection_stroke.color) t.on_accent = l.selection_stroke.color;
  if (s.hovered.weak_bg_fill != l.hovered.weak_bg_fill) t.hover = l.hovered.weak_bg_fill;
  if (s.error_fg_color != l.error_fg_color) t.danger = l.error_fg_color;
  if (s.warn_fg_color != l.warn_fg_color) t.warning = l.warn_fg_color;
  // A new panel colour alters the surface only if the live faint background lets it through; at
  // alpha 255 the panel is covered.
  const bool surface_again =
      s.faint_bg_color != l.faint_bg_color || (s.panel_fill != l.panel_fill && l.faint_bg_color.a != 255);
  if (surface_again) t.surface = surface_of(live);
  // The soft accent is a mix of surface and accent, so a change in either means computing it
  // again, after the surface is up to date.
  if (surface_again || s.selection_fill != l.selection_fill) {
    t.accent = l.selection_fill;
    t.accent_soft = opaque_mix(t.surface, t.accent, stored.dark ? 0.14f : 0.08f);
  }
  if (!same_float(stored_style.motion.animation_time, live.motion.animation_time)) {
    t.reduce_motion = live.motion.animation_time <= 0.0f;
  }
  return t;
}

// [SECTION] Lookup

Theme theme_for_ui(const Ui& ui) {
  // The nearest source wins: a theme scoped to this part of the tree, then the installed one, then
  // one derived from the live style. Both records are merged with ui.style, so local style changes
  // show in the result.
  if (const UiTag* tag = find_tag(ui, kScopedThemeTag)) {
    // A tag holding another type of value is passed over, and the lookup goes on with the
    // installed theme.
    if (const auto* scoped = std::get_if<InstalledTheme>(&tag->value)) {
      return merge_theme_with_style(scoped->theme, *scoped->style, *ui.style);
    }
  }
  Theme out;
  // visit reports whether a record was found; only then has the callback filled out.
  if (ui.ctx->memory.visit<InstalledTheme>(theme_memory_id(), [&](const InstalledTheme& installed) {
        out = merge_theme_with_style(installed.theme, *installed.style, *ui.style);
      })) {
    return out;
  }
  return theme_from_style(*ui.style);
}

Theme theme_for_context(const KitContext& ctx) {
  // Without a Ui there are no tags to search, so scoped themes are not seen here, and the
  // context's current style stands in for the Ui's.
  const KitStyle& live = *current_style(ctx);
  Theme out;
  if (ctx.memory.visit<InstalledTheme>(theme_memory_id(), [&](const InstalledTheme& installed) {
        out = merge_theme_with_style(installed.theme, *installed.style, live);
      })) {
    return out;
  }
  return theme_from_style(live);
}

void scoped_theme_tag(ChildSpec& child, InstalledTheme record) {
  // theme_for_ui dereferences the record's style without a check, so it must not be null.
  child.tags.push_back(UiTag{kScopedThemeTag, std::move(record)});
}

float theme_animate_bool(const Theme& theme, KitContext& ctx, WidgetId id, bool flag, const Transition& how) {
  // The flag becomes a target of 1 or 0, and the theme's reduced motion setting is handed on with
  // it, so callers need not look at it themselves.
  return transition_value(ctx, id, theme.reduce_motion, how, flag ? 1.0f : 0.0f);
}

}  // namespace zintu
