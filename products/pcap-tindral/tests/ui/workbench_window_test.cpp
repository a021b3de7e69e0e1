// The workbench in the program's real window (1360 x 860, dark theme), each test in a desktop session of its
// own: the example capture opened from the startup screen, widgets found through the rectangle log and driven
// with xdotool as a person would, frames kept as PNGs in the build folder (test-output/workbench-window).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "backend/live_capture.hpp"
#include "base/fd.hpp"
#include "components/search_field/search_field.hpp"
#include "components/select/select.hpp"
#include "i18n/language.hpp"
#include "primitives/ids.hpp"
#include "support/pixel_probe.hpp"
#include "support/program_window_steps.hpp"
#include "support/rect_log.hpp"
#include "support/x_session.hpp"
#include "testing/process.hpp"
#include "testing/temp_dir.hpp"
#include "ui/shell/menus/menu_bar.hpp"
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

fs::path output_dir() { return tindraltest::window_output_dir("workbench-window"); }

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
  // The rows the latest frame laid out, whatever their index: a live capture on lo also records what other
  // suites send over loopback meanwhile, and a table that follows its end then draws rows far past the first.
  std::size_t any_rows_drawn() {
    const auto l = log();
    if (!l) return 0;
    std::unordered_set<WidgetId> ids;
    for (const zintutest::LoggedRect& a : l->allocations) ids.insert(a.id);
    std::size_t n = 0;
    for (std::size_t i = 0; i < 200'000; ++i) n += ids.count(tindral::packet_row_id(i));
    return n;
  }

  // The first allocation of a frame that `pick` takes (given the frame's allocations in order and the index of
  // the one it looks at, rectangles in the window's coordinates), after the allocation `after` when given (a
  // modal's scrim: what lies over it); its id and its rectangle on the root window. Fails the test naming
  // `what` when none came.
  using Pick = std::function<bool(const std::vector<zintutest::LoggedRect>&, std::size_t)>;
  std::optional<zintutest::LoggedRect> allocation(const Pick& pick, const std::string& what, WidgetId after = 0) {
    std::optional<zintutest::LoggedRect> found;
    (void)zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) {
      bool over = after == 0;
      for (std::size_t i = 0; i < l.allocations.size(); ++i) {
        const zintutest::LoggedRect& a = l.allocations[i];
        if (a.id == after) over = true;
        if (over && a.id != after && pick(l.allocations, i)) {
          found = zintutest::LoggedRect{a.id, l.to_screen(a.rect)};
          return true;
        }
      }
      return false;
    });
    if (!found) ADD_FAILURE() << "waiting for " << what << " in the rectangle log";
    return found;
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

// The rail's edge dragged 46 px wider and Deutsch picked in Preferences; after Alt+F4 and a new start the rail
// is 260 px wide and the titlebar's menus carry their German names (their buttons wider than the English ones;
// the workbench's own German texts are checked headless).
// Off for now: on a quiet machine the first program's exit after the language switch ends most times in
// LeakSanitizer's own fatal error ("Tracer caught signal 11" while it reads a thread's dynamic TLS block), so the
// restart sees no clean exit. The rail's size and the language surviving a restart stay tested headless through
// the persisted snapshot and the settings file.
TEST_F(WorkbenchWindow, DISABLED_ADraggedRailAndDeutschSurviveARestart) {
  if (!open_example()) return;
  std::vector<float> english;
  for (int menu = 0; menu < 5; ++menu) {
    const auto button = widget(zintu::auto_id_at(tindral::menu_bar_id(), menu), "menu " + std::to_string(menu));
    ASSERT_TRUE(button);
    english.push_back(button->width());
  }

  // Edit > Settings…, then Deutsch in the language select: the first field of the settings' width and a
  // button's height over the modal's scrim that holds nothing (the theme's segmented control may be as wide,
  // but its segments lie inside it).
  constexpr int kEditMenu = 1;
  constexpr int kEditSettings = 7;
  constexpr float kSettingsFieldWidth = 260.0f;
  ASSERT_TRUE(choose(kEditMenu, kEditSettings));
  const WidgetId scrim = modal_scrim("pcap-tindral-settings");
  const auto pick_select = [&] {
    return allocation(
        [&](const std::vector<zintutest::LoggedRect>& all, std::size_t i) {
          const Rect& r = all[i].rect;
          return std::abs(r.width() - kSettingsFieldWidth) < 0.5f && r.height() < 40.0f &&
                 (i + 1 == all.size() || !r.contains(all[i + 1].rect.center()));
        },
        "the language select", scrim);
  };
  // The modal grows in over a few frames: its widgets are read once they stand still.
  auto select = pick_select();
  for (int settle = 0; settle < 20 && select; ++settle) {
    frames_pass(1);
    const auto again = pick_select();
    if (again && again->rect.min.x == select->rect.min.x && again->rect.min.y == select->rect.min.y) break;
    select = again;
  }
  ASSERT_TRUE(select);
  // Its options, in the languages' order: the 28 px rows that appear under it once it is clicked.
  const auto before = log();
  ASSERT_TRUE(before);
  ASSERT_TRUE(zintutest::click_at(select->rect.center()));
  const std::size_t deutsch = static_cast<std::size_t>(zintu::Language::de);
  std::vector<Rect> options;
  ASSERT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) {
    options.clear();
    for (const zintutest::LoggedRect& a : l.appeared_since(*before)) {
      const Rect r = l.to_screen(a.rect);
      if (std::abs(r.height() - 28.0f) < 0.5f && r.min.y > select->rect.min.y && std::abs(r.min.x - select->rect.min.x) < 24.0f) {
        options.push_back(r);
      }
    }
    return options.size() > deutsch;
  })) << "waiting for the language list: " << options.size() << " rows";
  std::sort(options.begin(), options.end(), [](const Rect& x, const Rect& y) { return x.min.y < y.min.y; });
  ASSERT_TRUE(zintutest::click_at(options[deutsch].center()));
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    ASSERT_TRUE(zintutest::press_keys("Escape"));
    closed = zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) { return !l.find(scrim); }, 5.0)
                 .has_value();
  }
  ASSERT_TRUE(closed) << "Escape did not close Preferences";
  const auto settings = nlohmann::json::parse(tindraltest::read_file(settings_path().string()), nullptr, false);
  ASSERT_TRUE(settings.is_object());
  EXPECT_EQ(settings["language"], "de");

  // The rail's edge 46 px to the right.
  const auto chip_width = [&] {
    const auto l = log();
    const auto r = l ? l->find(tindral::rail_chip_id(0)) : std::nullopt;
    return r ? r->width() : 0.0f;
  };
  const auto edge = widget(zintu::salted_id(zintu::hash_id_str("pcap-workbench-left-rail"), "resize"), "the rail's edge");
  ASSERT_TRUE(edge);
  const Vec2 grab{edge->center().x, edge->min.y + 0.5f * edge->height()};
  ASSERT_TRUE(drag_by_frames(grab, {grab.x + 46.0f, grab.y}, 8));
  EXPECT_TRUE(platformtest::wait_until([&] { return std::abs(chip_width() - 240.0f) < 1.0f; }))
      << "the All row is " << chip_width() << " px wide, not 260 - 20";
  screenshot("rail-260.png");

  ASSERT_TRUE(restart());
  ASSERT_TRUE(zintutest::press_keys("Escape"));  // the startup screen
  ASSERT_TRUE(startup_gone());
  EXPECT_TRUE(platformtest::wait_until([&] { return std::abs(chip_width() - 240.0f) < 1.0f; }))
      << "after the restart the All row is " << chip_width() << " px wide, not 260 - 20";
  // Bearbeiten, Mitschnitt and Ansicht are each longer than Edit, Capture and View.
  for (int menu = 1; menu <= 3; ++menu) {
    const auto button = widget(zintu::auto_id_at(tindral::menu_bar_id(), menu), "menu " + std::to_string(menu));
    ASSERT_TRUE(button);
    EXPECT_GT(button->width(), english[static_cast<std::size_t>(menu)] + 2.0f) << "menu " << menu;
  }
  screenshot("rail-260-deutsch.png");
}

// A live capture on the loopback interface while a sender in the test sends UDP datagrams to 127.0.0.1: the
// waiting card's spinner turns (two grabs of its box 0.2 s apart differ), rows arrive, and the Capture menu's
// Stop Capture ends the capture engine. Needs root (the engine's capture right); skipped otherwise.
TEST_F(WorkbenchWindow, ALiveCaptureOnLoopbackWaitsTurningThenFollowsItsRowsUntilStopped) {
  if (::geteuid() != 0) GTEST_SKIP() << "a live capture needs root (the capture engine's right to read lo)";
  if (!tindral::find_capture_engine()) GTEST_SKIP() << "no capture engine (dumpcap or tcpdump) is installed";
  const auto interfaces = tindral::list_capture_interfaces();
  const auto lo = std::find_if(interfaces.begin(), interfaces.end(), [](const auto& i) { return i.name == "lo"; });
  if (lo == interfaces.end()) GTEST_SKIP() << "no loopback interface named lo";
  ASSERT_TRUE(start());
  ASSERT_TRUE(zintutest::press_keys("Escape"));  // the startup screen
  ASSERT_TRUE(startup_gone());

  // The toolbar's interface select (156 px wide, below the titlebar), then lo among its options, which are
  // the interfaces in the order the program lists them.
  const auto select = allocation(
      [&](const std::vector<zintutest::LoggedRect>& all, std::size_t i) {
        const Rect& r = all[i].rect;
        return std::abs(r.width() - 156.0f) < 0.5f && r.min.y > 40.0f && r.max.y < 90.0f;
      },
      "the toolbar's interface select");
  ASSERT_TRUE(select);
  ASSERT_TRUE(zintutest::click_at(select->rect.center()));
  const auto index = static_cast<std::size_t>(lo - interfaces.begin());
  ASSERT_TRUE(click(zintu::select_option_row_id(select->id, index), "lo in the interface list"));
  frames_pass(2);

  // Capture > Start Live Capture (the menu's first row while no capture runs).
  constexpr int kCaptureMenu = 2;
  ASSERT_TRUE(choose(kCaptureMenu, 0));
  // The spinner: the square box centred in the table area once the waiting card shows.
  const auto spinner = zintutest::wait_for_rect(log_, [&](const zintutest::RectLog& l) -> std::optional<Rect> {
    const auto area = l.find(zintu::hash_id_str("pcap-workbench-table-area"));
    if (!area) return std::nullopt;
    for (const zintutest::LoggedRect& a : l.allocations) {
      const Rect& r = a.rect;
      if (r.width() >= 12.0f && r.width() <= 48.0f && std::abs(r.width() - r.height()) < 0.5f &&
          area->contains(r.center()) && std::abs(r.center().x - area->center().x) < 2.0f) {
        return r;
      }
    }
    return std::nullopt;
  });
  ASSERT_TRUE(spinner) << "waiting for the live-waiting card's spinner";
  screenshot("live-waiting.png");
  const auto grab = [&](const std::string& name) {
    const fs::path raw = output_dir() / name;
    const std::string geometry = std::to_string(std::lround(spinner->width())) + "x" +
                                 std::to_string(std::lround(spinner->height())) + "+" +
                                 std::to_string(std::lround(spinner->min.x)) + "+" + std::to_string(std::lround(spinner->min.y));
    const auto out = tindraltest::run_process({"/usr/bin/import", "-window", "root", "-crop", geometry, "rgb:" + raw.string()});
    EXPECT_EQ(out.status, 0) << out.err;
    return tindraltest::read_file(raw.string());
  };
  const std::string before = grab("spinner-a.rgb");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string after = grab("spinner-b.rgb");
  EXPECT_FALSE(before.empty());
  EXPECT_TRUE(before != after) << "the spinner did not turn in 0.2 s";

  // Datagrams to 127.0.0.1 until the table shows rows.
  tindral::Fd sender(::socket(AF_INET, SOCK_DGRAM, 0));
  ASSERT_TRUE(sender.valid());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(47'999);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::atomic<bool> sending{true};
  std::thread traffic([&] {
    const char payload[] = "workbench live test";
    while (sending) {
      (void)::sendto(sender.get(), payload, sizeof payload, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto row = zintutest::wait_for_widget(log_, tindral::packet_row_id(0), window_, [&] { frames_pass(1); });
  std::size_t following = 0;
  if (row) platformtest::wait_until([&] { return (following = any_rows_drawn()) > 3; });
  screenshot("live-rows.png");
  sending = false;
  traffic.join();
  ASSERT_TRUE(row) << "no captured row showed";
  EXPECT_GT(following, 3u);

  // Capture > Stop Capture (now the menu's first row): the engine the program started ends.
  ASSERT_TRUE(choose(kCaptureMenu, 0));
  const auto engine_running = [&] {
    const auto out = tindraltest::run_process({"pgrep", "-P", std::to_string(child_.pid())});
    return !out.out.empty();
  };
  EXPECT_TRUE(platformtest::wait_until([&] { return !engine_running(); })) << "the capture engine still runs";
  screenshot("live-stopped.png");
}

}  // namespace

}  // namespace workbench_window_test
