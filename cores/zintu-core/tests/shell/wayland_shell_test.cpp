// The window shell on Wayland: weston's X11 backend inside the shared X session, SDL's Wayland driver, and a
// test screen that draws frames until it closes its own window with the Close command.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "primitives/context.hpp"
#include "primitives/ui.hpp"
#include "shell/shell.hpp"
#include "support/wayland_session.hpp"

namespace wayland_shell_test {

namespace {

using platformtest::wait_until;
using namespace zintu;

TEST(WaylandShell, OpensDrawsAndClosesThroughTheCloseCommand) {
  if (auto why = platformtest::WaylandSession::missing()) GTEST_SKIP() << *why;
  platformtest::WaylandSession wayland;
  if (auto failed = wayland.start()) FAIL() << *failed;

  std::atomic<int> frames{0};
  std::atomic<bool> closing{false};
  std::atomic<bool> on_wayland{false};
  std::atomic<float> width{0};
  std::optional<RepaintHandle> repaint;
  std::atomic<bool> created{false};
  tindral::Result<void> result;
  std::thread shell([&] {
    ShellOptions shell_options;
    shell_options.title = "Wayland Test Screen";
    shell_options.app_id = "org.example.wayland-screen";
    shell_options.inner_size = {640, 480};
    shell_options.decorated = false;
    result = run_shell("Wayland Test Screen", shell_options, [&](CreationContext& creation) {
      repaint = repaint_handle(creation.kit);
      const char* driver = SDL_GetCurrentVideoDriver();
      on_wayland = driver != nullptr && std::string(driver) == "wayland";
      created = true;
      AppCallbacks callbacks;
      callbacks.update = [&](Ui& ui) {
        width = ui.ctx->display_size.x;
        ++frames;
        if (closing) send_window_command(*ui.ctx, {WindowCommandKind::Close});
      };
      return tindral::Result<AppCallbacks>(std::move(callbacks));
    });
  });
  const bool drawn = wait_until([&] { return frames >= 2; });
  if (created) {
    closing = true;
    repaint->request();
  }
  shell.join();
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_TRUE(drawn) << "no frame was drawn";
  EXPECT_TRUE(on_wayland.load()) << "the shell did not run on SDL's Wayland driver";
  EXPECT_EQ(width.load(), 640.0f);
}

}  // namespace

}  // namespace wayland_shell_test
