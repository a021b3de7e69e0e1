// The acceptance run through the real binary, started as a new user would start it: a fresh home folder, a
// TMPDIR of its own that must be empty again afterwards, no display, and a relative output folder. The
// outputs are checked with independent tools (capinfos, tshark, sha256sum, python3's json, qpdf, pdftotext).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pcap/capture/sample_capture.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace acceptance_smoke_cli_test {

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
# The example's heartbeat, metric and 504 payloads keep the organisation's domain, which its DNS questions name.
assert report['leaksBefore'] > report['leaksAfter'] > 0, report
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
assert 'VERIFIED CLEAN' not in text and 'Privacy status: **UNSCRUBBED WARNING' in text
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
                             "Applied Tindral Pipeline", "EXPOSURES REMAINING \u2014 REVIEW BEFORE EXTERNAL SHARING"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
  return names;
}

// A run of the binary in the background, its standard output and error in files, so that a test can watch
// it and send it signals while it runs.
class BackgroundRun {
 public:
  BackgroundRun(const std::vector<std::string>& argv, const fs::path& logs) : out_(logs / "out"), err_(logs / "err") {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDONLY);
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(null, 0), ::dup2(out, 1), ::dup2(err, 2);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }
  ~BackgroundRun() {
    if (!done_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      finish();
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  bool running() {
    if (done_) return false;
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      done_ = true;
      status_ = status;
    }
    return !done_;
  }
  // Waits until `ready` holds or the run ends (60 s at most); true when `ready` held while it still ran.
  bool wait_until(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready()) return running();
      if (!running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the run neither got there nor ended";
    return false;
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  // Waits for the end and gives the outputs and the exit status (128 + the signal that ended it).
  pcaptest::ProcessOutput finish() {
    if (!done_) {
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      done_ = true;
    }
    pcaptest::ProcessOutput r;
    r.out = pcaptest::read_file(out_.string());
    r.err = pcaptest::read_file(err_.string());
    r.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    return r;
  }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = 0;
};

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

  // The command line that runs the binary in work/ with DISPLAY, WAYLAND_DISPLAY and the XDG folders unset,
  // HOME=home/ and TMPDIR=tmp/ (or the given TMPDIR).
  std::vector<std::string> command(const std::vector<std::string>& args, const std::string& tmpdir) const {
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
                                  "TMPDIR=" + tmpdir,
                                  TINDRAL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  std::vector<std::string> command(const std::vector<std::string>& args) const {
    return command(args, tmp().string());
  }

  pcaptest::ProcessOutput run(const std::vector<std::string>& args) const {
    return pcaptest::run_process(command(args));
  }
  pcaptest::ProcessOutput run(const std::vector<std::string>& args, const std::string& tmpdir) const {
    return pcaptest::run_process(command(args, tmpdir));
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

TEST_F(NewUser, FoldersThatCannotTakeTheFilesFailWithThePathEscaped) {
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
      {"a-file", R"("PCAP Tindral acceptance smoke failed: Output directory is not a directory: a-file")"},
      {"a-file/below", R"("PCAP Tindral acceptance smoke failed: Not a directory (os error 20): a-file/below")"},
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

// The originals of the addresses that the example capture carries inside ARP bodies and DNS answers, as tshark
// reads them, and the same fields of another capture.
std::set<std::string> payload_addresses(const fs::path& capture) {
  const std::string out = pcaptest::run_checker(
      {"tshark", "-n", "-r", capture.string(), "-T", "fields", "-E", "separator=,", "-E", "aggregator=,", "-e",
       "arp.src.proto_ipv4", "-e", "arp.dst.proto_ipv4", "-e", "arp.src.hw_mac", "-e", "arp.dst.hw_mac", "-e",
       "dns.a", "-e", "dns.aaaa", "-Y", "arp or dns"});
  std::set<std::string> values;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= out.size(); ++i) {
    if (i == out.size() || out[i] == ',' || out[i] == '\n') {
      const std::string v = out.substr(start, i - start);
      if (!v.empty() && v != "00:00:00:00:00:00") values.insert(v);
      start = i + 1;
    }
  }
  return values;
}

// The address as the bytes a capture holds it in, for dotted IPv4 and colon-separated MAC texts; none for
// another form.
std::optional<std::string> address_bytes(const std::string& text) {
  const bool mac = text.size() == 17 && std::count(text.begin(), text.end(), ':') == 5;
  if (!mac && std::count(text.begin(), text.end(), '.') != 3) return std::nullopt;
  std::string bytes;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(mac ? ':' : '.', start);
    if (end == std::string::npos) end = text.size();
    bytes += static_cast<char>(std::stoi(text.substr(start, end - start), nullptr, mac ? 16 : 10));
    start = end + 1;
  }
  return bytes;
}

// After the Vendor preset no original address is left in an ARP body or a DNS answer: tshark reads none there,
// none of their bytes is anywhere in the export, and the brief names none of them; it warns of the names left.
TEST_F(NewUser, TheSanitisedExportKeepsNoOriginalAddressInsidePayloads) {
  fs::create_directory(out());
  const auto r = smoke("out");
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path original = root_path() / "checkout-incident.pcap";
  ASSERT_TRUE(pcap::write_sample_capture(original.string()));
  const std::set<std::string> originals = payload_addresses(original);
  for (const char* expected : {"10.24.8.14", "172.16.40.9", "00:1a:2b:3c:4d:5e", "00:16:3e:7a:8b:9c"}) {
    EXPECT_EQ(originals.count(expected), 1u) << expected;
  }
  const std::set<std::string> after = payload_addresses(out() / "sanitized.pcap");
  EXPECT_FALSE(after.empty());
  const std::string exported = pcaptest::read_file((out() / "sanitized.pcap").string());
  const std::string brief = pcaptest::read_file((out() / "ai-brief.md").string());
  for (const std::string& address : originals) {
    EXPECT_EQ(after.count(address), 0u) << address;
    const std::optional<std::string> bytes = address_bytes(address);
    ASSERT_TRUE(bytes) << address;
    EXPECT_EQ(exported.find(*bytes), std::string::npos) << address;
    EXPECT_EQ(brief.find(address), std::string::npos) << address;
  }
  // What is left is text, not an address: the heartbeat, metric and 504 payloads keep the domain that the DNS
  // questions named, so the brief warns.
  EXPECT_EQ(brief.find("VERIFIED CLEAN"), std::string::npos);
  EXPECT_NE(brief.find("UNSCRUBBED WARNING"), std::string::npos);
  EXPECT_NE(exported.find("acme-prod.internal"), std::string::npos);
}

// SIGTERM or SIGINT at any moment of a run: it stops between steps, says so, and its scratch folder is gone.
TEST_F(NewUser, ASignalledRunStopsAndLeavesNoScratchFolder) {
  const auto has = [](const fs::path& p) { return [p] { return fs::exists(p); }; };
  const auto scratch_made = [this] { return !names_in(tmp()).empty(); };
  const struct {
    const char* moment;
    std::function<bool()> ready;
    int sig;
  } moments[] = {
      {"scratch folder made", scratch_made, SIGTERM},
      {"scratch folder made", scratch_made, SIGINT},
      {"capture exported", has(out() / "sanitized.pcap"), SIGINT},
      {"manifest written", has(out() / "manifest.json"), SIGTERM},
      {"review written", has(out() / "review.pdf"), SIGINT},
  };
  int interrupted = 0;
  for (const auto& m : moments) {
    SCOPED_TRACE(m.moment);
    fs::remove_all(out());
    fs::create_directory(out());
    BackgroundRun run(command({"--acceptance-smoke", "--output-dir", "out"}), root_path());
    if (run.wait_until(m.ready)) run.signal(m.sig);
    const pcaptest::ProcessOutput r = run.finish();
    if (r.status == 1) {
      EXPECT_EQ(r.err, "Error: \"PCAP Tindral acceptance smoke failed: interrupted\"\n");
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(fs::exists(out() / "report.json"));
      ++interrupted;
    } else if (r.status != 0) {
      // The signal came after the run had ended and put the default handling back.
      EXPECT_EQ(r.status, 128 + m.sig) << r.err;
      EXPECT_TRUE(fs::exists(out() / "report.json"));
    }
    expect_no_traces();
  }
  EXPECT_GE(interrupted, 1);
}

// A run killed with SIGKILL cleans nothing up; the next run removes what it left, but not the folder of a run
// that is still going.
TEST_F(NewUser, TheNextRunSweepsWhatAKilledRunLeftButNotWhatALivingRunHolds) {
  fs::create_directory(out());
  const auto new_folder = [this](const std::set<std::string>& before) {
    return [this, before] {
      for (const auto& name : names_in(tmp())) {
        if (!before.count(name) && fs::exists(tmp() / name / "checkout-incident.pcap")) return true;
      }
      return false;
    };
  };
  fs::create_directory(work() / "held");
  fs::create_directory(root_path() / "held-logs");
  BackgroundRun held(command({"--acceptance-smoke", "--output-dir", "held"}), root_path() / "held-logs");
  ASSERT_TRUE(held.wait_until(new_folder({})));
  held.signal(SIGSTOP);  // frozen in the middle of its run, its lock held
  const std::set<std::string> held_only = names_in(tmp());
  ASSERT_EQ(held_only.size(), 1u);
  const std::string held_folder = *held_only.begin();

  BackgroundRun killed(command({"--acceptance-smoke", "--output-dir", "out"}), root_path());
  ASSERT_TRUE(killed.wait_until(new_folder(held_only)));
  killed.signal(SIGKILL);
  EXPECT_EQ(killed.finish().status, 128 + SIGKILL);
  ASSERT_EQ(names_in(tmp()).size(), 2u);  // the killed run removed nothing

  const auto next = smoke("out");
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(names_in(tmp()), std::set<std::string>{held_folder});
  EXPECT_TRUE(fs::exists(tmp() / held_folder / "checkout-incident.pcap"));

  held.signal(SIGCONT);
  const auto resumed = held.finish();
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  expect_no_traces();
}

}  // namespace

}  // namespace acceptance_smoke_cli_test
