// The base of every road: a fresh program in a desktop session of its own (ProgramWindowSteps: Xvfb, openbox,
// a private bus, HOME and XDG folders), its own TMPDIR, English, the fixtures, a zenity stand-in that answers the
// file dialogs from a queue the road fills and logs every call, the program's standard error kept in a file,
// numbered screenshots of the window checked not blank, and what a failed road prints: its last screenshot, the
// program's standard error and the stand-in's log.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fixtures.hpp"
#include "support/pixel_probe.hpp"
#include "support/process.hpp"
#include "support/program_window_steps.hpp"
#include "support/rect_log.hpp"
#include "support/x_session.hpp"
#include "support/zenity_args.hpp"
#include "testing/temp_dir.hpp"
#include "ui/workbench/packet_table.hpp"

namespace e2e {

namespace fs = std::filesystem;
using platformtest::wait_until;

// The File menu's rows, counted from the top.
inline constexpr int kFileLoadRecipe = 3;
inline constexpr int kFileSaveRecipe = 4;
inline constexpr int kFileExportPcap = 5;
inline constexpr int kFileExportManifest = 7;
inline constexpr int kFileCopyAiBrief = 8;

// The mean per-channel standard deviation below which a screenshot counts as blank (one flat colour).
inline constexpr double kBlankBound = 0.02;

inline fs::path screens_dir() {
  const fs::path dir = TINDRAL_E2E_SCREENS;
  fs::create_directories(dir);
  return dir;
}

inline std::string run_tool(const std::vector<std::string>& argv) { return pcaptest::run_checker(argv); }

// tshark's fields of every packet, one line a packet, with checksum validation on.
inline std::string tshark_fields(const fs::path& file, const std::vector<std::string>& fields,
                                 const std::string& filter = {}) {
  std::vector<std::string> argv{"tshark", "-n",
                                "-r",     file.string(),
                                "-o",     "ip.check_checksum:TRUE",
                                "-o",     "tcp.check_checksum:TRUE",
                                "-o",     "udp.check_checksum:TRUE",
                                "-T",     "fields"};
  for (const auto& f : fields) {
    argv.push_back("-e");
    argv.push_back(f);
  }
  if (!filter.empty()) {
    argv.push_back("-Y");
    argv.push_back(filter);
  }
  return run_tool(argv);
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The packet count capinfos reads; -1 when it cannot read the file.
inline long capinfos_count(const fs::path& file) {
  const auto r = pcaptest::run_process({"capinfos", "-M", "-c", file.string()});
  const auto at = r.out.find("Number of packets:");
  if (r.status != 0 || at == std::string::npos) return -1;
  return std::strtol(r.out.c_str() + at + 18, nullptr, 10);
}

inline std::string sha256_of(const fs::path& file) {
  const std::string out = run_tool({"sha256sum", file.string()});
  return out.substr(0, out.find(' '));
}

class Road : public tindraltest::ProgramWindowSteps {
 protected:
  static void SetUpTestSuite() {
    // Where the user's fetched report-font package lies, read before a session changes HOME.
    const char* cache = std::getenv("TINDRAL_FONT_CACHE");
    const char* xdg_cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    font_cache_ = cache && *cache ? fs::path(cache)
                  : xdg_cache && *xdg_cache
                      ? fs::path(xdg_cache) / "pcap-tindral" / "report-fonts"
                      : fs::path(home ? home : "/root") / ".cache" / "pcap-tindral" / "report-fonts";
    fixtures_dir_ = new tindraltest::TempDir();
    auto made = make_fixtures(fixtures_dir_->path());
    if (made) fixtures_ = new Fixtures(*made);
  }
  static void TearDownTestSuite() {
    delete fixtures_;
    fixtures_ = nullptr;
    delete fixtures_dir_;
    fixtures_dir_ = nullptr;
  }

  void SetUp() override {
    for (const char* tool : {"/usr/bin/import", "/usr/bin/convert", "/usr/bin/xdotool", "/usr/bin/tshark",
                             "/usr/bin/capinfos", "/usr/bin/editcap"}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ASSERT_TRUE(fixtures_) << "the fixtures could not be made";
    ProgramWindowSteps::SetUp();
    if (IsSkipped() || HasFailure()) return;
    tmp_ = session_->dir() / "tmp";
    out_ = session_->dir() / "out";
    fs::create_directories(tmp_);
    fs::create_directories(out_);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    ::setenv("LANGUAGE", "en", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    stderr_ = session_->dir() / "program-stderr.txt";
    zenity_log_ = session_->dir() / "zenity-log.txt";
    zenity_last_ = session_->dir() / "zenity-last-args.txt";
    answers_ = session_->dir() / "zenity-answers";
    std::ofstream(answers_).close();
    // The stand-in records its arguments (the last call, and every call in the log), then answers with the
    // queue's first line, or cancels (exit 1) when the queue is empty or its line is "cancel".
    use_zenity(platformtest::record_args_line(zenity_last_) + "{ echo '== zenity'; cat '" + zenity_last_.string() +
               "'; } >> '" + zenity_log_.string() + "'\nline=$(head -n 1 '" + answers_.string() + "')\ntail -n +2 '" +
               answers_.string() + "' > '" + answers_.string() + ".t'; mv '" + answers_.string() + ".t' '" +
               answers_.string() +
               "'\n[ -z \"$line\" ] || [ \"$line\" = cancel ] && exit 1\nprintf '%s\\n' \"$line\"\n");
  }

  void TearDown() override {
    if (HasFailure()) {
      std::cout << "[road] last screenshot: " << (last_screenshot_.empty() ? "none" : last_screenshot_.string()) << "\n"
                << "[road] the program's standard error:\n"
                << tindraltest::read_file(stderr_.string()) << "\n[road] the zenity stand-in's log:\n"
                << tindraltest::read_file(zenity_log_.string()) << std::endl;
    }
    ProgramWindowSteps::TearDown();
  }

  // [SECTION] The program

  // The program started as ProgramWindowSteps::start does, its standard error into stderr_.
  bool start_road() {
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(file, 2);
    ::close(file);
    bool started = false;
    {
      // ProgramWindowSteps::start passes this process's standard error on; the program keeps the file.
      struct Restore {
        int fd;
        ~Restore() {
          std::fflush(stderr);
          ::dup2(fd, 2);
          ::close(fd);
        }
      } restore{saved};
      started = start();
    }
    return started;
  }

  // The startup screen closed with Escape, so the shortcuts reach the workbench.
  bool close_startup() { return zintutest::press_keys("Escape") && startup_gone(); }

  // The next file dialog answers with `path` ("cancel" cancels).
  void answer(const std::string& line) { std::ofstream(answers_, std::ios::app) << line << "\n"; }
  // How many dialogs the stand-in has answered so far.
  int dialogs_seen() {
    const std::string log = tindraltest::read_file(zenity_log_.string());
    int n = 0;
    for (std::size_t at = 0; (at = log.find("== zenity", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  bool dialog_came(int before) {
    const bool came = wait_until([&] { return dialogs_seen() > before; });
    if (!came) ADD_FAILURE() << "waiting for a file dialog: the zenity stand-in was not called";
    return came;
  }

  // The recent list's first entry once it names `path` and was opened after `after` (seconds since the epoch).
  nlohmann::json recent_entry(const fs::path& path, std::uint64_t after = 0) {
    nlohmann::json entry;
    const bool found = wait_until([&] {
      const auto recent = recent_captures();
      if (recent.empty() || recent[0].value("path", "") != path.string()) return false;
      entry = recent[0];
      return entry.value("opened_at_secs", std::uint64_t{0}) > after;
    });
    if (!found) ADD_FAILURE() << "waiting for " << path << " at the top of the recent captures";
    return entry;
  }

  // Ctrl+O with the stand-in answering `path`: the capture is open once the recent list says so and its first
  // row is drawn. A capture that is open already is opened anew: the press waits for the clock to pass the
  // second it was opened in.
  bool open_with_ctrl_o(const fs::path& path) {
    std::uint64_t after = 0;
    const auto recent = recent_captures();
    if (!recent.empty() && recent[0].value("path", "") == path.string()) {
      after = recent[0].value("opened_at_secs", std::uint64_t{0});
      wait_until([&] { return static_cast<std::uint64_t>(std::time(nullptr)) > after; });
    }
    answer(path.string());
    const int before = dialogs_seen();
    if (!zintutest::press_keys("ctrl+o") || !dialog_came(before)) return false;
    return !recent_entry(path, after).is_null() && first_rows_drawn();
  }

  // [SECTION] Exports through the File menu

  // The File menu's row with the stand-in answering `path`; true once the file exists whole (`complete`).
  bool export_via_menu(int row, const fs::path& path, const std::function<bool()>& complete) {
    fs::remove(path);
    answer(path.string());
    const int before = dialogs_seen();
    if (!choose(tindraltest::Menu::File, row) || !dialog_came(before)) return false;
    const bool done = wait_until([&] { return fs::exists(path) && complete(); });
    if (!done) ADD_FAILURE() << "waiting for " << path << " to be written whole";
    return done;
  }
  // A capture export, whole once capinfos reads `packets` packets from it (any count when negative).
  bool export_capture(const fs::path& path, long packets = -1) {
    return export_via_menu(kFileExportPcap, path, [&] {
      const long n = capinfos_count(path);
      return packets < 0 ? n > 0 : n == packets;
    });
  }
  // The manifest alone (File > Export SHA-256 Manifest…), read with nlohmann-json.
  nlohmann::json export_manifest(const fs::path& path) {
    nlohmann::json manifest;
    export_via_menu(kFileExportManifest, path, [&] {
      manifest = nlohmann::json::parse(tindraltest::read_file(path.string()), nullptr, false);
      return manifest.is_object() && manifest.contains("rules");
    });
    return manifest;
  }
  static std::vector<std::string> rule_labels(const nlohmann::json& manifest) {
    std::vector<std::string> labels;
    if (manifest.is_object() && manifest.contains("rules")) {
      for (const auto& rule : manifest["rules"]) labels.push_back(rule.value("label", ""));
    }
    return labels;
  }

  // [SECTION] What the window shows

  // The window kept as build/e2e/screens/NN-name.png (a road numbers its screenshots from its own first
  // number: road N from 20 N + 1), cropped to the window's size, and checked not blank.
  void screenshot(const std::string& name) {
    frames_pass(3);
    char number[8];
    std::snprintf(number, sizeof number, "%02d-", ++screens_);
    const fs::path png = screens_dir() / (number + name + ".png");
    last_screenshot_ = png;
    ASSERT_TRUE(zintutest::save_window_png(window_, png)) << "no screenshot " << png;
    const auto g = platformtest::window_geometry(window_);
    ASSERT_TRUE(g);
    const std::string size = std::to_string(g->width) + "x" + std::to_string(g->height);
    run_tool({"convert", png.string(), "-crop", size + "+0+0", "+repage", png.string()});
    const std::string deviation = run_tool({"convert", png.string(), "-format", "%[fx:standard_deviation]", "info:"});
    EXPECT_GT(std::strtod(deviation.c_str(), nullptr), kBlankBound) << png << " is blank";
  }

  // The status bar's notice: its pill, left on the bar, is tinted with the tone's colour over the bar's ground.
  // The spot sits 8 px below the bar's centre line, 3 px in: inside the pill and clear of its icon and of the
  // neutral dot. The ground is read at three quarters of the bar's width, on the same line, beyond any pill. The
  // danger tone is red: the pill lies redder than the ground, by more than twice what it gains in green or blue
  // (the warning's amber gains green nearly as much, success green, accent blue). Only while no modal's scrim
  // lies over the bar.
  bool error_notice_shows() {
    std::optional<zintutest::Rgb> pill, ground;
    const bool shown = wait_until([&] {
      const auto l = log();
      const auto g = platformtest::window_geometry(window_);
      if (!l || !g) return false;
      const float y = l->window.y + static_cast<float>(g->height) - 14.5f + 8.0f;
      pill = zintutest::probe_pixel({l->window.x + 17.0f, y});
      ground = zintutest::probe_pixel({l->window.x + 0.75f * static_cast<float>(g->width), y});
      if (!pill || !ground) return false;
      const int red = pill->r - ground->r;
      return red >= 12 && red > 2 * (pill->g - ground->g) && red > 2 * (pill->b - ground->b);
    });
    if (!shown) {
      ADD_FAILURE() << "waiting for the error notice: the status bar's pill shows "
                    << (pill ? zintutest::rgb_hex(*pill) : "nothing") << " over the ground "
                    << (ground ? zintutest::rgb_hex(*ground) : "nothing");
    }
    return shown;
  }

  const Fixtures& fixtures() const { return *fixtures_; }

  fs::path tmp_;
  fs::path out_;
  fs::path stderr_;
  fs::path zenity_log_;
  fs::path zenity_last_;
  fs::path answers_;
  fs::path last_screenshot_;
  int screens_ = 0;

  static inline fs::path font_cache_;
  static inline tindraltest::TempDir* fixtures_dir_ = nullptr;
  static inline Fixtures* fixtures_ = nullptr;
};

}  // namespace e2e
