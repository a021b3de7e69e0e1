// The file-chooser portal for real: the shared desktop session (a private X server and a private session bus
// that starts xdg-desktop-portal with its GTK backend), and xdotool pressing Return or Escape in the dialog.
// Skipped with a message where one of them is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "dialog/file_dialog.hpp"
#include "platform/process/process_runner.hpp"
#include "support/x_session.hpp"

namespace file_dialog_portal_test {

namespace {

using namespace platform;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Portal : public ::testing::Test {
 protected:
  void SetUp() override {
    const platformtest::XSessionOptions options{.window_manager = false, .portal = true};
    if (auto why = platformtest::XSession::missing(options)) GTEST_SKIP() << *why;
    session_.emplace(options);
    if (auto failed = session_->start()) FAIL() << *failed;
    dir_ = session_->dir();
    fs::create_directories(dir_ / "captures");
  }

  // Opens a save dialog, waits for its window and presses the key until the dialog answers.
  std::optional<std::string> save_with_key(const std::string& key) {
    FileDialog dialog;
    dialog.zenity = "/bin/false";  // the portal must answer, not the fallback
    dialog.set_title("Export Verified PCAP").set_directory((dir_ / "captures").string());
    dialog.set_file_name("out file.pcap").add_filter("Classic PCAP", {"pcap"});
    auto pending = save_file(std::move(dialog));
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
      auto found = run_program(system_process_runner(), "/usr/bin/xdotool", {"search", "--name", "Export Verified PCAP"},
                               Stdio::Pipe, Stdio::Null);
      if (found && found->status.success()) window = found->out.substr(0, found->out.find('\n'));
      if (window.empty()) std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(window.empty()) << "the portal's dialog did not appear";
    for (int attempt = 0; attempt < 6; ++attempt) {
      std::this_thread::sleep_for(300ms);
      (void)run_program(system_process_runner(), "/usr/bin/xdotool", {"windowfocus", "--sync", window}, Stdio::Null,
                        Stdio::Null);
      (void)run_program(system_process_runner(), "/usr/bin/xdotool", {"key", key}, Stdio::Null, Stdio::Null);
      for (int i = 0; i < 20; ++i) {
        if (auto value = pending.poll([] {})) return *value;
        std::this_thread::sleep_for(50ms);
      }
    }
    ADD_FAILURE() << "the portal did not answer";
    return std::nullopt;
  }

  std::optional<platformtest::XSession> session_;
  fs::path dir_;
};

TEST_F(Portal, SaveConfirmedWithReturnGivesTheDecodedPath) {
  EXPECT_EQ(save_with_key("Return"), (dir_ / "captures" / "out file.pcap").string());
}

TEST_F(Portal, EscapeGivesNoFile) { EXPECT_EQ(save_with_key("Escape"), std::nullopt); }

}  // namespace

}  // namespace file_dialog_portal_test
