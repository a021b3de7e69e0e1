// The window chrome in the real window, under the shared desktop session (Xvfb with openbox): a test screen
// draws the kit's chrome (the window controls, the title bar's drag area, the resize edges and the root
// hairline); the test finds the controls through the rectangle log and drives them and the west resize zone
// with xdotool, while xwininfo and xprop watch the window. Screenshots of the screen at rest and maximised are
// kept in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "primitives/context.hpp"
#include "primitives/layers.hpp"
#include "primitives/memory.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/window_chrome.hpp"
#include "shell/shell.hpp"
#include "support/pixel_probe.hpp"
#include "support/rect_log.hpp"
#include "support/shell_thread.hpp"
#include "support/x_session.hpp"

namespace window_chrome_shell_test {

namespace {

namespace fs = std::filesystem;
using platformtest::wait_until;
using platformtest::x_tool;
using namespace zintu;

constexpr const char* kTitle = "Chrome Test Screen";

// What the last frame saw, written and read together.
struct FrameSeen {
  bool maximized = false;
  bool hairline = false;  // the hairline's layer was drawn in the pass
  float radius = -1.0f;
};

struct ChromeScreen {
  std::mutex m;
  FrameSeen seen;
  std::atomic<int> frames{0};
  std::atomic<int> resizes_begun{0};
  std::atomic<int> closes{0};

  void draw(Ui& ui) {
    KitContext& ctx = *ui.ctx;
    install_theme_and_refresh(theme_dark(), ui);
    // The controls first, then the drag area behind them, as a title bar lays them out.
    const bool maximized = ctx.window.maximized;
    ChildSpec bar;
    bar.max_rect = Rect{{14, 7}, {200, 33}};
    ui_child(ui, std::move(bar), [&](Ui& b) {
      if (window_controls_show(b, window_control_colors(ctx), maximized, true, window_control_label(Language::en))) {
        ++closes;
      }
    });
    window_drag_area(ui, hash_id_str("korvel-window-titlebar"), {{0, 0}, {ctx.display_size.x, 40}});
    handle_window_resize_edges(ctx);
    paint_root_hairline(ui);
    for (const WindowCommand& c : ctx.commands) {
      if (c.kind == WindowCommandKind::BeginResize && c.direction == ResizeDirection::West) ++resizes_begun;
    }
    const auto registry = ctx.memory.read<LayerRegistry>(layer_registry_id());
    const bool hairline =
        registry && std::any_of(registry->drawn.begin(), registry->drawn.end(),
                                [](const LayerEntry& e) { return e.id == root_hairline_layer_id(); });
    {
      std::lock_guard lock(m);
      seen = {maximized, hairline, window_corner_radius(ctx)};
    }
    ++frames;
  }
  FrameSeen now() {
    std::lock_guard lock(m);
    return seen;
  }
};

fs::path output_dir() {
  const fs::path dir = fs::path(ZINTU_TEST_OUTPUT_DIR) / "shell";
  fs::create_directories(dir);
  return dir;
}

class WindowChrome : public zintutest::ShellThread {
 protected:
  void SetUp() override {
    ShellThread::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    log_ = session().dir() / "chrome-rects.json";
    ::setenv("ZINTU_RECT_LOG", log_.c_str(), 1);
    ShellOptions options;
    options.title = kTitle;
    options.inner_size = {800, 600};
    options.min_inner_size = {400, 300};
    options.decorated = false;
    ASSERT_TRUE(start_shell(kTitle, options, [this](CreationContext&) -> tindral::Result<AppCallbacks> {
      AppCallbacks callbacks;
      callbacks.update = [this](Ui& ui) { screen_.draw(ui); };
      callbacks.clear_color = [] {
        const Theme t = theme_dark();
        return std::array<float, 4>{t.background.r / 255.0f, t.background.g / 255.0f, t.background.b / 255.0f, 1.0f};
      };
      return callbacks;
    })) << close_shell().message();
    window_ = platformtest::visible_window(kTitle);
    ASSERT_FALSE(window_.empty()) << "the window did not appear";
  }

  // The screen position of a control's centre, from a rectangle log drawn at the window's current place.
  std::optional<Vec2> control_centre(WindowControl control) {
    const auto rect = zintutest::wait_for_widget(log_, window_control_id(control), window_, [this] { wake(); });
    if (!rect) return std::nullopt;
    return rect->center();
  }

  // Once a few more frames have been rendered, the window as it shows on screen, for a person to look at.
  void screenshot(const std::string& name) {
    const int frame = screen_.frames;
    wait_until([&] {
      wake();
      return screen_.frames > frame + 2;
    });
    const fs::path png = output_dir() / name;
    EXPECT_TRUE(zintutest::save_window_png(window_, png)) << "no screenshot " << png;
  }

  fs::path log_;
  std::string window_;
  ChromeScreen screen_;
};

TEST_F(WindowChrome, WestZoneNarrowsMaximiseDropsTheHairlineAndMinimiseIconifies) {
  const auto start = platformtest::window_geometry(window_);
  ASSERT_TRUE(start);
  ASSERT_TRUE(wait_until([&] {
    const FrameSeen s = screen_.now();
    return s.hairline && s.radius == 10.0f && !s.maximized;
  })) << "the hairline was never drawn at rest";
  // With the pointer over the controls, so that their glyphs show.
  const auto hover = control_centre(WindowControl::Maximize);
  ASSERT_TRUE(hover) << "the maximise control is not in the rectangle log";
  zintutest::move_pointer(*hover);
  screenshot("chrome-at-rest.png");

  // A press in the west zone begins a resize; moving right narrows the window.
  const int wx = start->x + 3;
  const int wy = start->y + 300;
  (void)x_tool("/usr/bin/xdotool", {"mousemove", "--sync", std::to_string(wx), std::to_string(wy), "mousedown", "1"});
  ASSERT_TRUE(wait_until([&] { return screen_.resizes_begun >= 1; })) << "the press in the west zone sent no resize";
  // The window manager follows the pointer once the shell has passed the request on (after the press's frame).
  const int pressed_frame = screen_.frames;
  ASSERT_TRUE(wait_until([&] {
    wake();
    return screen_.frames > pressed_frame;
  }));
  for (int step = 1; step <= 10; ++step) {
    (void)x_tool("/usr/bin/xdotool", {"mousemove", "--sync", std::to_string(wx + 10 * step), std::to_string(wy)});
  }
  (void)x_tool("/usr/bin/xdotool", {"mouseup", "1"});
  EXPECT_TRUE(wait_until([&] {
    const auto g = platformtest::window_geometry(window_);
    return g && g->width <= 760 && g->width >= 400;
  })) << "the resize did not narrow the window";

  // The maximise control: the flag comes, the next frames paint no hairline and the radius is 0.
  const auto maximise = control_centre(WindowControl::Maximize);
  ASSERT_TRUE(maximise) << "the maximise control is not in the rectangle log";
  zintutest::click_at(*maximise);
  EXPECT_TRUE(wait_until([&] {
    wake();
    return screen_.now().maximized;
  })) << "the maximised flag never came";
  const FrameSeen maximised = screen_.now();
  EXPECT_FALSE(maximised.hairline);
  EXPECT_EQ(maximised.radius, 0.0f);
  screenshot("chrome-maximised.png");

  // The minimise control makes the window iconic.
  const auto minimise = control_centre(WindowControl::Minimize);
  ASSERT_TRUE(minimise);
  zintutest::click_at(*minimise);
  EXPECT_TRUE(wait_until([&] {
    const auto state = x_tool("/usr/bin/xprop", {"-id", window_, "WM_STATE"});
    return state && state->find("Iconic") != std::string::npos;
  })) << "the window did not become iconic";
  EXPECT_EQ(screen_.closes, 0);
  ASSERT_TRUE(close_shell());
}

}  // namespace

}  // namespace window_chrome_shell_test
