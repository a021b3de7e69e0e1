// The window shell for real, under the shared desktop session (Xvfb with openbox and a private bus): a small
// test screen that issues window commands, senses clicks and double clicks, and is driven with xdotool while
// xwininfo and xprop watch the window. The shell runs on a thread of its own (the ShellThread fixture); the test
// thread talks to the screen through atomics and wakes it with the kit's repaint handle, as the worker does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "primitives/context.hpp"
#include "primitives/ids.hpp"
#include "primitives/ui.hpp"
#include "shell/shell.hpp"
#include "shell/state_file.hpp"
#include "support/rect_log.hpp"
#include "support/shell_thread.hpp"
#include "support/x_session.hpp"
#include "testing/temp_dir.hpp"

namespace window_shell_test {

namespace {

namespace fs = std::filesystem;
using platformtest::wait_until;
using platformtest::x_tool;
using namespace zintu;

constexpr const char* kTitle = "Shell Test Screen";
constexpr Rect kDragRect{{0, 0}, {800, 40}};
constexpr Rect kWestZone{{0, 40}, {8, 600}};
constexpr Rect kButton{{300, 200}, {420, 240}};

// What the screen saw and what the test asks of it.
struct Screen {
  std::atomic<int> clicks{0};
  std::atomic<int> double_clicks{0};
  std::atomic<int> drag_presses{0};
  std::atomic<int> resize_presses{0};
  std::atomic<int> frames{0};
  std::atomic<bool> maximized{false};
  std::atomic<int> command{-1};  // a WindowCommandKind to send in the next frame
};

void draw_screen(Screen& screen, Ui& ui) {
  KitContext& ctx = *ui.ctx;
  ++screen.frames;
  screen.maximized = ctx.window.maximized;
  ctx.chrome.drag_rect = kDragRect;
  ctx.chrome.resize_zones.push_back({kWestZone, ResizeDirection::West, CursorShape::ResizeHorizontal});
  // As a title bar does: a move starts once the pointer has moved with the button held, so clicks and double
  // clicks stay the application's.
  const auto drag = allocate_rect(ui, hash_id_str("test.drag"), kDragRect, Sense{true, true, false});
  if (drag.double_clicked) ++screen.double_clicks;
  if (drag.drag_started) {
    ++screen.drag_presses;
    send_window_command(ctx, {WindowCommandKind::StartDrag});
  }
  const auto west = allocate_rect(ui, hash_id_str("test.west"), kWestZone, Sense::clicks());
  if (west.hovered && ctx.pointer.primary_pressed) {
    ++screen.resize_presses;
    send_window_command(ctx, {WindowCommandKind::BeginResize, ResizeDirection::West});
  }
  if (allocate_rect(ui, hash_id_str("test.button"), kButton, Sense::clicks()).clicked) ++screen.clicks;
  if (const int kind = screen.command.exchange(-1); kind >= 0) {
    send_window_command(ctx, {static_cast<WindowCommandKind>(kind), ResizeDirection::North,
                              kind == static_cast<int>(WindowCommandKind::SetMaximized)});
  }
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class WindowShell : public zintutest::ShellThread {
 protected:
  void SetUp() override {
    ShellThread::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    state_file_ = session().data_home() / "test-maker" / "shell-screen" / "window-state.json";
  }

  // Starts the shell on its own thread and waits for its window; the window id, or empty.
  std::string open(Vec2 size = {800, 600}) {
    ShellOptions options;
    options.title = kTitle;
    options.app_id = "org.example.shell-screen";
    options.inner_size = size;
    options.min_inner_size = {400, 300};
    options.decorated = false;
    options.state_folder = "test-maker/shell-screen";
    options.write_file = [this](const std::string& path, std::string_view bytes) {
      std::ofstream(path, std::ios::binary) << bytes;
      ++writes_;
      return true;
    };
    const bool created =
        start_shell("Shell Test Screen", options, [this](CreationContext&) -> tindral::Result<AppCallbacks> {
          AppCallbacks callbacks;
          callbacks.update = [this](Ui& ui) { draw_screen(screen_, ui); };
          return callbacks;
        });
    return created ? platformtest::visible_window(kTitle) : std::string();
  }

  void command(WindowCommandKind kind) {
    screen_.command = static_cast<int>(kind);
    wake();
  }

  static std::optional<platformtest::WindowGeometry> geometry(const std::string& window) {
    return platformtest::window_geometry(window);
  }

  static void xdotool(std::vector<std::string> args) { (void)x_tool("/usr/bin/xdotool", std::move(args)); }

  fs::path state_file_;
  Screen screen_;
  std::atomic<int> writes_{0};
};

TEST_F(WindowShell, CommandsClicksAndTheRectangleLogDriveTheRealWindow) {
  const fs::path log = session().dir() / "rects.json";
  ::setenv("ZINTU_RECT_LOG", log.c_str(), 1);
  const std::string window = open();
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  auto start = geometry(window);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->width, 800);
  EXPECT_EQ(start->height, 600);

  // The rectangle log names the button; a click at its centre reaches the screen.
  const auto button = zintutest::wait_for_widget(log, hash_id_str("test.button"));
  ASSERT_TRUE(button) << "the button is not in the rectangle log";
  zintutest::click_at(button->center());
  EXPECT_TRUE(wait_until([&] { return screen_.clicks == 1; })) << "the click did not reach the screen";

  // A double click in the drag rectangle reaches the screen as one. Double clicks are timed by frames, so a
  // frame that a loaded machine stretches past the double-click time splits the pair; a few tries keep that
  // from failing the test while a shell that never passes a double click on still fails it.
  bool double_clicked = false;
  for (int attempt = 0; attempt < 3 && !double_clicked; ++attempt) {
    xdotool({"mousemove", "--sync", std::to_string(start->x + 400), std::to_string(start->y + 20), "click",
             "--repeat", "2", "--delay", "60", "1"});
    double_clicked = wait_until([&] { return screen_.double_clicks >= 1; }, 4.0);
  }
  EXPECT_TRUE(double_clicked) << "no double click";

  // A press in the drag rectangle starts a window-manager move that follows the pointer.
  const int gx = start->x + 400;
  const int gy = start->y + 20;
  xdotool({"mousemove", "--sync", std::to_string(gx), std::to_string(gy), "mousedown", "1"});
  xdotool({"mousemove", "--sync", std::to_string(gx + 15), std::to_string(gy + 10)});
  ASSERT_TRUE(wait_until([&] { return screen_.drag_presses == 1; }));
  // The shell hands the move to the window manager after the frame that started it, and only while the button
  // is still down: the button stays down until a next frame shows that hand-over done (the shell draws one for
  // the release it feeds itself; if that frame was drawn already, the short wait just ends).
  const int drag_frame = screen_.frames;
  (void)wait_until([&] { return screen_.frames > drag_frame; }, 2.0);
  for (int step = 2; step <= 10; ++step) {
    xdotool({"mousemove", "--sync", std::to_string(gx + 15 * step), std::to_string(gy + 10 * step)});
  }
  xdotool({"mouseup", "1"});
  EXPECT_TRUE(wait_until([&] {
    auto g = geometry(window);
    return g && g->x >= start->x + 100 && g->y >= start->y + 60;
  })) << "the drag did not move the window";

  // A press in the west zone begins a resize; moving right narrows the window.
  auto moved = geometry(window);
  ASSERT_TRUE(moved);
  const int wx = moved->x + 3;
  const int wy = moved->y + 300;
  const int pressed_before = screen_.drag_presses;
  xdotool({"mousemove", "--sync", std::to_string(wx), std::to_string(wy), "mousedown", "1"});
  // The window manager follows the pointer once the shell has asked it to (on the press's frame): moves made
  // before then, on a busy machine, would end the resize before it began.
  ASSERT_TRUE(wait_until([&] { return screen_.resize_presses == 1; })) << "the press in the west zone was not seen";
  const int pressed_frame = screen_.frames;
  ASSERT_TRUE(wait_until([&] {
    wake();
    return screen_.frames > pressed_frame;
  })) << "no frame after the press, so the resize request may not have gone out";
  for (int step = 1; step <= 10; ++step) {
    xdotool({"mousemove", "--sync", std::to_string(wx + 10 * step), std::to_string(wy)});
  }
  xdotool({"mouseup", "1"});
  EXPECT_TRUE(wait_until([&] {
    auto g = geometry(window);
    return g && g->width <= 760 && g->width >= 400;
  })) << "the resize did not narrow the window";
  EXPECT_EQ(screen_.drag_presses, pressed_before);

  // Maximise sets the flag the next frame reads; minimise makes the window iconic.
  command(WindowCommandKind::SetMaximized);
  EXPECT_TRUE(wait_until([&] {
    wake();
    return screen_.maximized.load();
  })) << "the maximised flag never came";
  command(WindowCommandKind::Minimize);
  EXPECT_TRUE(wait_until([&] {
    auto state = x_tool("/usr/bin/xprop", {"-id", window, "WM_STATE"});
    return state && state->find("Iconic") != std::string::npos;
  })) << "the window did not become iconic";

  ASSERT_TRUE(close_shell());
  EXPECT_TRUE(fs::exists(state_file_)) << "the state file was not written at exit";
}

TEST_F(WindowShell, SavedSizeWinsOverTheOptionsButNeverBelowTheMinimum) {
  ::unsetenv("ZINTU_RECT_LOG");
  fs::create_directories(state_file_.parent_path());
  std::ofstream(state_file_) << R"({"width": 640, "height": 200, "maximized": false, "memory": {}})";
  const std::string window = open({800, 600});
  ASSERT_FALSE(window.empty());
  auto g = geometry(window);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 640);
  EXPECT_EQ(g->height, 300);  // the minimum
  ASSERT_TRUE(close_shell());
  auto saved = read_window_state(read_text(state_file_));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 640);
  EXPECT_EQ(saved->height, 300);
  EXPECT_EQ(writes_, 1);
  // Without the variable no rectangle log is written anywhere in the session.
  for (const auto& entry : fs::recursive_directory_iterator(session().dir())) {
    EXPECT_NE(entry.path().filename(), "rects.json");
  }
}

TEST_F(WindowShell, BrokenStateFileIsIgnored) {
  fs::create_directories(state_file_.parent_path());
  std::ofstream(state_file_) << R"({"width": "wide")";
  const std::string window = open({820, 610});
  ASSERT_FALSE(window.empty());
  auto g = geometry(window);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 820);
  EXPECT_EQ(g->height, 610);
  ASSERT_TRUE(close_shell());
}

}  // namespace

}  // namespace window_shell_test
