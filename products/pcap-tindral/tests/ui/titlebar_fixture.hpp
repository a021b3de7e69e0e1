// The titlebar alone over the shell harness, for the titlebar and menu tests: the kit's fonts loaded (so that
// widths are the real program's), the app palette installed, and helpers that find widgets by their labels,
// open a menu and choose a row with the pointer as a user does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

#include "app/app_theme.hpp"
#include "app/ui_action.hpp"
#include "primitives/a11y.hpp"
#include "primitives/ui.hpp"
#include "support/shell_harness.hpp"
#include "ui/shell/titlebar.hpp"

namespace titlebartest {

struct TitlebarFixture {
  tindraltest::ShellHarness h;
  bool closed = false;  // what render_menu_bar returned in the last pass

  explicit TitlebarFixture(tindral::ThemeSetting theme = tindral::ThemeSetting::Dark) {
    h.ctx->load_kit_fonts();
    tindral::apply_theme(*h.ctx, theme);
    h.draft.startup_visible = false;
    frame();
  }

  tindral::RenderShell bar() { return tindral::RenderShell(bar_fn_); }

  tindral::UiActions frame() { return h.panel(bar()); }

  tindral::UiActions click(zintu::Vec2 at) {
    const tindral::RenderShell panel = bar();
    return h.click(at, &panel);
  }

  // The widget's bounds in the last frame; a test failure when it is not there.
  zintu::Rect bounds(std::string_view label) {
    const zintu::A11yNode* node = h.labelled(label);
    EXPECT_NE(node, nullptr) << "no widget labelled " << label;
    return node != nullptr ? node->bounds : zintu::Rect{};
  }
  bool shown(std::string_view label) { return h.labelled(label) != nullptr; }

  // Clicks the menu's title and lets the popup settle at its final size.
  void open(std::string_view title) {
    click(bounds(title).center());
    frame();
    frame();
  }

  // Opens the menu and clicks the row; what the clicks pushed.
  tindral::UiActions choose(std::string_view title, std::string_view row) {
    open(title);
    const tindral::UiActions pushed = click(bounds(row).center());
    frame();
    return pushed;
  }

 private:
  std::function<void(zintu::Ui&, const tindral::FrameView&, tindral::EditorForm&, tindral::UiActions&)> bar_fn_ =
      [this](zintu::Ui& ui, const tindral::FrameView& view, tindral::EditorForm& form, tindral::UiActions& actions) {
        closed = tindral::render_menu_bar(ui, view, form, actions);
      };
};

}  // namespace titlebartest
