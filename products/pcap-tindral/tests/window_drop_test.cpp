// Drops on the application's real window while a file dialog is pending, under the shared desktop session:
// the application runs in this process over the real shell, so the test can hold a dialog open with a zenity
// stand-in that waits, and our own XDND source drops a file on the window. The shell runs on a thread of its
// own (the kit's ShellThread fixture); the test reads what each first pass saw through atomics.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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
#include "support/shell_thread.hpp"
#include "support/x_session.hpp"
#include "support/xdnd_source.hpp"

namespace window_drop_test {

namespace {

namespace fs = std::filesystem;
using platformtest::wait_until;

class WindowDropWhileDialog : public zintutest::ShellThread {
 protected:
  void SetUp() override {
    ShellThread::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // No bus, so the dialog falls back to zenity: a stand-in first on PATH that waits until the test lets it go
    // (or 60 s) and then cancels.
    const fs::path bin = session().dir() / "bin";
    fs::create_directories(bin);
    release_ = session().dir() / "release-dialog";
    const fs::path script = bin / "zenity";
    std::ofstream(script) << "#!/bin/sh\nfor i in $(seq 600); do [ -e '" << release_.string()
                          << "' ] && exit 1; sleep 0.1; done\nexit 1\n";
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (session().dir() / "no-bus").string()).c_str(), 1);

    ASSERT_TRUE(start_shell("PCAP Tindral", tindral::native_options("pcap-tindral", "PCAP Tindral"),
                            [this](zintu::CreationContext& creation) { return create(creation); }))
        << close_shell().message();
    window_ = platformtest::visible_window("^PCAP Tindral$");
    ASSERT_FALSE(window_.empty()) << "the window did not appear";
  }

  // The dialog's stand-in lets go, so the shell's end does not wait for it.
  void TearDown() override {
    if (shell_running()) std::ofstream(release_) << "";
    ShellThread::TearDown();
  }

  // The application as the program makes it, with the test's hooks around its frame.
  tindral::Result<zintu::AppCallbacks> create(zintu::CreationContext& creation) {
    auto gui = std::make_shared<tindral::KitGuiContext>(creation.kit, tindral::portal_color_scheme(creation.kit));
    auto app = tindral::app_new(gui, std::nullopt);
    if (!app) return tindral::fail(app.error());
    auto shared = std::make_shared<tindral::App>(std::move(*app));
    zintu::AppCallbacks callbacks = tindral::app_callbacks(shared, gui);
    callbacks.update = [this, shared, inner = callbacks.update](zintu::Ui& ui) {
      const bool first = zintu::pass_index(*ui.ctx) == 0;
      const bool dropped = first && !ui.ctx->shell.dropped_files.empty();
      if (first && open_dialog_.exchange(false)) tindral::reduce(*shared, tindral::actions::OpenCaptureDialog{});
      inner(ui);
      if (!first) return;
      dialog_pending_ = shared->pending_dialog.has_value();
      generation_ = shared->generation;
      if (dropped) ++drops_;
    };
    return callbacks;
  }

  bool drop(const std::string& uri_list) {
    platformtest::XdndSource source(uri_list);
    const int before = drops_;
    return source.hover(window_) && source.drop() &&
           source.serve_until([&] { return drops_ > before; }, 10.0);
  }

  fs::path release_;
  std::string window_;
  std::atomic<bool> open_dialog_{false};
  std::atomic<bool> dialog_pending_{false};
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<int> drops_{0};
};

TEST_F(WindowDropWhileDialog, ADropWhileADialogIsPendingOpensNothingAndOneAfterItOpens) {
  const std::string list = platformtest::file_uri_list(session().dir() / "Büro Mitschnitt.pcap");
  open_dialog_ = true;
  wake();
  ASSERT_TRUE(wait_until([&] { return dialog_pending_.load(); })) << "the dialog did not open";
  const std::uint64_t before = generation_;

  ASSERT_TRUE(drop(list)) << "the drop did not reach the window";
  EXPECT_TRUE(dialog_pending_);
  EXPECT_EQ(generation_, before) << "the drop opened a capture while the dialog was pending";

  // Once the dialog is cancelled, the same drop opens the file in a new view.
  std::ofstream(release_) << "";
  ASSERT_TRUE(wait_until([&] { return !dialog_pending_.load(); })) << "the dialog did not end";
  ASSERT_TRUE(drop(list));
  EXPECT_EQ(generation_, before + 1);
}

}  // namespace

}  // namespace window_drop_test
