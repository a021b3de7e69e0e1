// The file-chooser portal for real: a private X server (Xvfb), a private session bus that starts
// xdg-desktop-portal with its GTK backend, and xdotool pressing Return or Escape in the dialog. Skipped with a
// message where one of them is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "dialog/file_dialog.hpp"
#include "platform/process/process_runner.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace platform;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Portal : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/dbus-daemon", "/usr/libexec/xdg-desktop-portal",
                                "/usr/libexec/xdg-desktop-portal-gtk", "/usr/bin/xdotool"}) {
      if (!fs::exists(program)) GTEST_SKIP() << program << " is not installed: the portal test needs it";
    }
    dir_ = folder_.path();
    fs::create_directories(dir_ / "runtime");
    fs::create_directories(dir_ / "captures");
    ::chmod((dir_ / "runtime").c_str(), 0700);

    // Xvfb picks a free display and prints its number: tests run in parallel.
    auto x = system_process_runner().spawn(
        {"/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, Stdio::Null,
         Stdio::Pipe, Stdio::Null});
    ASSERT_TRUE(x) << x.error().text();
    xvfb_ = std::move(*x);
    std::string display;
    char c;
    while (::read(xvfb_.stdout_pipe.get(), &c, 1) == 1 && c != '\n') display.push_back(c);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);  // the GTK backend's portal file is for GNOME
    ::setenv("NO_AT_BRIDGE", "1", 1);

    auto bus = run_program(system_process_runner(), "/usr/bin/dbus-daemon",
                           {"--session", "--fork", "--print-address=1", "--print-pid=1"}, Stdio::Pipe, Stdio::Null);
    ASSERT_TRUE(bus && bus->status.success());
    const auto eol = bus->out.find('\n');
    ASSERT_NE(eol, std::string::npos);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->out.substr(0, eol).c_str(), 1);
    bus_pid_ = std::atoi(bus->out.c_str() + eol + 1);
  }

  void TearDown() override {
    if (bus_pid_ > 0) ::kill(bus_pid_, SIGTERM);  // the portal services end with their bus
    if (xvfb_.pid() > 0) {
      (void)xvfb_.signal(SIGTERM);
      (void)xvfb_.wait();
    }
    // The portal services may still write into the runtime folder while they notice that their bus is gone,
    // so removal is retried instead of failing the test over a file that appeared meanwhile.
    for (int attempt = 0; !dir_.empty() && attempt < 20; ++attempt) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
      if (!ec) break;
      std::this_thread::sleep_for(100ms);
    }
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

  tindraltest::TempDir folder_;
  fs::path dir_;
  ChildProcess xvfb_;
  int bus_pid_ = -1;
};

TEST_F(Portal, SaveConfirmedWithReturnGivesTheDecodedPath) {
  EXPECT_EQ(save_with_key("Return"), (dir_ / "captures" / "out file.pcap").string());
}

TEST_F(Portal, EscapeGivesNoFile) { EXPECT_EQ(save_with_key("Escape"), std::nullopt); }

}  // namespace
