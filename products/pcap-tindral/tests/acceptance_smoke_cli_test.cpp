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

const std::set<std::string> kFiveFiles = {"ai-brief.md", "manifest.json", "report.json", "review.pdf",
                                          "sanitized.pcap"};

// Reads report.json and manifest.json with python3's json (duplicate keys refused, key order kept) and checks
// them against each other, against ai-brief.md and against the capture's digest. Prints "ok".
constexpr const char* kCheckDocuments = R"py(
import json, re, sys
folder, sha = sys.argv[1], sys.argv[2]

def load(name):
    raw = open(folder + '/' + name, 'rb').read()
    assert not raw.endswith(b'\n'), name + ' ends with a line feed'
    def pairs(items):
        keys = [k for k, _ in items]
        assert len(keys) == len(set(keys)), name + ' repeats a key'
        return dict(items)
    return raw, json.loads(raw, object_pairs_hook=pairs)

_, report = load('report.json')
assert list(report) == ['schema', 'product', 'version', 'packetsIndexed', 'leaksBefore', 'leaksAfter',
                        'packetsWritten', 'checksumRepairs', 'verifiedClean', 'outputSha256',
                        'aiBriefTokens'], list(report)
assert report['schema'] == 'pcap-tindral.acceptance-smoke.v1'
assert report['product'] == 'pcap-tindral'
assert report['version'] == '0.1.12'
assert report['packetsIndexed'] == 37 and report['packetsWritten'] == 37, report
assert report['verifiedClean'] is True
for key in ('leaksBefore', 'leaksAfter', 'checksumRepairs', 'aiBriefTokens'):
    assert type(report[key]) is int and report[key] >= 0, key
assert report['leaksBefore'] > report['leaksAfter'], report
assert report['outputSha256'] == sha, (report['outputSha256'], sha)
brief = open(folder + '/ai-brief.md', 'rb').read()
assert report['aiBriefTokens'] == max(1, len(brief) // 4), (report['aiBriefTokens'], len(brief))

_, manifest = load('manifest.json')
assert re.fullmatch(r'verify-[0-9a-f]{32}\.pcap', manifest['outputFile']), manifest['outputFile']
assert manifest['sourceFile'] == 'checkout-incident.pcap'
assert len(manifest['rules']) == 7, len(manifest['rules'])
assert manifest['privacyBefore'] is None
verification = manifest['verification']
assert verification['parseOk'] is True and verification['errors'] == [], verification
assert verification['outputSha256'] == sha

lines = brief.decode('utf-8').split('\n')
assert lines[0] == '# PCAP Diagnostic Brief \u2014 checkout-incident.pcap', lines[0]
text = '\n'.join(lines)
assert 'Active rules: **7**' in text
assert 'Detected leaks remaining: **%d**' % report['leaksAfter'] in text
print('ok')
)py";

std::string sha256_of(const fs::path& file) {
  const std::string out = pcaptest::run_checker({"sha256sum", file.string()});
  return out.substr(0, 64);
}

// capinfos and tshark on the exported capture: classic pcap, Ethernet, 37 packets, every one read, and with
// IPv4, TCP and UDP checksum validation on, no checksum reported bad.
void expect_clean_capture(const fs::path& file) {
  pcaptest::expect_capinfos_format(file.string(), "pcap");
  const std::string info = pcaptest::run_checker({"capinfos", file.string()});
  EXPECT_NE(info.find("File encapsulation:  Ethernet\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Number of packets:   37\n"), std::string::npos) << info;
  const std::string fields = pcaptest::run_checker(
      {"tshark", "-n", "-r", file.string(), "-o", "ip.check_checksum:TRUE", "-o", "tcp.check_checksum:TRUE", "-o",
       "udp.check_checksum:TRUE", "-T", "fields", "-e", "frame.number", "-e", "ip.checksum.status", "-e",
       "tcp.checksum.status", "-e", "udp.checksum.status"});
  std::size_t rows = 0;
  std::size_t good = 0;
  std::size_t start = 0;
  while (start < fields.size()) {
    std::size_t end = fields.find('\n', start);
    if (end == std::string::npos) end = fields.size();
    const std::string row = fields.substr(start, end - start);
    ++rows;
    std::size_t column = 0;
    std::size_t from = 0;
    while (true) {
      const std::size_t tab = row.find('\t', from);
      const std::string value = row.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
      if (column > 0) {
        EXPECT_NE(value, "0") << "bad checksum: " << row;  // 0 is Bad, 1 Good, 2 Unverified
        if (value == "1") ++good;
      }
      if (tab == std::string::npos) break;
      from = tab + 1;
      ++column;
    }
    start = end + 1;
  }
  EXPECT_EQ(rows, 37u) << fields;
  EXPECT_GT(good, 37u) << fields;  // IPv4 headers and transport checksums were really checked
}

void expect_review_pdf(const fs::path& file) {
  pcaptest::run_checker({"qpdf", "--check", file.string()});
  const std::string text = pcaptest::run_checker({"pdftotext", "-layout", file.string(), "-"});
  for (const char* wanted : {"PCAP Tindral \u2014 Verified Artifact Review", "Full effective capture",
                             "Applied Tindral Pipeline"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
}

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

TEST_F(NewUser, ARunWritesTheFiveFilesAndPrintsTheReport) {
  fs::create_directory(out());
  const auto r = smoke("out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string report = pcaptest::read_file((out() / "report.json").string());
  EXPECT_EQ(r.out, report + "\n");
  EXPECT_EQ(names_in(out()), kFiveFiles);
  expect_no_traces();

  expect_clean_capture(out() / "sanitized.pcap");
  EXPECT_EQ(pcaptest::run_checker({"python3", "-c", kCheckDocuments, out().string(),
                                   sha256_of(out() / "sanitized.pcap")}),
            "ok\n");
  expect_review_pdf(out() / "review.pdf");
}

TEST_F(NewUser, ASecondRunReplacesTheFilesWithTheSameReport) {
  fs::create_directory(out());
  const auto first = smoke("out");
  ASSERT_EQ(first.status, 0) << first.err;
  std::vector<std::uintmax_t> first_inodes;
  for (const auto& name : kFiveFiles) {
    struct stat st {};
    ASSERT_EQ(::stat((out() / name).c_str(), &st), 0) << name;
    first_inodes.push_back(st.st_ino);
  }
  const std::string first_report = pcaptest::read_file((out() / "report.json").string());

  const auto second = smoke("out");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(pcaptest::read_file((out() / "report.json").string()), first_report);
  EXPECT_EQ(names_in(out()), kFiveFiles);
  std::size_t i = 0;
  for (const auto& name : kFiveFiles) {
    struct stat st {};
    ASSERT_EQ(::stat((out() / name).c_str(), &st), 0) << name;
    EXPECT_NE(st.st_ino, first_inodes[i++]) << name << " was not replaced";
  }
  expect_no_traces();
}

TEST_F(NewUser, AReadOnlyOutputFolderFailsAndLeavesNoTemporaryFiles) {
  fs::create_directory(out());
  fs::permissions(out(), fs::perms(0555));
  const auto r = smoke("out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: \"PCAP Tindral acceptance smoke failed: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  // Running as root the capture writer is not refused by the mode bits, but the document writer is; either
  // way a capture that was written is whole.
  for (const auto& name : names_in(out())) EXPECT_EQ(name, "sanitized.pcap");
  if (fs::exists(out() / "sanitized.pcap")) expect_clean_capture(out() / "sanitized.pcap");
  expect_no_traces();
}

TEST_F(NewUser, ALaterStepThatFailsKeepsTheEarlierFilesWhole) {
  struct Case {
    const char* blocked;  // made a folder, so that writing it fails
    std::set<std::string> written;
  };
  const Case cases[] = {
      {"review.pdf", {"ai-brief.md", "manifest.json", "sanitized.pcap"}},
      {"report.json", {"ai-brief.md", "manifest.json", "review.pdf", "sanitized.pcap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    fs::remove_all(out());
    fs::create_directories(out() / c.blocked);
    const auto r = smoke("out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: \"PCAP Tindral acceptance smoke failed: is a directory\"\n");
    std::set<std::string> expected = c.written;
    expected.insert(c.blocked);
    EXPECT_EQ(names_in(out()), expected);  // no ".output-*.part" or other temporary file
    EXPECT_TRUE(fs::is_empty(out() / c.blocked));
    expect_clean_capture(out() / "sanitized.pcap");
    EXPECT_EQ(pcaptest::run_checker({"python3", "-c", "import json,sys; json.load(open(sys.argv[1])); print('ok')",
                                     (out() / "manifest.json").string()}),
              "ok\n");
    expect_no_traces();
  }
}

}  // namespace
