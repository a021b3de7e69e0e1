// Themes: the styles built from both palettes, installation and its rebuild rule, the themes read back from
// styles (merge rules, scoped themes, no theme installed), and the mapping into ImGui's style.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

#include "primitives/context.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace theme_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

TEST(StyleFromTheme, StateColoursOfBothPalettes) {
  struct Case {
    const char* name;
    Theme theme;
    // Only the colours that are mixed or picked per palette are spelled out; the other checks
    // compare with the theme's own fields.
    Color inactive_outline, inactive_weak_fill, hovered_outline, hovered_fill, hovered_weak_fill;
  };
  const Case cases[] = {
      {"dark", theme_dark(), rgb_hex(0x222530), rgb_hex(0x1B1E26), rgb_hex(0x4049A0), rgb_hex(0x1D213B),
       rgb_hex(0x242946)},
      {"light", theme_light(), rgb_hex(0xE7EAF1), rgb_hex(0xEDF0F6), rgb_hex(0x8994F6), rgb_hex(0xE6E8F7),
       rgb_hex(0xF2F3FF)},
  };
  for (const Case& c : cases) {
    // Both palettes start from the dark default, so the light case also shows that the mode is
    // overwritten rather than inherited.
    KitStyle style = default_kit_style(true);
    style_from_theme(c.theme, style);
    const KitVisuals& v = style.visuals;
    EXPECT_EQ(v.dark_mode, c.theme.dark) << c.name;
    EXPECT_EQ(v.inactive.bg_stroke.color, c.inactive_outline) << c.name;
    EXPECT_EQ(v.inactive.weak_bg_fill, c.inactive_weak_fill) << c.name;
    EXPECT_EQ(v.hovered.bg_stroke.color, c.hovered_outline) << c.name;
    EXPECT_EQ(v.hovered.bg_fill, c.hovered_fill) << c.name;
    EXPECT_EQ(v.hovered.weak_bg_fill, c.hovered_weak_fill) << c.name;
    EXPECT_EQ(v.active.bg_fill, c.theme.accent_soft) << c.name;
    // The open slot is the active slot as a whole, not only in its fill.
    EXPECT_EQ(v.open, v.active) << c.name;
    EXPECT_EQ(v.panel_fill, c.theme.background) << c.name;
    EXPECT_EQ(v.window_shadow.color.a, c.theme.dark ? 150 : 38) << c.name;
    EXPECT_EQ(style.spacing.interact_size.y, 28.0f) << c.name;
    EXPECT_EQ(style.tooltip_delay, 0.45f) << c.name;
    // A palette read back from its own style is the palette.
    EXPECT_EQ(theme_from_style(style).accent_strong, c.theme.accent_strong) << c.name;
  }
}

TEST(StyleFromTheme, ReducedMotionAndCompactSpacing) {
  Theme t = theme_dark();
  t.reduce_motion = true;
  t.comfortable = false;
  KitStyle style = default_kit_style(true);
  style_from_theme(t, style);
  EXPECT_EQ(style.motion.animation_time, 0.0f);
  EXPECT_EQ(style.motion.scroll_duration_max, 0.0f);
  // Durations become 0 but a speed has to become infinite: a scroll speed of 0 would never arrive.
  EXPECT_TRUE(std::isinf(style.motion.scroll_points_per_second));
  EXPECT_EQ(style.spacing.interact_size.y, 24.0f);
  EXPECT_EQ(style.spacing.item_spacing, (Vec2{6.0f, 4.0f}));
  // Both flags must survive the way through the style, because a theme may have to be read back
  // from a style alone. An animation time of 0 is enough to bring reduce_motion back.
  const Theme back = theme_from_style(style);
  EXPECT_TRUE(back.reduce_motion);
  EXPECT_FALSE(back.comfortable);
}

TEST(InstallTheme, RebuildsOnlyWhenThemeModeOrStyleChanged) {
  HeadlessKit kit;
  KitContext& ctx = kit.ctx();
  install_theme(theme_dark(), ctx);
  // The address stands for the style's identity: if it is unchanged after an install, no new style
  // was built.
  const KitStyle* first = current_style(ctx).get();
  install_theme(theme_dark(), ctx);
  EXPECT_EQ(current_style(ctx).get(), first) << "an unchanged install rebuilds nothing";

  install_theme(theme_light(), ctx);
  EXPECT_FALSE(resolves_dark(ctx));
  // Equal to the first theme, but the last one installed is light, so this counts as a change and
  // builds a new style.
  install_theme(theme_dark(), ctx);
  EXPECT_TRUE(resolves_dark(ctx));
  EXPECT_NE(current_style(ctx).get(), first);
  const KitStyle* dark_again = current_style(ctx).get();

  // The mode switched by other means: an equal theme is rebuilt all the same.
  set_theme_preference(ctx, ThemePreference::Light);
  // The dark theme is still the last one installed, so comparing themes alone would skip this call
  // and leave the context light. The mode has to be part of the comparison.
  install_theme(theme_dark(), ctx);
  EXPECT_TRUE(resolves_dark(ctx));
  EXPECT_NE(current_style(ctx).get(), dark_again);

  // Someone else replaced the style handle: the next install rebuilds.
  const KitStyle* before = current_style(ctx).get();
  // The copy has the same contents in a new handle, so the install can notice it only by comparing
  // handles.
  set_current_style(ctx, std::make_shared<const KitStyle>(*current_style(ctx)));
  install_theme(theme_dark(), ctx);
  EXPECT_NE(current_style(ctx).get(), before);
}

TEST(InstallTheme, TextOptionsFollowIntoBothModes) {
  HeadlessKit kit;
  KitContext& ctx = kit.ctx();
  KitStyle custom = *current_style(ctx);
  // Set on the current style only, before the install. The rebuild has to carry the text options
  // into the styles of both modes, or the font would be lost on a switch.
  custom.text.override_font = FontSelection{"zintu-emphasis", 15.0f};
  set_current_style(ctx, std::make_shared<const KitStyle>(custom));
  install_theme(theme_light(), ctx);
  EXPECT_EQ(ctx.styles.dark->text.override_font, custom.text.override_font);
  EXPECT_EQ(ctx.styles.light->text.override_font, custom.text.override_font);
}

TEST(InstallTheme, ImGuiWidgetsGetTheMappedColours) {
  HeadlessKit kit;
  install_theme(theme_light(), kit.ctx());
  const Theme t = theme_light();
  // A reference into the live ImGui context, which the kit has to have set up first. It is read
  // without running a frame, so the install itself must write the mapping.
  const ImGuiStyle& s = ImGui::GetStyle();
  // ImGui keeps colours as floats; packing them back to 8 bits per channel allows an exact
  // comparison without rounding noise.
  const auto same = [](const ImVec4& v, Color c) { return ImGui::ColorConvertFloat4ToU32(v) == to_imgui(c); };
  EXPECT_TRUE(same(s.Colors[ImGuiCol_Text], t.text));
  EXPECT_TRUE(same(s.Colors[ImGuiCol_TextDisabled], t.text_muted));
  EXPECT_TRUE(same(s.Colors[ImGuiCol_FrameBg], t.surface_raised));
  EXPECT_TRUE(same(s.Colors[ImGuiCol_TextSelectedBg], t.accent));
  EXPECT_TRUE(same(s.Colors[ImGuiCol_PopupBg], t.surface_raised));
  EXPECT_TRUE(same(s.Colors[ImGuiCol_Border], t.border));
  EXPECT_EQ(s.FrameRounding, 6.0f);
  EXPECT_EQ(s.PopupRounding, 10.0f);
  EXPECT_EQ(s.ItemSpacing.y, 8.0f);
  EXPECT_EQ(s.ScrollbarSize, 10.0f);
}

TEST(ThemeForUi, WithoutAnInstalledThemeDerivesFromTheDefaultStyle) {
  HeadlessKit kit;
  // No install comes before this, so the theme can only come from the default style, which reads
  // back as dark and compact.
  kit.frame([&](Ui& ui) {
    const Theme t = theme_for_ui(ui);
    EXPECT_EQ(t.success, rgb_hex(0x34D399));
    EXPECT_FALSE(t.comfortable);
    EXPECT_TRUE(t.dark);
  });
}

TEST(MergeThemeWithStyle, AdoptsExactlyTheChangedSettings) {
  HeadlessKit kit;
  install_theme(theme_dark(), kit.ctx());
  kit.frame([&](Ui& ui) {
    EXPECT_EQ(theme_for_ui(ui), theme_dark());
    const Color link = rgb_hex(0x123456);
    ui_style_mut(ui).visuals.hyperlink_color = link;
    // Comparing whole themes shows that the link colour moves accent_strong and nothing else.
    Theme expected = theme_dark();
    expected.accent_strong = link;
    EXPECT_EQ(theme_for_ui(ui), expected);

    ui_style_mut(ui).visuals.selection_fill = rgb_hex(0xFF0000);
    const Theme with_selection = theme_for_ui(ui);
    EXPECT_EQ(with_selection.accent, rgb_hex(0xFF0000));
    // accent_soft is no setting of its own: it is mixed anew, 14% of the way from the installed
    // surface to the new accent. The background has no part in this and stays.
    EXPECT_EQ(with_selection.accent_soft, color_mix(theme_dark().surface, rgb_hex(0xFF0000), 0.14f));
    EXPECT_EQ(with_selection.background, theme_dark().background);

    ui_style_mut(ui).motion.animation_time = std::nanf("");
    EXPECT_FALSE(theme_for_ui(ui).reduce_motion);  // a NaN time differs, and is not <= 0
    ui_style_mut(ui).motion.animation_time = 0.0f;
    EXPECT_TRUE(theme_for_ui(ui).reduce_motion);

    ui_style_mut(ui) = default_kit_style(false);  // switched to light by other means
    // Once the style's mode differs from the installed theme's, merging single settings makes no
    // sense, and the whole theme is read from the style. The assignment also wipes the edits made
    // above.
    EXPECT_EQ(theme_for_ui(ui), theme_from_style(default_kit_style(false)));
  });
}

TEST(ScopedTheme, ChildRegionsAnswerWithTheScopedTheme) {
  HeadlessKit kit;
  install_theme(theme_dark(), kit.ctx());
  kit.frame([&](Ui& ui) {
    ChildSpec spec;
    // Pairs the light theme with the parent's present style, which stays dark: the child answers
    // with the scoped theme although no style was rebuilt for it. The tag has to be set before the
    // spec is moved away.
    scoped_theme_tag(spec, InstalledTheme{ui.style, theme_light()});
    ui_child(ui, std::move(spec), [&](Ui& scoped) {
      EXPECT_EQ(theme_for_ui(scoped), theme_light());
      // The grandchild gets an empty spec, so the theme must be found through its parent.
      ui_child(scoped, {}, [&](Ui& grandchild) { EXPECT_EQ(theme_for_ui(grandchild), theme_light()); });
    });
    // The scope reaches downwards only: the parent and the context still answer dark.
    EXPECT_EQ(theme_for_ui(ui), theme_dark());
    EXPECT_EQ(theme_for_context(kit.ctx()), theme_dark());
  });
}

TEST(InstallThemeAndRefresh, TheRestOfTheFrameDrawsWithTheNewStyle) {
  HeadlessKit kit;
  kit.frame([&](Ui& ui) {
    // A Ui holds its own style handle, taken before this call. Replacing the context's style alone
    // would leave this Ui drawing with the old one until the frame ends.
    install_theme_and_refresh(theme_light(), ui);
    EXPECT_EQ(ui.style, current_style(kit.ctx()));
    EXPECT_EQ(theme_for_ui(ui), theme_light());
  });
}

TEST(ThemeAnimateBool, UsesReduceMotionAsInstant) {
  HeadlessKit kit;
  Theme calm = theme_dark();
  calm.reduce_motion = true;
  // The first call for an id only sets the value at rest, so the change of target in the next
  // frame is what shows the jump. The moving theme below uses another id and starts with no past.
  kit.frame([&](Ui& ui) { EXPECT_EQ(theme_animate_bool(calm, *ui.ctx, 1, false, kHoverTransition), 0.0f); });
  kit.frame([&](Ui& ui) { EXPECT_EQ(theme_animate_bool(calm, *ui.ctx, 1, true, kHoverTransition), 1.0f); });
  EXPECT_FALSE(kit.repaint_requested());
  kit.frame([&](Ui& ui) { EXPECT_EQ(theme_animate_bool(theme_dark(), *ui.ctx, 2, false, kHoverTransition), 0.0f); });
  kit.advance(0.05);
  kit.frame([&](Ui& ui) {
    // The 0.05 s before this frame does not count, as the movement is timed from the frame that
    // first sees the new target.
    const float v = theme_animate_bool(theme_dark(), *ui.ctx, 2, true, kHoverTransition);
    EXPECT_EQ(v, 0.0f);  // the movement starts now
  });
  kit.advance(0.05);
  // Half of the 0.1 s hover time has passed, and easing out gives 1 - 0.5³ = 0.875.
  kit.frame([&](Ui& ui) { EXPECT_FLOAT_EQ(theme_animate_bool(theme_dark(), *ui.ctx, 2, true, kHoverTransition), 0.875f); });
  EXPECT_TRUE(kit.repaint_requested());
}

}  // namespace

}  // namespace theme_test
