// The workbench in the program's real window (1360 x 860, dark theme), each test in a desktop session of its
// own: the example capture opened from the startup screen, widgets found through the rectangle log and driven
// with xdotool as a person would, frames kept as PNGs in the build folder (test-output/workbench-window).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

  // [SECTION] Input that a slow frame cannot fold

  // The number of the latest drawn frame (0 before the first).
  std::uint64_t frame() {
    const auto l = log();
    return l ? l->frame : 0;
  }
  // Sends one xdotool input and waits for a frame that took it in: the shell draws two frames after any input,
  // and the first of them may have been under way when it came.
  bool input_then_frame(std::vector<std::string> xdotool_args, const std::string& what) {
    const std::uint64_t seen = frame();
    if (!platformtest::x_tool("/usr/bin/xdotool", std::move(xdotool_args))) {
      ADD_FAILURE() << "xdotool failed: " << what;
      return false;
    }
    if (!zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) { return l.frame >= seen + 2; })) {
      ADD_FAILURE() << "waiting for a frame after " << what;
      return false;
    }
    return true;
  }
  static std::string px(float v) { return std::to_string(std::lround(v)); }
  bool pointer_to(Vec2 at) { return input_then_frame({"mousemove", "--sync", px(at.x), px(at.y)}, "a pointer move"); }
  // A drag a slow frame (the sanitizer build on a loaded machine) still sees as one: the pointer moves to
  // `from`, the button goes down, the pointer moves to `to` in `steps` steps and the button comes up, each
  // after a frame has taken in the one before, as a hand's drag spans many frames. The kit sees a drag only
  // across frames, so a press, moves and release folded into one frame would be no drag at all.
  bool drag_by_frames(Vec2 from, Vec2 to, int steps) {
    if (!pointer_to(from) || !input_then_frame({"mousedown", "1"}, "the press")) return false;
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      if (!pointer_to({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t})) {
        (void)platformtest::x_tool("/usr/bin/xdotool", {"mouseup", "1"});
        return false;
      }
    }
    return input_then_frame({"mouseup", "1"}, "the release");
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

TEST_F(WorkbenchWindow, ADragAcrossTheTimelineNarrowsTheRowsAndADoubleClickBringsThemBack) {
  if (!open_example()) return;
  const std::size_t before = wait_rows([](std::size_t n) { return n > 0; });
  const auto chart = widget(zintu::hash_id_str("pcap-timeline-chart"), "the timeline chart");
  ASSERT_TRUE(chart);
  const float y = chart->center().y;
  zintutest::move_pointer({chart->min.x + 0.5f * chart->width(), y});
  screenshot("crosshair.png");
  ASSERT_TRUE(drag_by_frames({chart->min.x + 0.1f * chart->width(), y}, {chart->min.x + 0.2f * chart->width(), y}, 12));
  const std::size_t narrowed = wait_rows([&](std::size_t n) { return n < before; });
  EXPECT_LT(narrowed, before);
  screenshot("brushed.png");
  zintutest::double_click_at({chart->min.x + 0.5f * chart->width(), y});
  EXPECT_EQ(wait_rows([&](std::size_t n) { return n == before; }), before);
}

}  // namespace

}  // namespace workbench_window_test
