// The window shell on Wayland: weston's X11 backend inside the shared X session, SDL's Wayland driver, and a
// test screen that draws frames until it closes its own window with the Close command.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <string>

#include "primitives/context.hpp"
#include "primitives/ui.hpp"
#include "shell/shell.hpp"
#include "support/shell_thread.hpp"

namespace wayland_shell_test {

namespace {

using platformtest::wait_until;
using namespace zintu;

class WaylandShell : public zintutest::ShellThread {
 protected:
  WaylandShell() : ShellThread(Desktop::Wayland) {}
};

TEST_F(WaylandShell, OpensDrawsAndClosesThroughTheCloseCommand) {
  std::atomic<int> frames{0};
  std::atomic<bool> on_wayland{false};
  std::atomic<float> width{0};
  ShellOptions shell_options;
  shell_options.title = "Wayland Test Screen";
  shell_options.app_id = "org.example.wayland-screen";
  shell_options.inner_size = {640, 480};
  shell_options.decorated = false;
  const bool created = start_shell("Wayland Test Screen", shell_options, [&](CreationContext&) {
    const char* driver = SDL_GetCurrentVideoDriver();
    on_wayland = driver != nullptr && std::string(driver) == "wayland";
    AppCallbacks callbacks;
    callbacks.update = [&](Ui& ui) {
      width = ui.ctx->display_size.x;
      ++frames;
    };
    return tindral::Result<AppCallbacks>(std::move(callbacks));
  });
  const bool drawn = created && wait_until([&] { return frames >= 2; });
  ASSERT_TRUE(close_shell());
  EXPECT_TRUE(drawn) << "no frame was drawn";
  EXPECT_TRUE(on_wayland.load()) << "the shell did not run on SDL's Wayland driver";
  EXPECT_EQ(width.load(), 640.0f);
}

}  // namespace

}  // namespace wayland_shell_test
