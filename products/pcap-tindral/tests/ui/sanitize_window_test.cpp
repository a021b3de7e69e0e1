// The Batch Rules window in the real program, under the shared desktop session: the program at its default
// 1360 x 860, dark, with ZINTU_RECT_LOG set; widgets found on the root window through the rectangle log and
// driven with xdotool as a user does. Frames are kept as PNGs in the build folder
// (test-output/sanitize-window) for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "components/select/select.hpp"
#include "components/text_field.hpp"
#include "primitives/ids.hpp"
#include "support/pixel_probe.hpp"
#include "support/program_window_steps.hpp"
#include "support/rect_log.hpp"
#include "ui/sanitize/composer.hpp"
#include "ui/sanitize/overlay.hpp"
#include "ui/sanitize/pipeline_list.hpp"
#include "ui/sanitize/rule_build.hpp"
#include "ui/shell/toolbar.hpp"

namespace sanitize_window_test {

namespace {

namespace fs = std::filesystem;
using platformtest::wait_until;
using platformtest::x_tool;
using zintu::Rect;
using zintu::WidgetId;

using tindraltest::kBatchModal;
// The window's body margin each side.
constexpr float kBodyMargin = 18.0f;

fs::path output_dir() { return tindraltest::window_output_dir("sanitize-window"); }

class SanitizeWindow : public tindraltest::ProgramWindowSteps {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/import", "/usr/bin/xclip"}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ProgramWindowSteps::SetUp();
  }

  // The program with the example capture open and the startup screen gone.
  bool example_open() { return start() && open_example_capture(); }

  void screenshot(const std::string& name) {
    frames_pass(3);
    const fs::path png = output_dir() / name;
    EXPECT_TRUE(zintutest::save_window_png(window_, png)) << "no screenshot " << png;
  }

  // The number of pipeline rows laid out in a row from the first, once it is at least `least` (or the last
  // count seen).
  std::size_t rows_in_view(std::size_t least) {
    std::size_t rows = 0;
    zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) {
      rows = 0;
      while (l.find(tindral::pipeline_row_switch_id(rows))) ++rows;
      return rows >= least;
    });
    return rows;
  }

  // `notches` turns of the wheel down with the pointer over the pipeline list.
  bool wheel_over_list(int notches) {
    const std::optional<Rect> list = rows_on_screen();
    return list && zintutest::move_pointer(list->center()) &&
           x_tool("/usr/bin/xdotool", {"click", "--repeat", std::to_string(notches), "5"}).has_value();
  }

  // The list of the rows laid out from the first, on the root window: the body's width (the window's less its
  // 18 px margins), from the first row's switch to the last one's.
  std::optional<Rect> rows_on_screen() {
    const auto l = log();
    const auto window = l ? l->on_screen(zintu::salted_id(zintu::hash_id_str(kBatchModal), "window")) : std::nullopt;
    const auto first = l ? l->on_screen(tindral::pipeline_row_switch_id(0)) : std::nullopt;
    if (!window || !first) {
      ADD_FAILURE() << "the window's frame or the first pipeline row is not in the log";
      return std::nullopt;
    }
    Rect rows{{window->min.x + kBodyMargin, first->min.y}, {window->max.x - kBodyMargin, first->max.y}};
    for (std::size_t i = 1; const auto r = l->on_screen(tindral::pipeline_row_switch_id(i)); ++i) rows.max.y = r->max.y;
    return rows;
  }
};

TEST_F(SanitizeWindow, CtrlShiftHOpensTheWindowEscapeClosesItAndTheShortcutsWorkAgain) {
  ASSERT_TRUE(example_open());
  ASSERT_TRUE(zintutest::press_keys("ctrl+shift+h"));
  ASSERT_TRUE(batch_window_up());
  const auto window = widget(zintu::salted_id(zintu::hash_id_str(kBatchModal), "window"), "the window's frame");
  ASSERT_TRUE(window);
  EXPECT_FLOAT_EQ(window->width(), tindral::kBatchModalWidth);
  // The four presets side by side, at least the card's width each; the pointer rests on the first for its
  // tooltip.
  std::optional<Rect> presets[4];
  for (int i = 0; i < 4; ++i) {
    presets[i] = widget(tindral::batch_preset_button_id(static_cast<tindral::RecipePreset>(i)), "a preset button");
    ASSERT_TRUE(presets[i]);
    EXPECT_NEAR(presets[i]->min.y, presets[0]->min.y, 0.5f);
    if (i > 0) {
      EXPECT_GT(presets[i]->min.x, presets[i - 1]->max.x);
    }
  }
  ASSERT_TRUE(widget(tindral::batch_recipe_button_id(false), "Load"));
  ASSERT_TRUE(widget(tindral::batch_recipe_button_id(true), "Save"));
  zintutest::move_pointer(presets[0]->center());
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the tooltip's delay
  frames_pass(2);
  const fs::path png = output_dir() / "batch-rules-open.png";
  EXPECT_TRUE(zintutest::save_window_png(window_, png)) << "no screenshot " << png;

  // Escape closes it and the shortcuts work again: Ctrl+K opens the palette.
  ASSERT_TRUE(escape_closes(kBatchModal));
  ASSERT_TRUE(zintutest::press_keys("ctrl+k"));
  const WidgetId palette = zintu::salted_id(zintu::hash_id_str("pcap-tindral-palette"), "scrim");
  ASSERT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) { return l.find(palette).has_value(); }))
      << "waiting for the palette after Ctrl+K";
}

TEST_F(SanitizeWindow, TheToolbarsBatchRulesOpensIt) {
  ASSERT_TRUE(example_open());
  ASSERT_TRUE(click(tindral::toolbar_batch_button_id(), "the toolbar's Batch Rules"));
  ASSERT_TRUE(batch_window_up());

  screenshot("batch-rules-toolbar.png");
  ASSERT_TRUE(escape_closes(kBatchModal));
}

// The clipboard's text, as xclip reads it (empty while nothing holds it).
std::string clipboard_text() { return x_tool("/usr/bin/xclip", {"-o", "-selection", "clipboard"}).value_or(""); }

TEST_F(SanitizeWindow, VendorSupportSafeListsSevenRulesAndTheBriefItLeavesWarns) {
  ASSERT_TRUE(example_open());
  ASSERT_TRUE(zintutest::press_keys("ctrl+shift+h"));
  ASSERT_TRUE(batch_window_up());
  ASSERT_TRUE(click(tindral::batch_preset_button_id(tindral::RecipePreset::Vendor), "Vendor Support Safe"));
  // The list lays out as many of the seven rows as its 148 px hold, and scrolled to its end the last of them.
  ASSERT_GE(rows_in_view(5), 5u) << "rows laid out after the preset: the list keeps its 148 px";
  screenshot("batch-rules-vendor.png");
  ASSERT_TRUE(wheel_over_list(6));
  EXPECT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) {
    return l.find(tindral::pipeline_row_switch_id(6)).has_value() && !l.find(tindral::pipeline_row_switch_id(7));
  })) << "waiting for the seventh row (and no eighth) once the list is scrolled to its end";

  // Copy AI Brief (from the palette, the window closed) puts the brief on the clipboard, with the residual
  // search's verdict: the preset leaves leaks, so it warns.
  ASSERT_TRUE(escape_closes(kBatchModal));
  std::string copied;
  const bool warns = wait_until([&] {
    if (!zintutest::press_keys("ctrl+k")) return false;
    const WidgetId palette = zintu::salted_id(zintu::hash_id_str("pcap-tindral-palette"), "scrim");
    if (!zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) { return l.find(palette).has_value(); }, 5.0))
      return false;
    if (!zintutest::type_text("Copy AI Brief") || !zintutest::press_keys("Return")) return false;
    return wait_until(
        [&] {
          copied = clipboard_text();
          return copied.find("UNSCRUBBED WARNING") != std::string::npos;
        },
        5.0);
  });
  EXPECT_TRUE(warns) << "waiting for the brief on the clipboard; it holds: " << copied.substr(0, 200);
}

TEST_F(SanitizeWindow, AVlanPastItsRangeIsRefusedAndTheAiPresetsListKeepsItsHeightAndScrolls) {
  ASSERT_TRUE(example_open());
  ASSERT_TRUE(zintutest::press_keys("ctrl+shift+h"));
  ASSERT_TRUE(batch_window_up());

  // "Rewrite VLAN Tag" chosen in the opened select, "5000" typed into its empty field.
  const WidgetId select = tindral::rule_kind_select_id(tindral::batch_body_id());
  ASSERT_TRUE(click(select, "the rule kind select"));
  const WidgetId vlan_row = zintu::select_option_row_id(select, static_cast<std::size_t>(tindral::RuleKind::RewriteVlanTag));
  ASSERT_TRUE(click(vlan_row, "the select's Rewrite VLAN Tag"));
  ASSERT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) { return !l.find(vlan_row); }))
      << "waiting for the select's list to close";
  ASSERT_TRUE(batch_window_up());
  const WidgetId vlan = zintu::text_field_edit_id(
      tindral::rule_field_id(tindral::batch_body_id(), tindral::RuleKind::RewriteVlanTag, false));
  const auto field = widget(vlan, "the VLAN ID field");
  ASSERT_TRUE(field);
  ASSERT_TRUE(zintutest::click_at(field->center()));
  frames_pass(1);
  const auto before = log();
  ASSERT_TRUE(before);
  ASSERT_TRUE(zintutest::type_text("5000"));
  // The range message comes under the field: its 14 px alert icon, then the text.
  const Rect in_window = before->find(vlan).value_or(Rect{});
  EXPECT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) {
    for (const zintutest::LoggedRect& r : l.appeared_since(*before)) {
      if (r.rect.width() == 14.0f && r.rect.height() == 14.0f && r.rect.min.y >= in_window.max.y &&
          r.rect.min.y < in_window.max.y + 30.0f && r.rect.min.x >= in_window.min.x - 12.0f &&
          r.rect.min.x < in_window.max.x) {
        return true;
      }
    }
    return false;
  })) << "waiting for the range message under the VLAN ID field";
  screenshot("batch-rules-vlan-5000.png");
  // Add Rule stays greyed: a click on it adds no row.
  ASSERT_TRUE(click(tindral::rule_button_id(true), "Add Rule"));
  frames_pass(3);
  const auto after = log();
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->find(tindral::pipeline_row_switch_id(0))) << "a rule was added for VLAN 5000";

  // "AI Debug Safe" fills the list past its height (nine rules); the wheel over it scrolls it to its end.
  ASSERT_TRUE(click(tindral::batch_preset_button_id(tindral::RecipePreset::Ai), "AI Debug Safe"));
  ASSERT_GE(rows_in_view(5), 5u) << "rows laid out after the preset: the list keeps its 148 px";
  screenshot("batch-rules-ai.png");
  ASSERT_TRUE(wheel_over_list(8));
  EXPECT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) {
    return !l.find(tindral::pipeline_row_switch_id(0)) && l.find(tindral::pipeline_row_switch_id(8)).has_value();
  })) << "waiting for the list to show its ninth row in place of its first";
  screenshot("batch-rules-ai-scrolled.png");
}

}  // namespace

}  // namespace sanitize_window_test
