/*
 * Starts a private desktop for each test and runs the window shell on a second thread, passing
 * state between the threads through three atomic flags. The test's creator is wrapped so that its
 * update can also send Close. Closing sets the flag, wakes the window so that a frame sees it,
 * then joins.
 */
#include "support/shell_thread.hpp"

#include <utility>

#include "primitives/ui.hpp"
#include "support/wait.hpp"

namespace zintutest {

void ShellThread::SetUp() {
  if (desktop_ == Desktop::Wayland) {
    if (auto why = platformtest::WaylandSession::missing()) GTEST_SKIP() << *why;
    wayland_.emplace();
    if (auto failed = wayland_->start()) FAIL() << *failed;
    return;
  }
  const platformtest::XSessionOptions options{.window_manager = desktop_ == Desktop::X};
  if (auto why = platformtest::XSession::missing(options)) GTEST_SKIP() << *why;
  x_.emplace(options);
  if (auto failed = x_->start()) FAIL() << *failed;
}

void ShellThread::TearDown() {
  if (shell_running()) {
    EXPECT_TRUE(close_shell());
  }
}

const platformtest::XSession& ShellThread::session() const { return wayland_ ? wayland_->x() : *x_; }

bool ShellThread::start_shell(std::string app_name, zintu::ShellOptions options, zintu::AppCreator create) {
  // The creator wraps the test's: the update it returns also sends the close once close_shell() asked for it.
  auto creator = [this, create = std::move(create)](zintu::CreationContext& creation)
      -> tindral::Result<zintu::AppCallbacks> {
    repaint_ = zintu::repaint_handle(creation.kit);
    auto callbacks = create(creation);
    if (!callbacks) return callbacks;
    callbacks->update = [this, inner = std::move(callbacks->update)](zintu::Ui& ui) {
      if (inner) inner(ui);
      if (close_) zintu::send_window_command(*ui.ctx, {zintu::WindowCommandKind::Close});
    };
    // Set after repaint_ is written, so a thread that sees created_ true in wake() can use the
    // handle.
    created_ = true;
    return callbacks;
  };
  thread_ = std::thread([this, app_name = std::move(app_name), options = std::move(options),
                         creator = std::move(creator)]() mutable {
    result_ = zintu::run_shell(app_name, std::move(options), std::move(creator));
    ended_ = true;
  });
  // Waiting for ended_ too lets a shell that fails early return false at once instead of using up
  // the deadline.
  return platformtest::wait_until([this] { return created_ || ended_; }) && created_;
}

void ShellThread::wake() {
  if (created_) repaint_.request();
}

::testing::AssertionResult ShellThread::close_shell() {
  if (thread_.joinable()) {
    close_ = true;
    wake();
    thread_.join();
  }
  // result_ is not atomic; the join above is what makes it readable here.
  if (result_) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the shell failed: " << result_.error().text();
}

}  // namespace zintutest
