// The real GUI context in a real window, in this process: the shell runs on a thread of its own (the kit's
// ShellThread fixture) under the shared desktop session (Xvfb, a private bus), and the test reaches the
// window's frames through an update hook around the application's own. What the desktop gives the window
// (its colour scheme over the bus) and what the window gives the desktop (the clipboard, read back with xclip)
// are checked from outside.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "app/kit_gui_context.hpp"
#include "app/reducer.hpp"
#include "app/ui_action.hpp"
#include "app/window_launch.hpp"
#include "primitives/context.hpp"
#include "primitives/ui.hpp"
#include "shell/shell.hpp"
#include "support/settings_stand_in.hpp"
#include "support/shell_thread.hpp"
#include "support/synthetic.hpp"
#include "support/x_session.hpp"

namespace window_desktop_test {

namespace {

namespace fs = std::filesystem;
using platformtest::wait_until;
using platformtest::x_tool;
using namespace tindral;

class DesktopWindow : public zintutest::ShellThread {
 protected:
  DesktopWindow() : ShellThread(Desktop::XWithoutWindowManager) {}

  // Runs the application's window with the callbacks `make` builds on the shell's kit context; returns once
  // they exist (false when the shell ended before).
  bool open(std::function<Result<zintu::AppCallbacks>(zintu::KitContext&)> make) {
    return start_shell("PCAP Tindral", native_options("pcap-tindral", "PCAP Tindral"),
                       [make = std::move(make)](zintu::CreationContext& creation) { return make(creation.kit); });
  }

  // Runs `step` on the UI thread in the next frame's first pass.
  void in_next_frame(std::function<void()> step) {
    {
      std::lock_guard lock(mutex_);
      step_ = std::move(step);
    }
    wake();
  }
  // For the update hooks: runs the step the test asked for, once.
  void run_step() {
    std::function<void()> step;
    {
      std::lock_guard lock(mutex_);
      step.swap(step_);
    }
    if (step) step();
  }

  std::mutex mutex_;
  std::function<void()> step_;
};

// The portal's change signal wakes the idle window; its next frame hands the new preference to the kit, whose
// theme follows (the kit's preference is the system's until an application installs a theme of its own).
TEST_F(DesktopWindow, TheDesktopsSchemeChangeReachesTheKitOfTheWindow) {
  platformtest::SettingsStandIn stand_in;
  ASSERT_TRUE(stand_in.start());
  stand_in.answer({1, ""});
  std::atomic<int> system{-1};
  std::atomic<int> desktop{-1};
  std::atomic<bool> dark{false};
  ASSERT_TRUE(open([&](zintu::KitContext& kit) -> Result<zintu::AppCallbacks> {
    auto gui = std::make_shared<KitGuiContext>(kit, tindral::portal_color_scheme(kit));
    zintu::AppCallbacks callbacks;
    callbacks.update = [gui, &system, &desktop, &dark](zintu::Ui& ui) {
      if (zintu::pass_index(*ui.ctx) == 0) gui->sync_desktop_theme();
      dark = zintu::resolves_dark(*ui.ctx);
      desktop = static_cast<int>(gui->desktop_theme());
      system = static_cast<int>(zintu::ctx_system_theme(*ui.ctx));
    };
    return callbacks;
  }));
  ASSERT_TRUE(wait_until([&] { return system == static_cast<int>(zintu::SystemTheme::Dark); }))
      << "the first read never reached the kit";
  EXPECT_EQ(desktop.load(), static_cast<int>(DesktopTheme::Dark));
  EXPECT_TRUE(dark.load());

  stand_in.emit(2);
  EXPECT_TRUE(wait_until([&] { return system == static_cast<int>(zintu::SystemTheme::Light); }))
      << "the change signal never reached the kit";
  EXPECT_EQ(desktop.load(), static_cast<int>(DesktopTheme::Light));
  EXPECT_FALSE(dark.load());
}

// CopyAiBrief of the application opened on a capture: what xclip reads from the window's clipboard is the
// brief, also when the brief is several megabytes long. Nothing the window shows yet issues the action, so
// the test's hook dispatches it in a frame, as a button's press would after its frame.
TEST_F(DesktopWindow, CopyAiBriefPutsTheBriefOnTheClipboard) {
  if (!fs::exists("/usr/bin/xclip")) GTEST_SKIP() << "/usr/bin/xclip is not installed";
  const std::string trace = (session().dir() / "trace.pcap").string();
  (void)pcaptest::write_synthetic_capture(trace, {.packets = 200});
  App* app = nullptr;  // owned by the window's callbacks; the steps use it on the UI thread only
  std::mutex brief_mutex;
  std::string brief;
  ASSERT_TRUE(open([&](zintu::KitContext& kit) -> Result<zintu::AppCallbacks> {
    auto gui = std::make_shared<KitGuiContext>(kit, tindral::portal_color_scheme(kit));
    auto created = app_new(gui, trace);
    if (!created) return fail(created.error());
    auto owned = std::make_shared<App>(std::move(*created));
    app = owned.get();
    auto callbacks = app_callbacks(owned, gui);
    callbacks.update = [this, &brief_mutex, &brief, a = app, inner = std::move(callbacks.update)](
                           zintu::Ui& ui) {
      inner(ui);
      if (zintu::pass_index(*ui.ctx) != 0) return;
      run_step();
      std::lock_guard lock(brief_mutex);
      if (brief.empty()) brief = a->ai_brief.text;
    };
    return callbacks;
  }));
  std::string text;
  ASSERT_TRUE(wait_until(
      [&] {
        std::lock_guard lock(brief_mutex);
        text = brief;
        return !text.empty();
      }))
      << "the capture's brief never arrived";

  auto clipboard_holds = [](const std::string& expected) {
    std::optional<std::string> out;
    const bool same = wait_until([&] {
      out = x_tool("/usr/bin/xclip", {"-o", "-selection", "clipboard"});
      return out && *out == expected;
    });
    if (!same) {
      ADD_FAILURE() << "the clipboard holds " << (out ? std::to_string(out->size()) + " bytes" : "nothing")
                    << ", not the " << expected.size() << " bytes of the brief";
    }
  };
  in_next_frame([&] { reduce(*app, actions::CopyAiBrief{}); });
  clipboard_holds(text);

  // A brief of several megabytes (a large sample of a large capture) goes on the clipboard whole.
  std::string large;
  while (large.size() < 6u * 1024 * 1024) large += text;
  in_next_frame([&] {
    app->ai_brief.text = large;
    reduce(*app, actions::CopyAiBrief{});
  });
  clipboard_holds(large);

  EXPECT_TRUE(close_shell());
}

}  // namespace

}  // namespace window_desktop_test
