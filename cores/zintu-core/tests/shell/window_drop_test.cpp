// Files dragged over and dropped on the real window, under the shared desktop session: our own XDND source
// drags a file URI over the shell's window while the screen records what the kit context tells it of the
// drag. The shell runs on a thread of its own (the ShellThread fixture), as in the other window tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "primitives/context.hpp"
#include "primitives/ui.hpp"
#include "shell/shell.hpp"
#include "support/shell_thread.hpp"
#include "support/x_session.hpp"
#include "support/xdnd_source.hpp"

namespace window_drop_test {

namespace {

namespace fs = std::filesystem;
using namespace zintu;

constexpr const char* kDropTitle = "Shell Drop Screen";

// What the frames saw of the drag, guarded for the test thread.
struct DropScreen {
  std::mutex m;
  std::optional<std::string> hovered;
  std::vector<std::string> dropped;

  void draw(Ui& ui) {
    KitContext& ctx = *ui.ctx;
    std::lock_guard lock(m);
    hovered = ctx.shell.hovered_file;
    for (const auto& file : ctx.shell.dropped_files) dropped.push_back(file);
  }
  std::optional<std::string> hovered_now() {
    std::lock_guard lock(m);
    return hovered;
  }
  std::vector<std::string> dropped_now() {
    std::lock_guard lock(m);
    return dropped;
  }
};

class WindowDrop : public zintutest::ShellThread {
 protected:
  void SetUp() override {
    ShellThread::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ShellOptions options;
    options.title = kDropTitle;
    options.inner_size = {640, 480};
    options.decorated = false;
    ASSERT_TRUE(start_shell(kDropTitle, options, [this](CreationContext&) -> tindral::Result<AppCallbacks> {
      AppCallbacks callbacks;
      callbacks.update = [this](Ui& ui) { screen_.draw(ui); };
      return callbacks;
    })) << close_shell().message();
    window_ = platformtest::visible_window(kDropTitle);
    ASSERT_FALSE(window_.empty()) << "the window did not appear";
  }

  DropScreen screen_;
  std::string window_;
};

TEST_F(WindowDrop, HoveredFileShowsWhileADragHoversGoesOnLeaveAndTheDropReachesTheFrame) {
  const fs::path file = session().dir() / "Büro Mitschnitt.pcap";
  platformtest::XdndSource source(platformtest::file_uri_list(file));
  ASSERT_TRUE(source.connected());

  ASSERT_TRUE(source.hover(window_)) << "the window did not accept the drag";
  EXPECT_TRUE(source.serve_until([&] { return screen_.hovered_now() == file.string(); }))
      << "hovered: " << screen_.hovered_now().value_or("(none)");
  source.leave();
  EXPECT_TRUE(source.serve_until([&] { return !screen_.hovered_now(); })) << "the hovered file stayed after a leave";
  EXPECT_TRUE(screen_.dropped_now().empty());

  // A second drag, dropped: the drop reaches the frame once, and the hover ends with it.
  ASSERT_TRUE(source.hover(window_));
  EXPECT_TRUE(source.serve_until([&] { return screen_.hovered_now().has_value(); }));
  EXPECT_TRUE(source.drop()) << "the window did not finish the drop";
  EXPECT_TRUE(source.serve_until([&] { return !screen_.dropped_now().empty() && !screen_.hovered_now(); }));
  EXPECT_EQ(screen_.dropped_now(), std::vector<std::string>{file.string()});
  // Each drag asked once while it hovered, and SDL once more for the drop.
  EXPECT_EQ(source.lists_sent(), 3);
}

}  // namespace

}  // namespace window_drop_test
