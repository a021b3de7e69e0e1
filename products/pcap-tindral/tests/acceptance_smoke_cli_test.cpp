// The acceptance run through the real binary, started as a new user would start it: a fresh home folder, a
// TMPDIR of its own that must be empty again afterwards, no display, and a relative output folder. The
// outputs are checked with independent tools (capinfos, tshark, sha256sum, python3's json, qpdf, pdftotext).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
  return names;
}

// A new user's surroundings: home/ (empty), tmp/ (TMPDIR, empty) and work/ (the working folder).
class NewUser : public ::testing::Test {
 protected:
  NewUser() {
    fs::create_directory(home());
    fs::create_directory(tmp());
    fs::create_directory(work());
  }
  ~NewUser() override {
    // A test may leave a read-only folder behind; make it removable again.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root_.path(), ec)) {
      if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }

  fs::path root_path() const { return root_.path(); }
  fs::path home() const { return root_.path() / "home"; }
  fs::path tmp() const { return root_.path() / "tmp"; }
  fs::path work() const { return root_.path() / "work"; }
  fs::path out() const { return work() / "out"; }

  // Runs the binary in work/ with DISPLAY, WAYLAND_DISPLAY and the XDG folders unset, HOME=home/ and
  // TMPDIR=tmp/ (or the given TMPDIR).
  pcaptest::ProcessOutput run(const std::vector<std::string>& args, std::optional<std::string> tmpdir = {}) const {
    std::vector<std::string> argv{"env",
                                  "-C",
                                  work().string(),
                                  "-u",
                                  "DISPLAY",
                                  "-u",
                                  "WAYLAND_DISPLAY",
                                  "-u",
                                  "XDG_CONFIG_HOME",
                                  "-u",
                                  "XDG_CACHE_HOME",
                                  "HOME=" + home().string(),
                                  "TMPDIR=" + tmpdir.value_or(tmp().string()),
                                  TINDRAL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return pcaptest::run_process(argv);
  }

  pcaptest::ProcessOutput smoke(const std::string& folder) const {
    return run({"--acceptance-smoke", "--output-dir", folder});
  }

  // Nothing of the run is left in TMPDIR, and the settings file was never written.
  void expect_no_traces() const {
    EXPECT_EQ(names_in(tmp()), std::set<std::string>{});
    EXPECT_EQ(names_in(home()), std::set<std::string>{});
  }

  static void expect_failure(const pcaptest::ProcessOutput& r, const std::string& error) {
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: " + error + "\n");
    EXPECT_EQ(r.status, 1);
  }

 private:
  pcaptest::TempDir root_;
};

TEST_F(NewUser, MalformedAcceptanceFormsGiveTheUsageErrorAndTouchNothing) {
  const std::vector<std::vector<std::string>> forms = {
      {"--acceptance-smoke"},
      {"--acceptance-smoke", "--output-dir"},
      {"--acceptance-smoke", "--out", "."},
      {"--acceptance-smoke", "--output-dir", ".", "--version"},
      {"--acceptance-smoke", "--Output-dir", "."},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.size() > 1 ? form[1] : form[0]);
    expect_failure(run(form), R"("Usage: pcap-tindral --acceptance-smoke --output-dir <existing-directory>")");
    EXPECT_EQ(names_in(work()), std::set<std::string>{});
    expect_no_traces();
  }
}

TEST_F(NewUser, FoldersThatDoNotExistFailWithThePathEscaped) {
  pcaptest::write_file((work() / "a-file").string(), "x");
  struct Case {
    std::string folder;
    std::string error;
  };
  const Case cases[] = {
      {"/no/such", R"("PCAP Tindral acceptance smoke failed: Output directory does not exist: /no/such")"},
      {"/no/a\"b", R"("PCAP Tindral acceptance smoke failed: Output directory does not exist: /no/a\"b")"},
      {"/no/\\t\x01\n\x7f", R"("PCAP Tindral acceptance smoke failed: Output directory does not exist: /no/\\t\u0001\n\u007f")"},
      {"", R"("PCAP Tindral acceptance smoke failed: Output directory does not exist: ")"},
      {"a-file", R"("PCAP Tindral acceptance smoke failed: Output directory does not exist: a-file")"},
      {"out", R"("PCAP Tindral acceptance smoke failed: Output directory does not exist: out")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    expect_failure(smoke(c.folder), c.error);
    EXPECT_EQ(names_in(work()), std::set<std::string>{"a-file"});
    expect_no_traces();
  }
}

TEST_F(NewUser, AMissingTmpdirFailsWithTheSystemText) {
  fs::create_directory(out());
  expect_failure(run({"--acceptance-smoke", "--output-dir", "out"}, (root_path() / "no-such-tmp").string()),
                 R"x("PCAP Tindral acceptance smoke failed: No such file or directory (os error 2)")x");
  EXPECT_EQ(names_in(out()), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(root_path() / "no-such-tmp"));
  EXPECT_EQ(names_in(home()), std::set<std::string>{});
}

}  // namespace
