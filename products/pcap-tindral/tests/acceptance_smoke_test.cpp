// The acceptance run's parts in process: the report's exact text, the verification gate and its message, and
// the scratch owner that removes the run's temporary folder on every way out. The run itself is checked end to
// end through the binary (acceptance_smoke_cli_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "backend/acceptance_smoke.hpp"
#include "backend/session_ops.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace acceptance_smoke_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;

// Sets TMPDIR for one test and puts the previous value back.
class ScopedTmpdir {
 public:
  // An empty optional removes the variable, while an empty string sets it to empty; the two are
  // different cases for the code under test.
  explicit ScopedTmpdir(const std::optional<std::string>& value) {
    // Copied into a string at once, because the pointer from getenv may no longer hold the old
    // value after setenv.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value) {
      ::setenv("TMPDIR", value->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // A variable that was unset before is unset again, not left as an empty string.
  ~ScopedTmpdir() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // A copy would put the old value back a second time, perhaps in the middle of another test.
  ScopedTmpdir(const ScopedTmpdir&) = delete;
  ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

 private:
  std::optional<std::string> old_;
};

// The folder test comes first because fs::is_empty throws for a path that does not exist; a
// missing folder gives false here.
bool is_empty_folder(const fs::path& path) { return fs::is_directory(path) && fs::is_empty(path); }

TEST(SmokeReport, WritesTheElevenKeysInOrderPrettyWithoutAFinalLineBreak) {
  SmokeReport report;
  report.product = "pcap-tindral";
  report.version = "0.1.12";
  report.packets_indexed = 37;
  // The largest 64-bit unsigned value: it must come out digit for digit, which a detour through a
  // signed integer or a double would spoil.
  report.leaks_before = 18446744073709551615ull;
  report.leaks_after = 0;
  report.packets_written = 37;
  report.checksum_repairs = 12;
  report.verified_clean = true;
  report.output_sha256 = std::string(64, 'a');
  report.ai_brief_tokens = 1;
  auto text = write_smoke_report(report);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "{\n"
            "  \"schema\": \"pcap-tindral.acceptance-smoke.v1\",\n"
            "  \"product\": \"pcap-tindral\",\n"
            "  \"version\": \"0.1.12\",\n"
            "  \"packetsIndexed\": 37,\n"
            "  \"leaksBefore\": 18446744073709551615,\n"
            "  \"leaksAfter\": 0,\n"
            "  \"packetsWritten\": 37,\n"
            "  \"checksumRepairs\": 12,\n"
            "  \"verifiedClean\": true,\n"
            "  \"outputSha256\": \"" +
                std::string(64, 'a') +
                "\",\n"
                "  \"aiBriefTokens\": 1\n"
                "}");

  // A text that needs escapes still reads back as JSON.
  report.verified_clean = false;
  // A quote, a backslash, a control character without a short escape and a line feed, which has
  // one.
  report.output_sha256 = "q\"\\\x01\n";
  auto odd = write_smoke_report(report);
  ASSERT_TRUE(odd);
  EXPECT_NE(odd->find("\"verifiedClean\": false,"), std::string::npos);
  EXPECT_NE(odd->find(R"("outputSha256": "q\"\\\u0001\n",)"), std::string::npos);
  // Python's own parser must give back the same characters, so the check does not rest on the
  // escaped text alone. The doubled backslashes are for C++; Python sees its own escapes for the
  // backslash, the control character and the line feed.
  const std::string parsed = pcaptest::run_checker(
      {"python3", "-c", "import json,sys; print(json.loads(sys.argv[1])['outputSha256'] == 'q\"\\\\\\x01\\n')", *odd});
  EXPECT_EQ(parsed, "True\n");
}

TEST(SmokeReport, VerificationGateAndItsMessage) {
  EXPECT_EQ(verification_failure_text({}), "post-export verification failed: []");
  // Messages are quoted and escaped one by one and joined with a comma and a space, so a quote
  // inside a message cannot be taken for its end.
  EXPECT_EQ(verification_failure_text({"a", "b \"c\"\t\\", std::string("\x01", 1)}),
            R"(post-export verification failed: ["a", "b \"c\"\t\\", "\u0001"])");

  // Setting parse_ok is enough to pass; the other fields pass at their defaults. Each case below
  // then spoils one thing.
  pcap::VerificationReport clean;
  clean.parse_ok = true;
  EXPECT_TRUE(verification_is_clean(clean));
  struct Case {
    const char* name;
    void (*spoil)(pcap::VerificationReport&);
  };
  const Case cases[] = {
      {"read-back did not parse", [](pcap::VerificationReport& r) { r.parse_ok = false; }},
      {"a message", [](pcap::VerificationReport& r) { r.errors.push_back("x"); }},
      {"bad IPv4 header checksum", [](pcap::VerificationReport& r) { r.ipv4_checksums_bad = 1; }},
      {"bad transport checksum", [](pcap::VerificationReport& r) { r.transport_checksums_bad = 1; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one fault alone has to fail the gate and no earlier one
    // can hide a miss.
    pcap::VerificationReport spoiled = clean;
    c.spoil(spoiled);
    EXPECT_FALSE(verification_is_clean(spoiled)) << c.name;
  }
}

TEST(SmokeScratch, TheFolderIsMadeInTmpdirElseTmp) {
  pcaptest::TempDir dir;
  {
    // Declared before the scratch owner in this block, so the scratch is destroyed first and
    // TMPDIR is put back after it. The check behind the block then sees the folder as the owner
    // left it.
    ScopedTmpdir tmpdir(dir.path().string());
    EXPECT_EQ(system_temp_folder(), dir.path());
    auto scratch = SmokeScratch::create();
    ASSERT_TRUE(scratch) << scratch.error().text();
    EXPECT_EQ(scratch->folder().parent_path(), dir.path());
    const std::string name = scratch->folder().filename().string();
    EXPECT_EQ(name.rfind(".tmp", 0), 0u) << name;
    // Four characters of prefix and six more, the form that the sweep test below relies on.
    EXPECT_EQ(name.size(), 10u) << name;
    struct stat st {};
    ASSERT_EQ(::stat(scratch->folder().c_str(), &st), 0);
    // Only the owner may enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The index directory is the scratch folder itself, so index files made there go when the
    // folder is removed.
    EXPECT_EQ(scratch->state().index_dir, scratch->folder());
    EXPECT_FALSE(scratch->state().session);
  }
  EXPECT_TRUE(is_empty_folder(dir.path()));
  // TMPDIR unset and TMPDIR set to an empty text must both fall back to /tmp.
  for (const std::optional<std::string>& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedTmpdir tmpdir(unset);
    EXPECT_EQ(system_temp_folder(), fs::path("/tmp"));
  }
}

TEST(SmokeScratch, AMissingTmpdirFailsWithTheSystemText) {
  pcaptest::TempDir dir;
  // Names a folder that is never created.
  ScopedTmpdir tmpdir(dir.file("gone"));
  auto scratch = SmokeScratch::create();
  ASSERT_FALSE(scratch);
  EXPECT_EQ(scratch.error().text(), "No such file or directory (os error 2)");

  // The run reports the same text, after checking the output folder first.
  auto run = run_acceptance_smoke(dir.path().string());
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().text(), "No such file or directory (os error 2)");
  EXPECT_TRUE(is_empty_folder(dir.path()));
}

TEST(SmokeScratch, DroppingRemovesTheSessionAndTheFolderEvenWhenAnExceptionEscapes) {
  pcaptest::TempDir dir;
  ScopedTmpdir tmpdir(dir.path().string());
  fs::path folder;
  fs::path index_path;
  try {
    // Owned inside the try block, so unwinding destroys it, with its open session, before the
    // handler is entered.
    auto scratch = SmokeScratch::create();
    ASSERT_TRUE(scratch) << scratch.error().text();
    folder = scratch->folder();
    auto opened = handle_open_sample_incident(scratch->state(), AiBriefOptions{});
    ASSERT_TRUE(opened) << opened.error().text();
    index_path = scratch->state().session->capture.index_path;
    ASSERT_TRUE(fs::exists(index_path));
    ASSERT_TRUE(fs::exists(folder / "checkout-incident.pcap"));
    // A file the owner was never told about: removal has to take the folder's whole content, not a
    // list of known files.
    pcaptest::write_file((folder / "verify-left-behind.pcap").string(), "x");
    throw std::runtime_error("a step threw");
  } catch (const std::runtime_error&) {
  }
  // Guards the next check, which would pass for an empty path if the folder had never been
  // recorded.
  EXPECT_FALSE(folder.empty());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(is_empty_folder(dir.path()));
}

TEST(SmokeScratch, AMovedOwnerRemovesTheFolderOnce) {
  pcaptest::TempDir dir;
  ScopedTmpdir tmpdir(dir.path().string());
  auto scratch = SmokeScratch::create();
  ASSERT_TRUE(scratch);
  const fs::path folder = scratch->folder();
  {
    SmokeScratch moved(std::move(*scratch));
    EXPECT_EQ(moved.folder(), folder);
    // The moved-from owner holds no path, so its own destructor at the end of the test has nothing
    // left to remove.
    EXPECT_TRUE(scratch->folder().empty());
    EXPECT_TRUE(fs::exists(folder));
  }
  EXPECT_FALSE(fs::exists(folder));
}

TEST(AcceptanceSmoke, AnOutputFolderThatIsNotAFolderFailsBeforeAnythingIsMade) {
  pcaptest::TempDir dir;
  ScopedTmpdir tmpdir(dir.file("tmp"));
  fs::create_directory(dir.file("tmp"));
  pcaptest::write_file(dir.file("plain"), "x");
  // A name of 300 characters is over the usual Linux limit of 255 bytes, so the system itself
  // refuses it.
  const std::string too_long = dir.file(std::string(300, 'n'));
  // The cases tell a missing path, a plain file, a path leading through a plain file and a refused
  // name apart. Only the last two carry the system's error text and number.
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {dir.file("missing"), "Output directory does not exist: " + dir.file("missing")},
      {std::string(), "Output directory does not exist: "},
      {dir.file("plain"), "Output directory is not a directory: " + dir.file("plain")},
      {dir.file("plain/below"), "Not a directory (os error 20): " + dir.file("plain/below")},
      {too_long, "File name too long (os error 36): " + too_long},
  };
  for (const auto& c : cases) {
    auto run = run_acceptance_smoke(c.path);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().text(), c.error);
  }
  // No case got as far as leaving a scratch folder behind.
  EXPECT_TRUE(is_empty_folder(dir.file("tmp")));
}

// What earlier runs left in TMPDIR: a folder whose lock nobody holds goes; one a living run holds, one without
// the lock file, a link and a name of another form stay.
TEST(SmokeScratch, TheSweepRemovesOnlyFoldersWhoseLockNobodyHolds) {
  pcaptest::TempDir dir;
  ScopedTmpdir tmpdir(dir.path().string());
  // Makes a leftover folder by hand. Its lock file, when asked for, exists but is locked by
  // nobody, as after a killed run.
  const auto folder = [&](const std::string& name, bool lock) {
    fs::create_directory(dir.path() / name);
    pcaptest::write_file((dir.path() / name / "checkout-incident.pcap").string(), "left behind");
    if (lock) pcaptest::write_file((dir.path() / name / kSmokeScratchLockName).string(), "");
    return dir.path() / name;
  };
  const fs::path stale = folder(".tmpAbC123", true);
  // A nested folder makes the sweep remove recursively.
  fs::create_directory(stale / "deeper");
  const fs::path unlocked = folder(".tmpNoLock", false);
  // Has a free lock file like the stale folder, so only its name, which is not .tmp and six
  // characters, can save it.
  const fs::path other_name = folder(".tmp-other-form", true);
  // The name has the right form and the target is the stale folder, so the sweep must notice the
  // link itself.
  fs::create_directory_symlink(stale, dir.path() / ".tmpLinked");
  auto living = SmokeScratch::create();
  ASSERT_TRUE(living) << living.error().text();
  pcaptest::write_file((living->folder() / "checkout-incident.pcap").string(), "in use");

  sweep_stale_smoke_scratch(dir.path());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(unlocked / "checkout-incident.pcap"));
  EXPECT_TRUE(fs::exists(other_name / kSmokeScratchLockName));
  // Asks about the link, not its target: fs::exists would follow it to the folder just removed and
  // give false.
  EXPECT_TRUE(fs::is_symlink(dir.path() / ".tmpLinked"));
  EXPECT_TRUE(fs::exists(living->folder() / "checkout-incident.pcap"));
  EXPECT_TRUE(fs::exists(living->folder() / kSmokeScratchLockName));

  // A run sweeps before it starts, and its own folder goes when it ends.
  const fs::path living_folder = living->folder();
  // Made after the first sweep, so only a sweep by a run itself can remove it.
  const fs::path second = folder(".tmpSecond", true);
  { SmokeScratch dropped(std::move(*living)); }
  // Moving the owner into a local that ends at once drops the folder. Its path was copied
  // beforehand because the moved-from owner no longer has it.
  EXPECT_FALSE(fs::exists(living_folder));
  auto run = run_acceptance_smoke(dir.file("no-such-output"));
  ASSERT_FALSE(run);  // the output folder is checked first: nothing is swept for a run that cannot start
  EXPECT_TRUE(fs::exists(second));
  fs::create_directory(dir.file("out"));
  ASSERT_TRUE(run_acceptance_smoke(dir.file("out")));
  EXPECT_FALSE(fs::exists(second));
}

TEST(AcceptanceSmoke, ARaisedInterruptStopsTheRunAndLeavesNoScratchFolder) {
  pcaptest::TempDir dir;
  ScopedTmpdir tmpdir(dir.file("tmp"));
  fs::create_directory(dir.file("tmp"));
  fs::create_directory(dir.file("out"));
  // Raised before the run starts, so the run has to stop without finishing, and no output file may
  // appear.
  const std::atomic<bool> raised{true};
  auto run = run_acceptance_smoke(dir.file("out"), nullptr, &raised);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().text(), "interrupted");
  EXPECT_TRUE(is_empty_folder(dir.file("tmp")));
  EXPECT_TRUE(is_empty_folder(dir.file("out")));
}

}  // namespace

}  // namespace acceptance_smoke_test
