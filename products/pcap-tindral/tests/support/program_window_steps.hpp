// The steps every suite over the program's real window takes, on top of ProgramWindowTest: the program started
// from a settings file of the test's own with ZINTU_RECT_LOG set, widgets found on the root window through the
// rectangle log and clicked with xdotool, the menu bar's menus, the example capture opened from the startup
// screen, and a zenity stand-in for the file dialogs. Header-only, as ProgramWindowTest is.
//
// A suite derives from ProgramWindowSteps; its SetUp (which may skip first) calls ProgramWindowSteps::SetUp,
// its TearDown ProgramWindowSteps::TearDown.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings.hpp"
#include "primitives/ids.hpp"
#include "primitives/ui.hpp"
#include "support/program_window.hpp"
#include "support/rect_log.hpp"
#include "support/x_session.hpp"
#include "testing/temp_dir.hpp"
#include "ui/sanitize/overlay.hpp"
#include "ui/shell/menus/menu_bar.hpp"
#include "ui/startup/screen.hpp"
#include "ui/workbench/packet_table.hpp"

namespace tindraltest {

// The example capture's file name in the index folder.
inline constexpr const char* kExampleCaptureName = "checkout-incident.pcap";

// The Batch Rules window's modal.
#ifdef TINDRAL_TEST_OUTPUT_DIR
// The folder where a window suite keeps its screenshots for a person to look at: `suite` under the tests'
// output folder, made when missing (the end-to-end suite keeps its own, numbered screens folder).
inline std::filesystem::path window_output_dir(std::string_view suite) {
  const std::filesystem::path dir = std::filesystem::path(TINDRAL_TEST_OUTPUT_DIR) / suite;
  std::filesystem::create_directories(dir);
  return dir;
}
#endif

inline constexpr std::string_view kBatchModal = "pcap-tindral-batch-modal";

// The menu bar's menus in their order, and the height of a menu's rows (separators are not rows).
enum class Menu : std::uint8_t { File = 0, Edit = 1, Capture = 2, View = 3, Help = 4 };
inline constexpr float kMenuRowHeight = 28.0f;

class ProgramWindowSteps : public ProgramWindowTest {
 protected:
  // The desktop session (ProgramWindowTest::begin), the rectangle log in its folder and a bin folder for
  // stand-ins; returns with the test skipped or failed when the session did not start.
  void SetUp() override {
    if (!begin()) return;
    log_ = session_->dir() / "rects.json";
    ::setenv("ZINTU_RECT_LOG", log_.c_str(), 1);
    bin_ = session_->dir() / "bin";
    std::filesystem::create_directories(bin_);
  }

  void TearDown() override {
    ProgramWindowTest::TearDown();
    ::unsetenv("ZINTU_RECT_LOG");
  }

  // [SECTION] The program

  // A settings file with the theme and English, so that every test starts from the same place.
  void write_settings(tindral::ThemeSetting theme) {
    tindral::AppSettings settings;
    settings.theme = theme;
    settings.language = "en";
    std::filesystem::create_directories(settings_path().parent_path());
    tindraltest::write_file(settings_path().string(), tindral::serialize_settings(settings));
  }

  // A zenity stand-in first on PATH and no session bus for the program, so its file dialogs come to the
  // stand-in. `body` is the script after its first line.
  void use_zenity(const std::string& body) {
    const std::filesystem::path script = bin_ / "zenity";
    std::ofstream(script) << "#!/bin/sh\n" << body;
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (bin_.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (session_->dir() / "no-bus").string()).c_str(), 1);
  }

  // Starts the program with `args` (a capture to open, say) and waits for its window and its first rectangle
  // log; false (with a failure) when either did not come.
  bool start(tindral::ThemeSetting theme = tindral::ThemeSetting::Dark, std::vector<std::string> args = {}) {
    write_settings(theme);
    return launch(std::move(args));
  }
  // The program closed with Alt+F4 (it saves its window state as it ends) and started again over the files it
  // left, settings included; false (with a failure) when it did not end or did not come back.
  bool restart() {
    alt_f4(window_);
    if (const int code = wait_exit(std::chrono::seconds(30)); code != 0) {
      ADD_FAILURE() << "the program did not end after Alt+F4 (exit status " << code << ")";
      return false;
    }
    std::error_code ec;
    std::filesystem::remove(log_, ec);  // so the next log read is the new window's
    return launch();
  }
  // The program started over whatever settings file there is; see start.
  bool launch(std::vector<std::string> args = {}) {
    window_ = start_program(std::move(args), platform::Stdio::Null, platform::Stdio::Inherit);
    if (window_.empty()) {
      ADD_FAILURE() << "waiting for the window: none named PCAP Tindral appeared";
      return false;
    }
    if (!zintutest::wait_for_log(log_, [](const zintutest::RectLog& l) { return !l.allocations.empty(); })) {
      ADD_FAILURE() << "waiting for the rectangle log: the program wrote none";
      return false;
    }
    (void)platformtest::x_tool("/usr/bin/xdotool", {"windowactivate", "--sync", window_});
    return true;
  }

  std::optional<zintutest::RectLog> log() const { return zintutest::read_rect_log(log_); }

  // [SECTION] Finding and driving widgets

  // The widget's rectangle on the root window once a frame has drawn it; fails the test naming what it
  // waited for.
  std::optional<zintu::Rect> widget(zintu::WidgetId id, const std::string& what) {
    auto r = zintutest::wait_for_widget(log_, id, window_);
    if (!r) ADD_FAILURE() << "waiting for " << what << " (" << zintutest::id_text(id) << ") in the rectangle log";
    return r;
  }

  bool click(zintu::WidgetId id, const std::string& what) {
    const auto r = widget(id, what);
    return r && zintutest::click_at(r->center());
  }

  // The window's own corner on the root window, as the latest frame saw it.
  zintu::Vec2 origin() {
    const auto l = log();
    return l ? l->window : zintu::Vec2{0, 0};
  }

  // When the log was last rewritten (the shell rewrites it after every rendered frame); the clock's start
  // while there is none.
  std::filesystem::file_time_type log_time() const {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(log_, ec);
    return ec ? std::filesystem::file_time_type{} : t;
  }
  // Whether a frame was drawn after `before` (log_time()) within `seconds`.
  bool rewritten_since(std::filesystem::file_time_type before, double seconds = platformtest::wait_seconds()) const {
    return platformtest::wait_until([&] { return log_time() != before; }, seconds);
  }

  // Waits until the log was rewritten `n` times (the window redraws on input and animation; a pointer move
  // inside the window asks for frames when it is idle).
  void frames_pass(int n) {
    for (int i = 0; i < n; ++i) {
      const auto before = log_time();
      const auto at = origin();
      zintutest::move_pointer({at.x + 470.0f + static_cast<float>(nudges_++ % 2), at.y + 4.0f});
      if (!rewritten_since(before)) {
        ADD_FAILURE() << "waiting for a new frame: none was drawn";
        return;
      }
    }
  }

  // The scrim of the kit's modal with this id; it is drawn (and logged) while the modal is up.
  static zintu::WidgetId modal_scrim(std::string_view modal) {
    return zintu::salted_id(zintu::hash_id_str(modal), "backdrop");
  }

  // [SECTION] Modals

  // Escape until the modal `name` is no longer drawn; a widget that holds the focus may take the first Escape
  // for itself. False when it stayed.
  bool escape_closes(std::string_view name) {
    const zintu::WidgetId scrim = modal_scrim(name);
    auto gone = [&](const zintutest::RectLog& now) { return !now.find(scrim); };
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!zintutest::press_keys("Escape")) return false;
      if (zintutest::wait_for_log(log_, gone, attempt < 2 ? 5.0 : platformtest::wait_seconds())) {
        frames_pass(1);
        return true;
      }
    }
    return false;
  }

  // The Batch Rules window is up (its scrim drawn) and stands still; fails the test when it did not come.
  bool batch_window_up() {
    const zintu::WidgetId scrim = modal_scrim(kBatchModal);
    const bool up = zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) { return l.find(scrim).has_value(); })
                        .has_value();
    if (!up) {
      ADD_FAILURE() << "waiting for the Batch Rules window's scrim";
      return false;
    }
    // The window eases in, and a busy workspace under it draws each frame slower: read its widgets only once
    // the first preset stands where it stood a frame before.
    const zintu::WidgetId first = tindral::batch_preset_button_id(static_cast<tindral::RecipePreset>(0));
    std::optional<zintu::Rect> last;
    for (int tries = 0; tries < 60; ++tries) {
      const auto now = zintutest::read_rect_log(log_);
      const std::optional<zintu::Rect> at = now ? now->find(first) : std::nullopt;
      if (at && last && at->min.x == last->min.x && at->min.y == last->min.y) return true;
      last = at;
      frames_pass(1);
    }
    ADD_FAILURE() << "waiting for the Batch Rules window to stand still";
    return false;
  }

  // [SECTION] Menus

  // The menu's rows once its popup shows: the rows that appeared in the log after the click on its button,
  // top to bottom. Fails the test when the button or the rows did not come.
  std::vector<zintu::Rect> open_menu(Menu menu) {
    const std::string what = "the menu button " + std::to_string(static_cast<int>(menu));
    const auto before = log();
    const auto button = widget(zintu::auto_id_at(tindral::menu_bar_id(), static_cast<int>(menu)), what);
    if (!before || !button) return {};
    zintutest::click_at(button->center());
    std::vector<zintu::Rect> rows;
    zintutest::wait_for_log(log_, [&](const zintutest::RectLog& now) {
      rows.clear();
      for (const auto& a : now.appeared_since(*before)) {
        if (std::abs(a.rect.height() - kMenuRowHeight) < 0.5f && a.rect.min.y >= button->max.y - now.window.y) {
          rows.push_back(now.to_screen(a.rect));
        }
      }
      return !rows.empty();
    });
    std::sort(rows.begin(), rows.end(), [](const zintu::Rect& a, const zintu::Rect& b) { return a.min.y < b.min.y; });
    if (rows.empty()) ADD_FAILURE() << "waiting for the rows of " << what;
    return rows;
  }

  // The menu's row `row` (counted from the top) clicked.
  bool choose(Menu menu, int row) {
    const auto rows = open_menu(menu);
    if (static_cast<int>(rows.size()) <= row) {
      ADD_FAILURE() << "the menu " << static_cast<int>(menu) << " shows " << rows.size() << " rows, not row " << row;
      return false;
    }
    return zintutest::click_at(rows[row].center());
  }
  // The same by the menu's place (File 0, Edit 1, Capture 2, View 3, Help 4).
  std::vector<zintu::Rect> open_menu(int menu) { return open_menu(static_cast<Menu>(menu)); }
  bool choose(int menu, int row) { return choose(static_cast<Menu>(menu), row); }

  // [SECTION] The startup screen

  static zintu::WidgetId startup_example_button() {
    return tindral::startup_button_id("pcap-tindral-startup-sample");
  }

  // The startup screen's "Example Capture": the shell with the sample capture open.
  bool open_example_capture() {
    if (!click(startup_example_button(), "the startup screen's Example Capture")) return false;
    // The worker writes the sample into the index folder and indexes it there; it is open once its index is.
    const std::filesystem::path indexes = indexes_dir();
    const bool opened = platformtest::wait_until([&] {
      std::error_code ec;
      if (!std::filesystem::exists(indexes / kExampleCaptureName, ec)) return false;
      for (const auto& entry : std::filesystem::directory_iterator(indexes, ec)) {
        if (entry.path().filename().string().starts_with("idx-")) return true;
      }
      return false;
    });
    if (!opened) ADD_FAILURE() << "waiting for the example capture to open: no index of it in " << indexes;
    return opened && startup_gone() && first_rows_drawn();
  }

  // The workbench has drawn the capture's first rows, so what a step looks for next among the widgets that
  // appear after it is not mixed with the rows arriving.
  bool first_rows_drawn() {
    const zintu::WidgetId first = tindral::packet_row_id(0);
    if (!zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) { return l.find(first).has_value(); })) {
      ADD_FAILURE() << "waiting for the workbench to draw the capture's first row";
      return false;
    }
    frames_pass(2);
    return true;
  }

  // The startup screen's scrim is no longer drawn, so a click reaches what lies under it.
  bool startup_gone() {
    const zintu::WidgetId scrim = modal_scrim("pcap-tindral-startup");
    if (!zintutest::wait_for_log(log_, [&](const zintutest::RectLog& l) { return !l.find(scrim); })) {
      ADD_FAILURE() << "waiting for the startup screen to go";
      return false;
    }
    frames_pass(1);
    return true;
  }

  std::filesystem::path log_;
  std::filesystem::path bin_;
  std::string window_;
  int nudges_ = 0;  // frames_pass moves the pointer one pixel to and fro
};

}  // namespace tindraltest
