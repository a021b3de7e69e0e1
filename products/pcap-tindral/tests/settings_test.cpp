// The settings file and the per-user folders: the exact text written (read back by Python's json module),
// the strict reader's refusals with their exact texts, the file cases of loading, the backup of a file that
// could not be loaded, and where app_paths puts both files for each environment (in a child process, so the
// environment of this one never changes).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/app_state.hpp"
#include "app/settings.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace settings_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;
using pcaptest::read_file;
using pcaptest::write_file;

// Run as a child with TINDRAL_APP_PATHS_PROBE set, the test binary prints app_paths() and ends before any
// test runs.
[[maybe_unused]] const bool kAppPathsProbe = [] {
  // This initializer runs before main, so before gtest starts. Only the variable's presence
  // counts, not its value; in a normal run it is absent and the tests go on.
  if (std::getenv("TINDRAL_APP_PATHS_PROBE") == nullptr) return false;
  const AppPaths paths = app_paths();
  // One path per line, settings file first: probe_paths splits the output at the first newline and
  // drops the last one.
  std::printf("%s\n%s\n", paths.settings_file.c_str(), paths.index_dir.c_str());
  // _Exit does not flush stdio buffers, and output to a pipe is buffered, so without this flush
  // the parent could read nothing.
  std::fflush(stdout);
  std::_Exit(0);
}();

// Linux keeps this link pointing at the running binary, so the probe starts the same build
// whatever path or working directory the test was called with.
std::string self_exe() { return fs::read_symlink("/proc/self/exe").string(); }

// Adds only the braces; the members go in unchecked, so a test can pass text that the reader must
// refuse.
std::string settings_json(const std::string& members) { return "{" + members + "}"; }

// Every key with a valid value, as a JSON member list, with `drop` left out and `extra` appended.
std::string members_without(const std::string& drop, const std::string& extra = "") {
  const std::vector<std::pair<std::string, std::string>> all = {
      {"schema_version", "1"},          {"theme", "\"light\""},
      {"language", "\"de\""},           {"left_rail_open", "false"},
      {"right_inspector_open", "true"}, {"auto_repair_checksums", "false"},
      {"verify_after_export", "true"},  {"anonymize_prefix", "\"10.9.0.0/16\""},
      {"recent_captures", "[]"},
  };
  std::string out;
  for (const auto& [key, value] : all) {
    // An empty name matches no key, so members_without("") gives all nine.
    if (key == drop) continue;
    if (!out.empty()) out += ",";
    out += "\"" + key + "\":" + value;
  }
  // The extra text is not compared with the list. Dropping a key and adding it again with a bad
  // value tests that value, while adding a key that was not dropped makes a duplicate.
  if (!extra.empty()) out += "," + extra;
  return out;
}

// Each field depends on i, so swapped or mixed-up entries compare unequal: recent(3) is c3.pcap in
// /data with 3 packets, opened at 1700000003.
RecentCapture recent(int i) {
  return RecentCapture{fmt::format("c{}.pcap", i), fmt::format("/data/c{}.pcap", i), static_cast<std::uint64_t>(i),
                       1700000000u + static_cast<std::uint64_t>(i)};
}

TEST(SettingsFile, DefaultsWithTheLeftRailClosedAreWrittenAsNineKeysInOrder) {
  pcaptest::TempDir dir;
  App app;
  // Neither parent folder has been created here, so the save has to make both before it can write.
  app.paths.settings_file = dir.path() / "korvel-software" / "pcap-tindral" / "settings.json";
  // Flips one value away from its default, so the expected text below proves that the App's
  // settings are written and not a fixed set of defaults.
  app.settings.left_rail_open = !app.settings.left_rail_open;
  save_settings(app);
  // A failed save shows up as a notice, so this stops the test before it reads a file that may not
  // exist.
  ASSERT_FALSE(app.notice.has_value());

  const std::string written = read_file(app.paths.settings_file.string());
  // Compared byte by byte: two spaces of indent, null for a language that is not set, and no
  // newline after the closing brace.
  EXPECT_EQ(written,
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"theme\": \"dark\",\n"
            "  \"language\": null,\n"
            "  \"left_rail_open\": false,\n"
            "  \"right_inspector_open\": true,\n"
            "  \"auto_repair_checksums\": true,\n"
            "  \"verify_after_export\": true,\n"
            "  \"anonymize_prefix\": \"10.77.0.0/16\",\n"
            "  \"recent_captures\": []\n"
            "}");
  // Python reads the same keys in the same order and writes the same bytes back.
  const auto python = pcaptest::run_process(
      {"python3", "-c",
       "import json,sys; t=open(sys.argv[1],encoding='utf-8').read(); "
       "d=json.loads(t, object_pairs_hook=lambda p: dict(p)); "
       "sys.stdout.write(json.dumps(d, indent=2, ensure_ascii=False))",
       app.paths.settings_file.string()});
  // The test needs python3 on the path; anything Python complains about is shown with the failure.
  ASSERT_EQ(python.status, 0) << python.err;
  EXPECT_EQ(python.out, written);
}

TEST(SettingsFile, RoundTripsEveryValueAndKeepsTwelveRecentCaptures) {
  AppSettings settings;
  // The largest value that fits in 32 bits; the next one, 4294967296, is among the refusals below.
  settings.schema_version = 4294967295u;
  settings.theme = ThemeSetting::System;
  settings.language = "zh-Hant";
  settings.verify_after_export = false;
  // The blanks at both ends must come back too, so neither writing nor reading may trim the
  // prefix.
  settings.anonymize_prefix = " 10.1.0.0/16 ";
  for (int i = 0; i < 12; ++i) settings.recent_captures.push_back(recent(i));
  // Quotes have to be escaped in JSON and the ï takes two bytes in UTF-8, so this path covers both
  // on the way out and back.
  settings.recent_captures[3].path = "/data/naïve \"quoted\".pcap";
  auto read = parse_settings_file(serialize_settings(settings));
  ASSERT_TRUE(read.has_value()) << settings_error_text(read.error());
  EXPECT_EQ(*read, settings);
}

TEST(SettingsFile, UnknownKeysAndAMissingLanguageAreAccepted) {
  // One input covers both rules: the language key is left out, and an unknown key carries a nested
  // object with an array that the reader has to skip whole.
  auto read = parse_settings_file(settings_json(members_without("language", "\"future\":{\"x\":[1,2]}")));
  ASSERT_TRUE(read.has_value()) << settings_error_text(read.error());
  EXPECT_FALSE(read->language.has_value());
  EXPECT_EQ(read->theme, ThemeSetting::Light);
  EXPECT_EQ(read->anonymize_prefix, "10.9.0.0/16");
  // Unknown keys are dropped when read, so writing the settings again does not bring them back.
  EXPECT_EQ(serialize_settings(*read).find("future"), std::string::npos);
}

TEST(SettingsFile, RefusalsNameWhatIsWrong) {
  // A valid entry to put first in the array, so the missing field reported below can only come
  // from the second entry.
  const std::string recent_ok = R"({"name":"a","path":"/a","packets":1,"opened_at_secs":2})";
  struct Case {
    std::string text;
    std::string error;
  };
  // The first two cases are broken JSON and broken UTF-8. The others are well-formed JSON with a
  // missing, repeated, mistyped or out-of-range member, or with the wrong kind of value at the
  // top.
  const std::vector<Case> cases = {
      {"{\"schema_version\": 1,\n  \"theme\": }",
       "Settings file contains invalid JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or "
       "a literal at line 2 column 12"},
      {"\xff{}", "Failed to read settings file: stream did not contain valid UTF-8"},
      {settings_json(members_without("schema_version")),
       "Settings file contains invalid JSON: missing field `schema_version` at line 1 column "},
      {settings_json(members_without("theme")), "missing field `theme`"},
      {settings_json(members_without("left_rail_open")), "missing field `left_rail_open`"},
      {settings_json(members_without("right_inspector_open")), "missing field `right_inspector_open`"},
      {settings_json(members_without("auto_repair_checksums")), "missing field `auto_repair_checksums`"},
      {settings_json(members_without("verify_after_export")), "missing field `verify_after_export`"},
      {settings_json(members_without("anonymize_prefix")), "missing field `anonymize_prefix`"},
      {settings_json(members_without("recent_captures")), "missing field `recent_captures`"},
      {"{}", "missing field `schema_version`"},
      {settings_json(members_without("", "\"theme\":\"dark\"")), "duplicate field `theme`"},
      {settings_json(members_without("theme", "\"theme\":\"Dark\"")),
       "unknown variant `Dark`, expected one of `dark`, `light`, `system`"},
      {settings_json(members_without("left_rail_open", "\"left_rail_open\":1")),
       "invalid type: integer `1`, expected a boolean"},
      {settings_json(members_without("schema_version", "\"schema_version\":4294967296")),
       "invalid value: integer `4294967296`, expected u32"},
      {settings_json(members_without(
           "recent_captures", R"("recent_captures":[{"name":"a","path":"/a","packets":-1,"opened_at_secs":2}])")),
       "invalid value: integer `-1`, expected u64"},
      {settings_json(members_without(
           "recent_captures", R"("recent_captures":[{"name":"a","path":"/a","packets":1.5,"opened_at_secs":2}])")),
       "invalid type: floating point `1.5`, expected u64"},
      {settings_json(members_without("recent_captures",
                                     "\"recent_captures\":[" + recent_ok + R"(,{"name":"b","path":"/b","packets":1}])")),
       "missing field `opened_at_secs`"},
      {"[1, \"dark\"]", "invalid type: sequence, expected struct AppSettings"},
  };
  for (const Case& c : cases) {
    auto read = parse_settings_file(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    // A substring search, so a case may leave out the common prefix and the position. The
    // schema_version case stops after "column " for that reason, and the number itself is not
    // checked.
    EXPECT_NE(settings_error_text(read.error()).find(c.error), std::string::npos)
        << c.text << "\n  gave: " << settings_error_text(read.error());
  }
}

TEST(SettingsFile, LoadingTellsAMissingFileFromOneThatCannotBeRead) {
  pcaptest::TempDir dir;
  // The result has two layers: an error when the file cannot be read, and a success without
  // settings when there is no file, as on a first start.
  auto missing = load_settings(dir.path() / "settings.json");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());

  fs::create_directory(dir.path() / "folder.json");
  auto folder = load_settings(dir.path() / "folder.json");
  ASSERT_FALSE(folder.has_value());
  // Error 21 is EISDIR on Linux, so this text is tied to that platform.
  EXPECT_EQ(settings_error_text(folder.error()), "Failed to read settings file: Is a directory (os error 21)");

  // A FIFO without a writer never blocks the start.
  const std::string fifo = dir.file("fifo.json");
  // A plain blocking open of a FIFO for reading waits until a writer appears, and none ever does
  // here, so a loader that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto pipe = load_settings(fifo);
  ASSERT_FALSE(pipe.has_value());
  EXPECT_EQ(pipe.error().kind, SettingsError::Kind::Read);

  write_file(dir.file("ok.json"), settings_json(members_without("")));
  auto ok = load_settings(dir.path() / "ok.json");
  ASSERT_TRUE(ok.has_value() && ok->has_value());
  // The default language is unset, so "de" can only have come from the file.
  EXPECT_EQ((*ok)->language, "de");
}

TEST(SettingsFile, AFailedWriteKeepsThePreviousFileAndShowsTheWarning) {
  pcaptest::TempDir dir;
  write_file(dir.file("blocker"), "a file where a folder should be");
  App app;
  // The parent of the settings file is a regular file, so no folder can be made there. Unlike
  // removed write permission, this also fails for root.
  app.paths.settings_file = dir.path() / "blocker" / "settings.json";
  save_settings(app);
  ASSERT_TRUE(app.notice.has_value());
  EXPECT_EQ(app.notice->kind, NoticeKind::Warning);
  EXPECT_EQ(app.notice->title, "Could not save settings");
  // Only the prefix is compared, as the rest depends on which step failed and on the system's
  // wording.
  EXPECT_TRUE(app.notice->detail.starts_with("Failed to write settings file: ")) << app.notice->detail;
}

TEST(SettingsFile, TheFirstWriteAfterAFailedLoadKeepsTheOldFileAsBackup) {
  pcaptest::TempDir dir;
  App app;
  app.paths.settings_file = dir.path() / "settings.json";
  const std::string broken = "{ not json";
  write_file(app.paths.settings_file.string(), broken);
  write_file(dir.file("settings.json.bak"), "an older backup");
  // Set by hand in place of a real failed load, as this test never calls load_settings.
  app.settings_backup_pending = true;

  save_settings(app);
  EXPECT_FALSE(app.notice.has_value());
  // The older backup is replaced: the .bak file holds the text that was in place just before this
  // write.
  EXPECT_EQ(read_file(dir.file("settings.json.bak")), broken);
  EXPECT_EQ(read_file(app.paths.settings_file.string()), serialize_settings(AppSettings{}));

  // Only the first write keeps a backup.
  app.settings.left_rail_open = false;
  // By now settings.json holds valid defaults. If the pending flag were still set, this save would
  // copy them over the broken text, and the user's original content would be lost.
  save_settings(app);
  EXPECT_EQ(read_file(dir.file("settings.json.bak")), broken);
}

TEST(SettingsFile, WhenTheBackupCannotBeMadeNothingIsWritten) {
  pcaptest::TempDir dir;
  App app;
  app.paths.settings_file = dir.path() / "settings.json";
  write_file(app.paths.settings_file.string(), "{ not json");
  fs::create_directory(dir.path() / "settings.json.bak");
  write_file(dir.file("settings.json.bak/keep"), "x");  // a folder that is not empty cannot be replaced
  app.settings_backup_pending = true;

  save_settings(app);
  ASSERT_TRUE(app.notice.has_value());
  EXPECT_EQ(app.notice->title, "Could not save settings");
  EXPECT_TRUE(app.notice->detail.starts_with(
      "Failed to write settings file: could not keep the existing file as settings.json.bak: "))
      << app.notice->detail;
  // The backup comes first, and when it fails the save ends there, so the only copy of the old
  // content stays in place.
  EXPECT_EQ(read_file(app.paths.settings_file.string()), "{ not json");
  // The flag stays set, so the next save tries the backup again instead of overwriting the file.
  EXPECT_TRUE(app.settings_backup_pending);

  // The pump's write after a snapshot takes the same road, and stays silent.
  app.notice.reset();
  EXPECT_FALSE(persist_settings(app).has_value());
  EXPECT_EQ(read_file(app.paths.settings_file.string()), "{ not json");
}

// [SECTION] Per-user paths

struct PathsCase {
  std::vector<std::string> env;  // VAR=value for the child, nothing else set
  std::string settings_file;
  std::string index_dir;
};

// Returns the settings file and the index folder as a child process sees them. The prefix goes
// before env and can switch the user. A child that prints no newline gives two empty strings,
// which then fail the caller's comparisons.
std::pair<std::string, std::string> probe_paths(const std::vector<std::string>& prefix,
                                                const std::vector<std::string>& env,
                                                const std::string& exe = self_exe()) {
  std::vector<std::string> argv = prefix;
  // The child starts in "/", which every user may enter (this test's own folder may be closed to another).
  argv.insert(argv.end(), {"env", "-i", "--chdir=/", "TINDRAL_APP_PATHS_PROBE=1", "ASAN_OPTIONS=detect_leaks=0"});
  // The assignments must stand after env's own options and before the program, since env takes the
  // first word without an equals sign as the command to run.
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(exe);
  const auto out = pcaptest::run_process(argv);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not compile
  // in a function that returns a pair.
  EXPECT_EQ(out.status, 0) << out.err;
  const auto split = out.out.find('\n');
  if (split == std::string::npos) return {};
  // The 2 takes off both newlines. For "a\nbc\n", size 5 and split 1, the second part starts at 2
  // and is 5 - 1 - 2 = 2 long, which is "bc".
  return {out.out.substr(0, split), out.out.substr(split + 1, out.out.size() - split - 2)};
}

// This test binary where another user can run it: the checkout may lie in a folder that only its owner can
// enter (a clone in root's home, or in a folder made by mktemp -d), so the binary is linked, or else copied,
// into a temporary folder opened to everyone. Empty when that cannot be done.
struct RunnableCopy {
  pcaptest::TempDir dir;
  std::string path;
};
// The folder and the path travel together in one object, so the caller has to hold the result for
// as long as it runs the copy.
std::unique_ptr<RunnableCopy> runnable_copy() {
  auto copy = std::make_unique<RunnableCopy>();
  if (::chmod(copy->dir.path().c_str(), 0755) != 0) return nullptr;
  const fs::path target = copy->dir.path() / "probe";
  std::error_code ec;
  fs::create_hard_link(self_exe(), target, ec);
  // A hard link cannot cross file systems, so a temporary folder on another mount ends up here.
  // The copy sets ec again, so the check below judges the last attempt only. copy_file also
  // carries over the permissions, which keeps the copy executable.
  if (ec) fs::copy_file(self_exe(), target, ec);
  if (ec) return nullptr;
  copy->path = target.string();
  return copy;
}

TEST(AppPaths, FollowTheXdgFoldersAndTheHomeFolder) {
  // The cases in turn: only HOME, a relative XDG folder, and an empty one. A relative or empty
  // value counts as not set and falls back to the folder under HOME, separately for settings and
  // indexes.
  const std::vector<PathsCase> cases = {
      {{"HOME=/h"}, "/h/.config/korvel-software/pcap-tindral/settings.json",
       "/h/.cache/korvel-software/pcap-tindral/indexes"},
      {{"HOME=/h", "XDG_CONFIG_HOME=relative/config", "XDG_CACHE_HOME=/c"},
       "/h/.config/korvel-software/pcap-tindral/settings.json", "/c/korvel-software/pcap-tindral/indexes"},
      {{"HOME=/h", "XDG_CONFIG_HOME=/x", "XDG_CACHE_HOME="}, "/x/korvel-software/pcap-tindral/settings.json",
       "/h/.cache/korvel-software/pcap-tindral/indexes"},
  };
  for (const PathsCase& c : cases) {
    const auto [settings, index] = probe_paths({}, c.env);
    EXPECT_EQ(settings, c.settings_file) << fmt::format("{}", fmt::join(c.env, " "));
    EXPECT_EQ(index, c.index_dir) << fmt::format("{}", fmt::join(c.env, " "));
  }
}

TEST(AppPaths, WithoutAHomeFolderSettingsStayHereAndIndexesGoToTheTemporaryFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "running under a user id without a user-database entry needs root (setpriv)";
  // 54321 has no entry in the user database; HOME is empty, so neither gives a home folder.
  const std::vector<std::string> setpriv = {"setpriv", "--reuid=54321", "--regid=54321", "--clear-groups"};
  // Held until the end of the test, since both probes below run this file.
  const auto copy = runnable_copy();
  if (!copy) GTEST_SKIP() << "no copy of the test binary could be made for another user";
  std::vector<std::string> check = setpriv;
  // Asks as the other user, because root's own view says nothing about folders closed to user
  // 54321. A closed parent folder then skips the test instead of failing it.
  check.insert(check.end(), {"test", "-x", copy->path});
  if (pcaptest::run_process(check).status != 0) {
    GTEST_SKIP() << "user 54321 cannot enter the temporary folder " << copy->dir.path() << " (TMPDIR)";
  }
  const auto [settings, index] = probe_paths(setpriv, {"HOME=", "TMPDIR=/scratch"}, copy->path);
  // The path stays relative, so it depends on the working directory of the process that uses it.
  EXPECT_EQ(settings, "./korvel-software/pcap-tindral/settings.json");
  EXPECT_EQ(index, "/scratch/korvel-software/pcap-tindral/indexes");
  // Here HOME is missing altogether instead of empty, and TMPDIR is missing too, so the indexes
  // fall back to /tmp.
  const auto [settings2, index2] = probe_paths(setpriv, {}, copy->path);
  EXPECT_EQ(settings2, "./korvel-software/pcap-tindral/settings.json");
  EXPECT_EQ(index2, "/tmp/korvel-software/pcap-tindral/indexes");
}

}  // namespace

}  // namespace settings_test
