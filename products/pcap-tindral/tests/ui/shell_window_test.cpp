// The program's shell in its real window, under the shared desktop session (Xvfb, openbox, a private bus and
// HOME), each test with a session of its own: the program runs as a child process at its default 1360 x 860
// with ZINTU_RECT_LOG set; widgets are found on the root window through the rectangle log and driven with
// xdotool, and what the window shows is read back with import (pixel probes), xwininfo, xclip, qpdf and
// pdftotext. Frames are kept as PNGs in the build folder (test-output/shell-window) for a person to look at.
//
// The tests are independent of each other: each starts the program afresh from a settings file of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/settings.hpp"
#include "i18n/language.hpp"
#include "platform/process/process_runner.hpp"
#include "primitives/ids.hpp"
#include "primitives/ui.hpp"
#include "primitives/window_chrome.hpp"
#include "support/pixel_probe.hpp"
#include "support/program_window_steps.hpp"
#include "support/rect_log.hpp"
#include "support/settings_stand_in.hpp"
#include "support/synthetic.hpp"
#include "support/x_session.hpp"
#include "support/xdnd_source.hpp"
#include "testing/temp_dir.hpp"
#include "ui/shell/menus/menu_bar.hpp"
#include "ui/shell/titlebar.hpp"
#include "ui/startup/screen.hpp"

namespace shell_window_test {

namespace {

namespace fs = std::filesystem;
using platform::Stdio;
using platformtest::wait_seconds;
using platformtest::wait_until;
using platformtest::x_tool;
using zintu::Rect;
using zintu::Vec2;
using zintu::WidgetId;
using zintutest::Rgb;

constexpr int kWidth = 1360;
constexpr int kHeight = 860;
constexpr float kSettingsFieldWidth = 260.0f;  // the language select and the prefix field
constexpr const char* kSampleName = tindraltest::kExampleCaptureName;

// The colours the probes expect: the titlebar's fill (the palette's background) in both themes, and the
// startup scrim over each.
const Rgb kDarkBackground{0x0D, 0x0F, 0x13};
const Rgb kLightBackground{0xF4, 0xF6, 0xF9};
const Rgb kScrimOverDark{0x05, 0x06, 0x07};
const Rgb kScrimOverLight{0xA0, 0xA1, 0xA3};
// Exact fills come through the renderer unchanged; the scrim is a blend, so it gets a little room.
constexpr int kExact = 2;
constexpr int kBlend = 6;

// Widgets with ids of their own.

using Menu = tindraltest::Menu;

// The kit's modals by their ids; each one's scrim is drawn (and logged) while it is up (modal_scrim).
constexpr std::string_view kStartupModal = "pcap-tindral-startup";
constexpr std::string_view kSettingsModal = "pcap-tindral-settings";

// Rows of the menus, counted from the top (separators are not rows).
constexpr int kFileRecentCaptures = 1;
constexpr int kFileCopyAiBrief = 8;
constexpr int kFileExportPdf = 10;
constexpr int kFileRows = 11;
constexpr int kEditSettings = 7;

fs::path output_dir() { return tindraltest::window_output_dir("shell-window"); }

// Widgets that only have ids combined with their region's are found by their shape in the log, among the
// allocations that appeared since an earlier frame: the first run of `n` allocations in a row (in allocation
// order) that lie side by side at one height (a segmented control's segments) or stack at one width (a
// select's options).
enum class Shape : std::uint8_t { SideBySide, Stacked };
std::optional<std::vector<Rect>> first_run(const std::vector<zintutest::LoggedRect>& list, std::size_t n, Shape run) {
  auto follows = [run](const Rect& a, const Rect& b) {
    if (run == Shape::SideBySide) {
      return a.min.y == b.min.y && a.height() == b.height() && b.min.x >= a.max.x - 0.5f;
    }
    return a.min.x == b.min.x && a.width() == b.width() && b.min.y >= a.max.y - 0.5f;
  };
  for (std::size_t i = 0; i + n <= list.size(); ++i) {
    std::vector<Rect> found{list[i].rect};
    for (std::size_t j = i + 1; j < list.size() && found.size() < n && follows(found.back(), list[j].rect); ++j) {
      found.push_back(list[j].rect);
    }
    if (found.size() == n) return found;
  }
  return std::nullopt;
}

class ShellWindow : public tindraltest::ProgramWindowSteps {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/import", "/usr/bin/xwininfo"}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ProgramWindowSteps::SetUp();
  }

  void TearDown() override {
    release_dialog();
    ProgramWindowSteps::TearDown();
  }

  // [SECTION] Finding and driving widgets

  // A spot of the titlebar that nothing is drawn on: the top margin, left of the centred title.
  Vec2 titlebar_spot() { return {origin().x + 470.0f, origin().y + 4.0f}; }
  // A spot of the workspace outside the startup modal and away from its panels' texts.
  Vec2 workspace_spot() { return {origin().x + 40.0f, origin().y + 780.0f}; }

  // The allocations that appeared since `before`, only those over the topmost scrim while a modal or the
  // palette is up: the workbench under a scrim goes on laying out rows of its own, which must not count.
  static std::vector<zintutest::LoggedRect> fresh_since(const zintutest::RectLog& now, const zintutest::RectLog& before) {
    const WidgetId scrims[] = {modal_scrim(kSettingsModal), modal_scrim("pcap-tindral-startup"),
                               zintu::salted_id(zintu::hash_id_str("pcap-tindral-palette"), "scrim")};
    std::size_t first = 0;
    for (std::size_t i = 0; i < now.allocations.size(); ++i) {
      for (const WidgetId scrim : scrims) {
        if (now.allocations[i].id == scrim) first = i + 1;
      }
    }
    std::vector<zintutest::LoggedRect> fresh;
    for (std::size_t i = first; i < now.allocations.size(); ++i) {
      if (!before.find(now.allocations[i].id)) fresh.push_back(now.allocations[i]);
    }
    return fresh;
  }

  // The first allocation that `found` picks among those that appeared since `before` (fresh_since), on the
  // root window.
  std::optional<Rect> wait_for_shape(const zintutest::RectLog& before, const std::string& what,
                                     const std::function<std::optional<Rect>(const std::vector<zintutest::LoggedRect>&)>& found) {
    auto r = zintutest::wait_for_rect(
        log_, [&](const zintutest::RectLog& now) { return found(fresh_since(now, before)); }, window_);
    if (!r) ADD_FAILURE() << "waiting for " << what << " in the rectangle log";
    return r;
  }

  // The first run of `n` new allocations of that shape since `before`, on the root window.
  std::optional<std::vector<Rect>> shape_since(const zintutest::RectLog& before, std::size_t n, Shape run,
                                               const std::string& what) {
    std::optional<std::vector<Rect>> rects;
    zintutest::wait_for_log(log_, [&](const zintutest::RectLog& now) {
      rects = first_run(fresh_since(now, before), n, run);
      if (rects) {
        for (Rect& r : *rects) r = now.to_screen(r);
      }
      return rects.has_value();
    });
    if (!rects) ADD_FAILURE() << "waiting for " << what << " in the rectangle log";
    return rects;
  }

  // Waits until a few more frames were logged (the log is rewritten after every rendered frame), then keeps
  // the window as a PNG.
  void screenshot(const std::string& name) {
    frames_pass(3);
    const fs::path png = output_dir() / name;
    EXPECT_TRUE(zintutest::save_window_png(window_, png)) << "no screenshot " << png;
  }

  // Waits until the log was rewritten `n` times, without input of its own.
  void log_rewritten(int n) {
    for (int i = 0; i < n; ++i) {
      if (!rewritten_since(log_time())) {
        ADD_FAILURE() << "waiting for a new frame during the drag: none was drawn";
        return;
      }
    }
  }

  void expect_pixel(Vec2 at, const Rgb& expected, int tolerance, const std::string& what) {
    const auto probe = zintutest::wait_for_pixel(at, expected, tolerance);
    EXPECT_TRUE(probe.matched) << "waiting for " << what << " to show " << zintutest::rgb_hex(expected) << ": it shows "
                               << probe.describe();
  }

  void release_dialog() {
    if (!release_.empty()) std::ofstream(release_) << "";
  }

  fs::path release_;
};

// [SECTION] Startup

TEST_F(ShellWindow, TheStartupScrimDarkensTheWholeWindow) {
  ASSERT_TRUE(start());
  const auto g = platformtest::window_geometry(window_);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, kWidth);
  EXPECT_EQ(g->height, kHeight);
  expect_pixel(titlebar_spot(), kScrimOverDark, kBlend, "the titlebar under the startup scrim");
  expect_pixel(workspace_spot(), kScrimOverDark, kBlend, "the workspace under the startup scrim");
  screenshot("startup.png");
}

// How much two PNGs of the window differ inside `crop` ("WxH+X+Y" in the window): the mean of the per-channel
// difference, 0 (the same) to 1; -1 when ImageMagick could not compare them.
double difference_in(const fs::path& a, const fs::path& b, const std::string& crop) {
  const auto mean = x_tool("/usr/bin/convert", {a.string(), b.string(), "-crop", crop, "+repage", "-compose",
                                                "difference", "-composite", "-format", "%[fx:mean]", "info:"});
  if (!mean) return -1;
  try {
    return std::stod(*mean);
  } catch (...) {
    return -1;
  }
}

// A file dragged over the startup screen: the hint's box, centred on the workspace where the startup dialog
// lies, shows with its text above the dialog: a band through the box's middle changes. The two frames are kept
// for a person to look at.
TEST_F(ShellWindow, TheDropHintShowsAboveTheStartupScreen) {
  const fs::path trace = session_->dir() / "trace-42.pcap";
  pcaptest::write_synthetic_capture(trace.string(), {.packets = 4});
  ASSERT_TRUE(start());
  screenshot("startup-before-drag.png");
  const fs::path before = output_dir() / "startup-before-drag.png";
  const fs::path during = output_dir() / "startup-drop-hint.png";
  // The workspace lies between the toolbar (86 px from the top) and the status bar (29 px); the band is a
  // 300 x 12 strip through its centre.
  const int centre_y = (86 + kHeight - 29) / 2;
  const std::string band = "300x12+" + std::to_string(kWidth / 2 - 150) + "+" + std::to_string(centre_y - 6);
  platformtest::XdndSource source(platformtest::file_uri_list(trace));
  ASSERT_TRUE(source.hover(window_)) << "waiting for the window to accept the drag";
  double changed = -1;
  EXPECT_TRUE(source.serve_until([&] {
    if (!zintutest::save_window_png(window_, during)) return false;
    changed = difference_in(before, during, band);
    return changed > 0.03;
  })) << "waiting for the drop hint over the startup dialog: the band's mean difference is " << changed << " ("
      << before << ", " << during << ")";
  source.leave();
}

// [SECTION] The shell over the example capture

TEST_F(ShellWindow, TheExampleCaptureShowsTheDarkShellAndTheFileMenu) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(open_example_capture());
  expect_pixel(titlebar_spot(), kDarkBackground, kExact, "the titlebar");
  screenshot("shell-dark.png");

  const auto rows = open_menu(Menu::File);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFileRows)) << "the File menu's rows";
  for (const Rect& r : rows) {
    EXPECT_EQ(r.width(), rows[0].width()) << "the rows differ in width";
    EXPECT_EQ(r.min.x, rows[0].min.x) << "the rows do not line up";
  }
  EXPECT_GE(rows[0].width(), 232.0f);
  screenshot("file-menu.png");
}

TEST_F(ShellWindow, TheCommandPaletteFiltersWhatIsTyped) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(open_example_capture());
  const auto before = log();
  ASSERT_TRUE(before);
  ASSERT_TRUE(zintutest::press_keys("ctrl+k"));
  const WidgetId scrim = zintu::salted_id(zintu::hash_id_str("pcap-tindral-palette"), "scrim");
  std::size_t all_rows = 0;
  ASSERT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& now) {
    all_rows = fresh_since(now, *before).size();
    return now.find(scrim) && all_rows >= 16;
  })) << "waiting for the palette's sixteen commands after Ctrl+K: " << all_rows << " new widgets";
  screenshot("palette.png");
  // "cap" leaves fewer rows than the sixteen.
  ASSERT_TRUE(zintutest::type_text("cap"));
  std::size_t matching = 0;
  EXPECT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& now) {
    matching = fresh_since(now, *before).size();
    return now.find(scrim) && matching < all_rows;
  })) << "waiting for the palette to narrow to what matches \"cap\": " << matching << " of " << all_rows << " widgets";
  screenshot("palette-cap.png");
  ASSERT_TRUE(zintutest::press_keys("Escape"));
  EXPECT_TRUE(zintutest::wait_for_log(log_, [&](const zintutest::RectLog& now) { return !now.find(scrim); }))
      << "waiting for Escape to close the palette";
}

// [SECTION] Settings, themes and languages

TEST_F(ShellWindow, PreferencesTurnTheShellLightAndChinese) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(open_example_capture());
  const auto before_settings = log();
  ASSERT_TRUE(before_settings);
  ASSERT_TRUE(choose(Menu::Edit, kEditSettings));
  screenshot("preferences.png");
  // The theme's segmented control, the window's first widget: Dark, Light, System.
  const auto segments = shape_since(*before_settings, 3, Shape::SideBySide, "the theme's three segments");
  ASSERT_TRUE(segments);
  ASSERT_TRUE(zintutest::click_at((*segments)[1].center()));
  ASSERT_TRUE(escape_closes(kSettingsModal)) << "waiting for Escape to close Preferences";
  expect_pixel(titlebar_spot(), kLightBackground, kExact, "the light titlebar");
  screenshot("shell-light.png");

  ASSERT_TRUE(choose(Menu::File, kFileRecentCaptures));
  expect_pixel(workspace_spot(), kScrimOverLight, kBlend, "the workspace under the startup scrim over light");
  screenshot("startup-light.png");
  ASSERT_TRUE(zintutest::press_keys("Escape"));
  ASSERT_TRUE(startup_gone());
  expect_pixel(titlebar_spot(), kLightBackground, kExact, "the light titlebar after the startup screen");

  // The language select, the first widget of the field width below the theme control: its list's second
  // option is Simplified Chinese.
  const auto closed = log();
  ASSERT_TRUE(closed);
  ASSERT_TRUE(choose(Menu::Edit, kEditSettings));
  const auto field = wait_for_shape(*closed, "the language select", [](const std::vector<zintutest::LoggedRect>& fresh) {
    const auto theme = first_run(fresh, 3, Shape::SideBySide);
    if (!theme) return std::optional<Rect>();
    for (const auto& a : fresh) {
      if (a.rect.min.y > theme->front().max.y && a.rect.width() == kSettingsFieldWidth) return std::optional<Rect>(a.rect);
    }
    return std::optional<Rect>();
  });
  ASSERT_TRUE(field);
  const auto before = log();
  ASSERT_TRUE(before);
  ASSERT_TRUE(zintutest::click_at(field->center()));
  const auto options = shape_since(*before, zintu::kLanguageCount, Shape::Stacked, "the language list");
  ASSERT_TRUE(options);
  ASSERT_TRUE(zintutest::click_at((*options)[1].center()));
  ASSERT_TRUE(escape_closes(kSettingsModal)) << "waiting for Escape to close Preferences";
  const auto rows = open_menu(Menu::File);
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(kFileRows));
  screenshot("file-menu-chinese.png");
  const auto settings = nlohmann::json::parse(tindraltest::read_file(settings_path().string()), nullptr, false);
  ASSERT_TRUE(settings.is_object());
  EXPECT_EQ(settings["theme"], "light");
  EXPECT_EQ(settings["language"], std::string(zintu::language_code(zintu::Language::zh_CN)));
}

TEST_F(ShellWindow, TheSystemThemeFollowsTheDesktopWithoutInput) {
  platformtest::SettingsStandIn desktop;
  ASSERT_TRUE(desktop.start());
  desktop.answer({1, ""});  // prefers dark
  ASSERT_TRUE(start(tindral::ThemeSetting::System));
  ASSERT_TRUE(zintutest::press_keys("Escape"));  // the startup screen
  ASSERT_TRUE(startup_gone());
  expect_pixel(titlebar_spot(), kDarkBackground, kExact, "the titlebar while the desktop prefers dark");
  // The pointer rests outside the window, so only the desktop's signal can bring the next frame.
  ASSERT_TRUE(zintutest::move_pointer({1900, 1190}));
  desktop.answer({2, ""});
  desktop.emit(2);  // prefers light
  expect_pixel(titlebar_spot(), kLightBackground, kExact, "the titlebar after the desktop turned light");
  screenshot("system-light.png");
}

// [SECTION] The window

TEST_F(ShellWindow, TheTitlebarMaximisesRestoresMovesAndCloses) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(zintutest::press_keys("Escape"));
  ASSERT_TRUE(startup_gone());
  const auto drag_area = widget(tindral::titlebar_drag_id(), "the titlebar's drag area");
  ASSERT_TRUE(drag_area);
  const auto start_g = platformtest::window_geometry(window_);
  ASSERT_TRUE(start_g);

  // A spot of the drag area left of the centred title, from a frame drawn at the window's current place.
  const auto drag_spot = [&] {
    const auto area = widget(tindral::titlebar_drag_id(), "the titlebar's drag area");
    return area ? Vec2{area->min.x + 12.0f, area->center().y} : Vec2{-1, -1};
  };
  // Double clicks are timed by frames, so a loaded machine that stretches the frames splits the pair: the
  // pair is sent again (after a few seconds without the change) until the deadline, while a titlebar that never
  // maximises still fails.
  auto toggled_to = [&](int width, int height) {
    auto reached = [&] {
      const auto g = platformtest::window_geometry(window_);
      return g && g->width == width && g->height == height;
    };
    return wait_until([&] {
      zintutest::double_click_at(drag_spot());
      return wait_until(reached, 3.0);
    });
  };
  EXPECT_TRUE(toggled_to(1920, 1200)) << "waiting for the double click to fill the screen";
  // Square corners: the screen's corner pixels are the titlebar's, not what lies outside a rounded corner.
  expect_pixel({0, 0}, kDarkBackground, kExact, "the maximised window's top left corner");
  expect_pixel({1919, 0}, kDarkBackground, kExact, "the maximised window's top right corner");
  screenshot("maximised.png");
  EXPECT_TRUE(toggled_to(kWidth, kHeight)) << "waiting for the second double click to restore the window";

  const auto restored = platformtest::window_geometry(window_);
  ASSERT_TRUE(restored);
  const Vec2 from = drag_spot();
  // The first step starts the kit's drag in the frame after the press; the shell hands the move to the window
  // manager after that frame, and only while the button is down, so the button stays down until one more frame
  // has been drawn (the shell draws one for the release it feeds itself; the short wait ends if it came already).
  ASSERT_TRUE(zintutest::drag(from, {from.x + 150, from.y + 90}, 10, [&] {
    log_rewritten(2);
    (void)rewritten_since(log_time(), 2.0);
  }));
  const bool moved = wait_until([&] {
    const auto g = platformtest::window_geometry(window_);
    return g && g->x >= restored->x + 100 && g->y >= restored->y + 60;
  });
  EXPECT_TRUE(moved) << "waiting for the drag to move the window from " << restored->x << "," << restored->y
                     << " (drag from " << from.x << "," << from.y << ")";
  if (!moved) (void)x_tool("/usr/bin/import", {"-window", "root", (output_dir() / "drag-not-moved.png").string()});

  ASSERT_TRUE(click(zintu::window_control_id(zintu::WindowControl::Close), "the close control"));
  EXPECT_EQ(wait_exit(std::chrono::seconds(static_cast<int>(wait_seconds()))), 0)
      << "waiting for the program to end after the close control";
}

// [SECTION] The brief and the review report

TEST_F(ShellWindow, CopyAiBriefPutsTheBriefOnTheClipboard) {
  if (!fs::exists("/usr/bin/xclip")) GTEST_SKIP() << "/usr/bin/xclip is not installed";
  ASSERT_TRUE(start());
  ASSERT_TRUE(open_example_capture());
  const std::string head = std::string("# PCAP Diagnostic Brief — ") + kSampleName;
  std::string clipboard;
  // The brief is built after the capture opens; until then the row says it is not ready, so the row is
  // chosen again while the clipboard does not hold it.
  const bool copied = wait_until([&] {
    if (!choose(Menu::File, kFileCopyAiBrief)) return false;
    return wait_until(
        [&] {
          clipboard = x_tool("/usr/bin/xclip", {"-o", "-selection", "clipboard"}).value_or("");
          return clipboard.starts_with(head);
        },
        5.0);
  });
  EXPECT_TRUE(copied) << "waiting for the brief on the clipboard; it holds: " << clipboard.substr(0, 80);
}

TEST_F(ShellWindow, ExportReviewReportWritesAPdfThatQpdfAccepts) {
  for (const char* tool : {"/usr/bin/qpdf", "/usr/bin/pdftotext"}) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path pdf = session_->dir() / "review report.pdf";
  use_zenity("echo '" + pdf.string() + "'\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(open_example_capture());
  ASSERT_TRUE(choose(Menu::File, kFileExportPdf));
  ASSERT_TRUE(wait_until([&] {
    return fs::exists(pdf) && x_tool("/usr/bin/qpdf", {"--check", pdf.string()}).has_value();
  })) << "waiting for a PDF that qpdf --check accepts at " << pdf;
  const auto text = x_tool("/usr/bin/pdftotext", {pdf.string(), "-"});
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("PCAP Tindral — Verified Artifact Review"), std::string::npos) << text->substr(0, 300);
}

// [SECTION] Drops while a dialog is open

TEST_F(ShellWindow, ADropWhileTheOpenDialogWaitsOpensNothingAndOneAfterItOpens) {
  release_ = session_->dir() / "release-dialog";
  const fs::path started = session_->dir() / "dialog-started";
  // The dialog waits until the test lets it go (or 60 s) and then cancels.
  const fs::path ended = session_->dir() / "dialog-ended";
  use_zenity("touch '" + started.string() + "'\nfor i in $(seq 600); do [ -e '" + release_.string() +
             "' ] && break; sleep 0.1; done\ntouch '" + ended.string() + "'\nexit 1\n");
  const fs::path trace = session_->dir() / "Büro Mitschnitt.pcap";
  const auto written = pcaptest::write_synthetic_capture(trace.string(), {.packets = 40});
  ASSERT_TRUE(start());
  ASSERT_TRUE(zintutest::press_keys("Escape"));  // the startup screen blocks the shortcuts
  ASSERT_TRUE(startup_gone());
  ASSERT_TRUE(zintutest::press_keys("ctrl+o"));
  ASSERT_TRUE(wait_until([&] { return fs::exists(started); })) << "waiting for Ctrl+O to open the dialog";

  const std::string list = platformtest::file_uri_list(trace);
  {
    platformtest::XdndSource source(list);
    ASSERT_TRUE(source.hover(window_)) << "waiting for the window to accept the drag";
    ASSERT_TRUE(source.drop()) << "waiting for the window to finish the drop";
  }
  // Nothing opens: a few frames later the capture is still no recent capture.
  frames_pass(3);
  EXPECT_TRUE(recent_captures().empty()) << "the drop opened a capture while the dialog was open";

  release_dialog();
  ASSERT_TRUE(wait_until([&] { return fs::exists(ended); })) << "waiting for the dialog to end";
  frames_pass(2);  // the program has seen the cancel
  {
    platformtest::XdndSource source(list);
    ASSERT_TRUE(source.hover(window_));
    // The window reads the file's name from the drag while it hovers (not while a dialog waits); the source
    // answers until it has, and until the overlay tints the workspace.
    EXPECT_TRUE(source.serve_until([&] { return source.lists_sent() > 0; })) << "waiting for the window to read the drag";
    std::optional<Rgb> tint;
    EXPECT_TRUE(source.serve_until([&] {
      tint = zintutest::probe_pixel(workspace_spot());
      return tint && !zintutest::rgb_near(*tint, kDarkBackground, kExact);
    })) << "waiting for the drop overlay over the workspace: it shows " << (tint ? zintutest::rgb_hex(*tint) : "no pixel");
    EXPECT_TRUE(zintutest::save_window_png(window_, output_dir() / "drop-overlay.png"));
    ASSERT_TRUE(source.drop());
  }
  ASSERT_TRUE(wait_until([&] {
    const auto recent = recent_captures();
    return !recent.empty() && recent[0]["path"] == trace.string();
  })) << "waiting for the drop after the cancel to open the file";
  EXPECT_EQ(recent_captures()[0]["packets"], written.packets);
}

}  // namespace

}  // namespace shell_window_test
