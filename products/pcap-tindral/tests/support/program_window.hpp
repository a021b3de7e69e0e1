// The base of the suites that run the program itself in its real window: a desktop session of the test's own
// (Xvfb, openbox, a private bus and HOME, platformtest::XSession), the program as a child process of it, the
// files it keeps there, and its end. Header-only, since TINDRAL_BINARY is the test executable's definition.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process/process_runner.hpp"
#include "support/x_session.hpp"
#include "testing/temp_dir.hpp"

namespace tindraltest {

class ProgramWindowTest : public ::testing::Test {
 protected:
  // Starts the desktop session; skips the test where a program it needs is not installed, fails it where the
  // session did not start. Call it first; false (the test is to return at once) unless the session runs.
  bool begin(platformtest::XSessionOptions options = {}) {
    if (auto why = platformtest::XSession::missing(options)) {
      skip_because(*why);
      return false;
    }
    session_.emplace(options);
    if (auto failed = session_->start()) {
      ADD_FAILURE() << *failed;
      return false;
    }
    return true;
  }

  static void skip_because(const std::string& why) { GTEST_SKIP() << why; }

  // A program still running is killed.
  void TearDown() override {
    if (child_.pid() > 0) {
      (void)child_.signal(SIGKILL);
      (void)child_.wait();
    }
  }

  // Starts the program with `args` and the standard streams given; its window's id once the window is mapped
  // and visible, or empty when the program did not start or no window came in the tests' wait.
  std::string start_program(std::vector<std::string> args = {}, platform::Stdio out = platform::Stdio::Null,
                            platform::Stdio err = platform::Stdio::Null) {
    auto child = platform::system_process_runner().spawn(
        {TINDRAL_BINARY, std::move(args), platform::Stdio::Null, out, err});
    if (!child) {
      ADD_FAILURE() << "the program did not start: " << child.error().text();
      return {};
    }
    child_ = std::move(*child);
    return platformtest::visible_window("^PCAP Tindral$");
  }

  // The exit status once `child` has ended, waiting at most `limit`; -1 when it did not end in time.
  static int wait_exit(platform::ChildProcess& child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto polled = child.try_wait();
      if (polled && *polled) {
        child = platform::ChildProcess();
        return (*polled)->code.value_or(-1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  int wait_exit(std::chrono::milliseconds limit) { return wait_exit(child_, limit); }

  // Alt+F4 to the window through the window manager.
  static void alt_f4(const std::string& window) {
    (void)platformtest::x_tool("/usr/bin/xdotool", {"windowactivate", "--sync", window});
    (void)platformtest::x_tool("/usr/bin/xdotool", {"key", "alt+F4"});
  }

  // Where the program keeps its files in the session's HOME.
  std::filesystem::path settings_path() const {
    return session_->home() / ".config" / "korvel-software" / "pcap-tindral" / "settings.json";
  }
  std::filesystem::path indexes_dir() const {
    return session_->home() / ".cache" / "korvel-software" / "pcap-tindral" / "indexes";
  }
  std::filesystem::path state_path() const {
    return session_->data_home() / "korvel-software" / "pcap-tindral" / "window-state.json";
  }

  // settings.json's recent captures as the file holds them now; an empty array while there are none.
  nlohmann::json recent_captures() const {
    const auto settings = nlohmann::json::parse(tindraltest::read_file(settings_path().string()), nullptr, false);
    return settings.is_object() && settings.contains("recent_captures") ? settings["recent_captures"]
                                                                         : nlohmann::json::array();
  }
  // The same once there is one (30 s at most); an empty array when none came.
  nlohmann::json first_recent_captures() const {
    nlohmann::json recent;
    platformtest::wait_until([&] { return !(recent = recent_captures()).empty(); }, 30.0);
    return recent;
  }

  std::optional<platformtest::XSession> session_;
  platform::ChildProcess child_;
};

}  // namespace tindraltest
