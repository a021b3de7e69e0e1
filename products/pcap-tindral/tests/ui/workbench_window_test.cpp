// The workbench in the program's real window (1360 x 860, dark theme), each test in a desktop session of its
// own: the example capture opened from the startup screen, widgets found through the rectangle log and driven
// with xdotool as a person would, frames kept as PNGs in the build folder (test-output/workbench-window).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "components/search_field/search_field.hpp"
#include "primitives/ids.hpp"
#include "support/pixel_probe.hpp"
#include "support/program_window_steps.hpp"
#include "support/rect_log.hpp"
#include "support/x_session.hpp"
#include "ui/workbench/find_bar.hpp"
#include "ui/workbench/packet_table.hpp"
#include "ui/workbench/rail.hpp"
#include "ui/workbench/timeline.hpp"

namespace workbench_window_test {

namespace {

namespace fs = std::filesystem;
using zintu::Rect;
using zintu::Vec2;
using zintu::WidgetId;

constexpr std::size_t kExampleRows = 37;

fs::path output_dir() {
  const fs::path dir = fs::path(TINDRAL_TEST_OUTPUT_DIR) / "workbench-window";
  fs::create_directories(dir);
  return dir;
}

WidgetId header_cell(std::size_t column) {
  return zintu::derive_child_id(tindral::packet_table_id(), zintu::id_of_text_and_index("hdr", column));
}

class WorkbenchWindow : public tindraltest::ProgramWindowSteps {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/import", "/usr/bin/xdotool"}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ProgramWindowSteps::SetUp();
  }

  // The program with the example capture open and its first row drawn.
  bool open_example() {
    if (!start() || !open_example_capture()) return false;
    return widget(tindral::packet_row_id(0), "the table's first row").has_value();
  }

  // The rows the latest frame laid out (the visible ones and one more).
  std::size_t rows_drawn() {
    const auto l = log();
    if (!l) return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < kExampleRows; ++i) n += l->find(tindral::packet_row_id(i)) ? 1 : 0;
    return n;
  }
  // Waits until `pick` holds for the drawn row count; that count.
  std::size_t wait_rows(const std::function<bool(std::size_t)>& pick) {
    std::size_t n = 0;
    platformtest::wait_until([&] { return pick(n = rows_drawn()); });
    return n;
  }

  void screenshot(const std::string& name) {
    frames_pass(3);
    EXPECT_TRUE(zintutest::save_window_png(window_, output_dir() / name)) << "no screenshot " << name;
  }
};

TEST_F(WorkbenchWindow, TheExampleFillsTheRailTheTableAndTheTimeline) {
  if (!open_example()) return;
  const auto all = widget(tindral::rail_chip_id(0), "the rail's All row");
  ASSERT_TRUE(all);
  const Vec2 at = origin();
  EXPECT_NEAR(all->min.x - at.x, 10.0f, 1.0f);
  EXPECT_NEAR(all->width(), 214.0f - 20.0f, 1.0f);  // the rail is 214 px wide, 10 px margins
  for (std::size_t c = 0; c < 8; ++c) EXPECT_TRUE(widget(header_cell(c), "header " + std::to_string(c)));
  const auto row0 = widget(tindral::packet_row_id(0), "row 1");
  const auto row1 = widget(tindral::packet_row_id(1), "row 2");
  ASSERT_TRUE(row0 && row1);
  EXPECT_NEAR(row0->height(), 27.0f, 0.5f);
  EXPECT_NEAR(row1->min.y - row0->min.y, 27.0f, 0.5f);
  // Striped rows: neighbours differ a little left of the first cell's text.
  frames_pass(2);
  const auto a = zintutest::probe_pixel({row0->min.x + 4.0f, row0->center().y});
  const auto b = zintutest::probe_pixel({row1->min.x + 4.0f, row1->center().y});
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(zintutest::rgb_near(*a, *b, 0)) << zintutest::rgb_hex(*a);
  const auto chart = widget(zintu::hash_id_str("pcap-timeline-chart"), "the timeline chart");
  ASSERT_TRUE(chart);
  EXPECT_NEAR(chart->height(), tindral::kTimelineChartHeight, 0.5f);
  screenshot("example.png");
}

TEST_F(WorkbenchWindow, TheFindFieldFiltersTheClearButtonRestoresAndLenSorts) {
  if (!open_example()) return;
  const std::size_t before = wait_rows([](std::size_t n) { return n > 0; });
  const auto field = widget(zintu::search_field_edit_id(tindral::find_field_id()), "the find field");
  ASSERT_TRUE(field);
  zintutest::click_at(field->center());
  zintutest::type_text("dns");
  const std::size_t filtered = wait_rows([&](std::size_t n) { return n > 0 && n < before; });
  EXPECT_LT(filtered, before);
  screenshot("find-dns.png");
  ASSERT_TRUE(click(tindral::find_clear_id(), "the clear button"));
  EXPECT_EQ(wait_rows([&](std::size_t n) { return n == before; }), before);
  ASSERT_TRUE(click(header_cell(5), "the Len header"));
  screenshot("len-sorted.png");
  // Ctrl+F gives the field the keys again.
  zintutest::click_at(widget(tindral::packet_row_id(0), "row 1")->center());
  zintutest::press_keys("ctrl+f");
  frames_pass(2);
  zintutest::type_text("dns");
  EXPECT_LT(wait_rows([&](std::size_t n) { return n > 0 && n < before; }), before);
}

// The table's scroll bar shows while nothing points at it. The rows span the table's width; the bar's 13 px
// strip at its right edge keeps 3 px of margin before the 8 px bar, and the handle starts at the top while the
// view is there. (Dragging the bar is covered headless in the kit's suite.)
TEST_F(WorkbenchWindow, TheTablesScrollBarShowsAtRest) {
  if (!open_example()) return;
  const auto row0 = widget(tindral::packet_row_id(0), "row 1");
  ASSERT_TRUE(row0);
  const Vec2 handle{row0->max.x - 6.0f, row0->min.y + 6.0f};
  const Vec2 margin{row0->max.x - 12.0f, handle.y};
  screenshot("rows-bar.png");  // the pointer rests at the top of the window, away from the table
  const auto on_handle = zintutest::probe_pixel(handle);
  const auto beside = zintutest::probe_pixel(margin);
  ASSERT_TRUE(on_handle && beside);
  EXPECT_FALSE(zintutest::rgb_near(*on_handle, *beside, 8))
      << "no bar painted: " << zintutest::rgb_hex(*on_handle) << " beside " << zintutest::rgb_hex(*beside);
}

// Off for now: on a loaded machine the sanitizer build sometimes sees xdotool's drag across the timeline as no
// drag at all (the rows stay as they were), so the case fails without a fault of the brush; the brush's steps are
// covered headless in the workbench suite. It comes back once the drag is driven frame by frame.
TEST_F(WorkbenchWindow, DISABLED_ADragAcrossTheTimelineNarrowsTheRowsAndADoubleClickBringsThemBack) {
  if (!open_example()) return;
  const std::size_t before = wait_rows([](std::size_t n) { return n > 0; });
  const auto chart = widget(zintu::hash_id_str("pcap-timeline-chart"), "the timeline chart");
  ASSERT_TRUE(chart);
  const float y = chart->center().y;
  zintutest::move_pointer({chart->min.x + 0.5f * chart->width(), y});
  screenshot("crosshair.png");
  // The press is let draw a frame before the pointer moves on, so a slow frame (the sanitizer build with the
  // inspector open) cannot fold the press, the moves and the release into one.
  zintutest::drag({chart->min.x + 0.1f * chart->width(), y}, {chart->min.x + 0.2f * chart->width(), y}, 20,
                  [&] { (void)rewritten_since(log_time(), 2.0); });
  const std::size_t narrowed = wait_rows([&](std::size_t n) { return n < before; });
  EXPECT_LT(narrowed, before);
  screenshot("brushed.png");
  zintutest::double_click_at({chart->min.x + 0.5f * chart->width(), y});
  EXPECT_EQ(wait_rows([&](std::size_t n) { return n == before; }), before);
}

}  // namespace

}  // namespace workbench_window_test
