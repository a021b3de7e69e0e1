// Live capture: the interface list from a fake sysfs, the engine arguments, the writer loop on a pipe fed by
// the test, the start and stop decisions through a recording runner with stand-in programs, and real
// captures with tcpdump (and dumpcap) on the loopback interface, directly and through the capture relay.
//
// Sections: Interfaces · Arguments and names · Writer loop · Start and stop through stand-in programs · The relay · Real captures on the loopback interface.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "backend/live_capture.hpp"
#include "backend/live_relay.hpp"
#include "support/live_harness.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace live_capture_test {

namespace {

using namespace tindral;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using namespace livetest;

// A little-endian microsecond pcap header (snaplen 65535, Ethernet), as printf octal escapes.
const char* kShHeader = R"(printf '\324\303\262\241\002\000\004\000\000\000\000\000\000\000\000\000\377\377\000\000\001\000\000\000')";

// [SECTION] Interfaces

class LiveInterfaces : public pcaptest::TempDirTest {};

// The expected order puts the any entry first, then the interfaces counted as up, then the rest,
// by name within each group. That is why lo comes before bad and tun0.
TEST_F(LiveInterfaces, SortedLabelsFromSysfs) {
  const std::string net = dir_.file("net");
  auto add = [&](const std::string& name, const std::string* state) {
    fs::create_directories(net + "/" + name);
    if (state) pcaptest::write_file(net + "/" + name + "/operstate", *state);
  };
  // The mixed spellings check that the state is trimmed and lowercased: UP without a newline must
  // still give docker0 (up). The unknown state of lo must still count as up.
  const std::string up = "up\n", down = "down\n", upper = "UP", unknown = "unknown\n";
  add("eth0", &up);
  add("lo", &unknown);
  add("wlan0", &down);
  add("docker0", &upper);
  add("tun0", nullptr);  // no operstate file: name followed by " ()", down
  add(std::string("bad\xff", 4), &down);
  LiveCaptureSystem sys;
  sys.sysfs_net = net;
  const auto list = list_capture_interfaces(sys);
  std::vector<std::string> labels;
  for (const auto& i : list) labels.push_back(i.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"any", "docker0 (up)", "eth0 (up)", "lo (loopback)",
                                              "bad\xEF\xBF\xBD (down)", "tun0 ()", "wlan0 (down)"}));
  // Whole entries are compared here because the label alone does not show the two flags: the third
  // value is true for interfaces counted as up, the fourth only for the loopback.
  EXPECT_EQ(list[0], (CaptureInterface{"any", "any", true, false}));
  EXPECT_EQ(list[3], (CaptureInterface{"lo", "lo (loopback)", true, true}));
  EXPECT_EQ(list[6], (CaptureInterface{"wlan0", "wlan0 (down)", false, false}));

  // An unreadable interface directory is no error: the list still offers any, so a capture can be
  // started without sysfs.
  sys.sysfs_net = dir_.file("missing");
  EXPECT_EQ(list_capture_interfaces(sys), (std::vector<CaptureInterface>{{"any", "any", true, false}}));
}

// [SECTION] Arguments and names

TEST(LiveArguments, EngineArgumentVectors) {
  using V = std::vector<std::string>;
  // The filter is trimmed and stays one argument even with spaces inside. It follows "--", which
  // ends tcpdump's options, so a filter starting with a dash cannot be taken for one.
  EXPECT_EQ(capture_engine_args("/usr/bin/tcpdump", "lo", "  udp port 5353 "),
            (V{"--immediate-mode", "-i", "lo", "-U", "-n", "-s", "65535", "-w", "-", "--", "udp port 5353"}));
  // A filter of blanks counts as none, and then the "--" goes away together with it. The slash in
  // the interface name is kept here; only the file name replaces it.
  EXPECT_EQ(capture_engine_args("/usr/sbin/tcpdump", "a/b", "   "),
            (V{"--immediate-mode", "-i", "a/b", "-U", "-n", "-s", "65535", "-w", "-"}));
  // The engine's file name selects the argument form. dumpcap takes its filter through -f, and -P
  // makes it write pcap instead of pcapng, which the writer loop's header and record layout depend
  // on.
  EXPECT_EQ(capture_engine_args("/usr/bin/dumpcap", "eth0", " port 53 "),
            (V{"-i", "eth0", "-P", "-q", "-w", "-", "-f", "port 53"}));
  EXPECT_EQ(capture_engine_args("/usr/bin/dumpcap", "eth0", ""), (V{"-i", "eth0", "-P", "-q", "-w", "-"}));
  // Text that a shell would act on stays one element.
  EXPECT_EQ(capture_engine_args("tcpdump", "lo; rm -rf /", "$(id) -w /tmp/x").back(), "$(id) -w /tmp/x");
}

// The name is taken apart by position: "live-a_b-" fills the first 9 characters, six lowercase hex
// digits follow at 9 to 14, and ".pcap" starts at 15. The size check comes first because substr
// throws when its start lies past the end.
TEST(LiveArguments, CaptureFileNameReplacesSlashes) {
  const std::string path = live_capture_file_path("/idx", "a/b");
  const std::string name = fs::path(path).filename().string();
  ASSERT_EQ(name.size(), std::string("live-a_b-123456.pcap").size()) << name;
  EXPECT_EQ(name.substr(0, 9), "live-a_b-");
  EXPECT_EQ(name.substr(15), ".pcap");
  for (char c : name.substr(9, 6)) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(c));
  EXPECT_EQ(fs::path(path).parent_path(), "/idx");
}

// [SECTION] Writer loop

class LiveWriter : public pcaptest::TempDirTest {
 protected:
  // The writer closes its end early on purpose; the feeder then gets EPIPE instead of dying.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
  // Feeds bytes into a pipe on a thread and runs the writer loop over it; returns the shared record.
  std::shared_ptr<LiveCaptureShared> run(const std::string& stream, int* notified = nullptr) {
    // O_TRUNC lets one test call run() several times on the same path: each run starts with an
    // empty file, so bytes of an earlier case cannot show up in a later comparison.
    const std::string path = dir_.file("out.pcap");
    auto shared = std::make_shared<LiveCaptureShared>(Fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)));
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // The feeder needs its own thread because a pipe holds only a limited amount. Streams here go
    // beyond 262144 bytes, so writing them before the loop reads would block forever. Closing the
    // write end afterwards is what gives the loop its end of file.
    std::thread feeder([fd = fds[1], stream] {
      std::size_t done = 0;
      while (done < stream.size()) {
        // Pieces of at most 1000 bytes make larger records arrive over several reads, so the loop
        // has to put them together itself.
        const ssize_t n = ::write(fd, stream.data() + done, std::min<std::size_t>(stream.size() - done, 1000));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    int count = 0;
    // The loop runs on the test's thread and must finish before the join: a feeder still blocked
    // on a full pipe is released only once the read end is closed.
    live_writer_loop(Fd(fds[0]), *shared, [&count] { ++count; });
    feeder.join();
    if (notified) *notified = count;
    return shared;
  }
  static std::string be32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  }
  static std::string le32(std::uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  }
  // A pcap record is a 16-byte header (seconds, microseconds, captured length, original length)
  // followed by the data, so record(100, false) is 116 bytes long. Both lengths are the same here,
  // as for a packet that was not cut.
  static std::string record(std::uint32_t len, bool big, char fill = 'x') {
    auto f = big ? be32 : le32;
    return f(1700000000) + f(5) + f(len) + f(len) + std::string(len, fill);
  }
  // The 24-byte file header holds the magic, version 2.4, eight zero bytes, a snaplen of 262144
  // and link type 1 for Ethernet. The explicit length of 8 is needed because the literals contain
  // zero bytes, at which a plain string constructor would stop.
  static std::string header(bool big) {
    return big ? std::string("\xA1\xB2\xC3\xD4\x00\x02\x00\x04", 8) + std::string(8, '\0') + be32(262144) + be32(1)
               : std::string("\xD4\xC3\xB2\xA1\x02\x00\x04\x00", 8) + std::string(8, '\0') + le32(262144) + le32(1);
  }
};

// The sizes cover an empty record, which still counts as a packet, and one of 70000 bytes, whose
// length does not fit in 16 bits. The whole stream is 24 + 76 + 1516 + 16 + 70016 = 71648 bytes.
TEST_F(LiveWriter, BigEndianStreamIsCopiedByteForByte) {
  const std::string stream = header(true) + record(60, true) + record(1500, true, 'y') + record(0, true) +
                             record(70000, true, 'z');
  int notified = 0;
  auto shared = run(stream, &notified);
  EXPECT_EQ(pcaptest::read_file(dir_.file("out.pcap")), stream);
  EXPECT_EQ(shared->bytes_written.load(), stream.size());
  EXPECT_EQ(shared->packets_written.load(), 4u);
  EXPECT_TRUE(shared->stream_closed.load());
  EXPECT_EQ(notified, 6);  // header, four records, the end
}

// The file must stay a readable pcap however the stream ends, so a record is kept whole or not at
// all, and both counters must agree with what is in the file.
TEST_F(LiveWriter, StreamEdgesStopAtTheLastWholeRecord) {
  struct Case {
    const char* name;
    std::string stream;
    std::size_t kept;  // bytes of the stream that must be in the file
    std::uint64_t packets;
  };
  // The good prefix is 24 + 16 + 100 = 140 bytes with one packet, which is what remains in each
  // case where the second record is refused or cut short.
  const std::string good = header(false) + record(100, false);
  // After an oversized record the valid 10-byte one behind it must not be kept either: the loop
  // ends there instead of skipping ahead. The limit itself is allowed, so that case keeps 140 + 16
  // + 262144 = 262300 bytes.
  const std::vector<Case> cases{
      {"nothing at all", "", 0, 0},
      {"short header", header(false).substr(0, 10), 0, 0},
      {"header only", header(false), 24, 0},
      {"record over 262144 bytes", good + record(262145, false) + record(10, false), good.size(), 1},
      {"record of exactly 262144 bytes", good + record(262144, false), good.size() + 16 + 262144, 2},
      {"ends inside a record", good + record(500, false).substr(0, 300), good.size(), 1},
      {"ends inside a record header", good + record(5, false).substr(0, 9), good.size(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shared = run(c.stream);
    EXPECT_EQ(pcaptest::read_file(dir_.file("out.pcap")), c.stream.substr(0, c.kept));
    EXPECT_EQ(shared->bytes_written.load(), c.kept);
    EXPECT_EQ(shared->packets_written.load(), c.packets);
    EXPECT_TRUE(shared->stream_closed.load());
  }
}

// [SECTION] Start and stop through stand-in programs

class LiveStart : public pcaptest::TempDirTest {
 protected:
  // Sets up an ordinary user (uid 1000) without the capability, with the programs to be run looked
  // up in the temporary directory. The engine and pkexec scripts are not written here, so a test
  // must call engine() and pkexec() before a start that needs them.
  void SetUp() override {
    engine_ = dir_.file("tcpdump");
    sys_.runner = &runner_;
    sys_.engine_candidates = {engine_};
    sys_.system_engines = {engine_};
    sys_.proc_status = dir_.file("status");
    pcaptest::write_file(sys_.proc_status, "Name:\tx\nUid:\t1000\t1000\t1000\t1000\n");
    sys_.getcap_candidates = {dir_.file("getcap")};
    // getcap reports the capability once the grant stand-in has left its marker.
    write_script(dir_.file("getcap"), "[ -f " + dir_.file("granted") + " ] && echo \"$1 cap_net_raw=eip\"; exit 0");
    sys_.setcap_candidates = {dir_.file("setcap")};
    write_script(dir_.file("setcap"), "exit 0");
    sys_.pkexec = dir_.file("pkexec");
    sys_.relay = dir_.file("relay");
    // The relay stand-in runs the engine until its standard input closes.
    write_script(sys_.relay, "\"$@\" & pid=$!\ncat >/dev/null\nkill -TERM $pid 2>/dev/null\nwait $pid");
    // The idx directory is deliberately not created: the start has to make it, and EarlyExitTexts
    // checks the mode it gets.
    capture_ = dir_.file("idx/live-eth0-abcdef.pcap");
  }
  // The version probe must succeed before the body runs, since an engine that fails it is passed
  // over, as NoEngineFound shows. Calling this again in a test replaces the script for the next
  // start.
  void engine(const std::string& body) {
    write_script(engine_, "[ \"$1\" = --version ] && exit 0\n" + body);
  }
  // pkexec: runs setcap grants as `grant_body`, everything else as a child. The real pkexec becomes the
  // root relay, which our SIGKILL cannot reach; a stand-in that stays the parent gives the same picture.
  void pkexec(const std::string& grant_body) {
    // For a grant the arguments are setcap, cap_net_raw=eip and the engine, so $2 tells it apart
    // from a relay call, where $2 is the engine's path. The grant body has to exit, or the script
    // would go on and run setcap as well.
    write_script(sys_.pkexec, "case \"$2\" in cap_net_raw*) " + grant_body + ";; esac\n\"$@\"");
  }
  Result<LiveCaptureHandle> start(bool grant = false) {
    return start_live_capture("eth0", capture_, "", nullptr, grant, sys_);
  }
  // Counts only direct capture starts: version probes are left out, and an engine started by the
  // pkexec script is not a call of the runner. The comparison adds 0 or 1 per call.
  std::size_t engine_runs() {
    std::size_t n = 0;
    for (const auto& c : runner_.calls_of(engine_)) n += c.size() > 1 && c[1] != "--version";
    return n;
  }

  // sys_ holds a plain pointer to this runner, which is therefore declared first and destroyed
  // last.
  RecordingRunner runner_;
  LiveCaptureSystem sys_;
  std::string engine_;
  std::string capture_;
};

// One candidate does not exist and the other fails its version probe; neither counts as an engine,
// so the search ends with the install hint.
TEST_F(LiveStart, NoEngineFound) {
  sys_.engine_candidates = {dir_.file("nothing"), dir_.file("false")};
  write_script(dir_.file("false"), "exit 1");
  auto r = start();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "No packet capture engine (`dumpcap` or `tcpdump`) was found on this system. Install Wireshark CLI or "
            "tcpdump, or open any .pcap / .pcapng file.");
}

TEST_F(LiveStart, WithoutTheFlagNoGrantRunsAndTheCaptureIsElevated) {
  engine(std::string(kShHeader) + "\nexec sleep 30");
  pkexec("touch " + dir_.file("granted") + "; exit 0");
  auto handle = start(false);
  ASSERT_TRUE(handle) << handle.error().text();
  EXPECT_TRUE(handle->elevated);
  const auto calls = runner_.calls_of(sys_.pkexec);
  ASSERT_EQ(calls.size(), 1u);
  // The relay stands between pkexec and the engine, and the engine's arguments follow unchanged,
  // exactly as a direct start would pass them.
  std::vector<std::string> expected{sys_.pkexec, sys_.relay, engine_};
  for (const auto& a : capture_engine_args(engine_, "eth0", "")) expected.push_back(a);
  EXPECT_EQ(calls[0], expected);
  // The grant body would have left this marker, so its absence proves that no grant was attempted.
  EXPECT_FALSE(fs::exists(dir_.file("granted")));
  EXPECT_TRUE(wait_until([&] { return handle->shared->bytes_written.load() == 24; }));
  // The engine would sleep for 30 seconds, so returning within 2 shows that the stop ends it
  // rather than waiting for it to finish.
  const auto t0 = std::chrono::steady_clock::now();
  auto stopped = stop_live_capture(std::move(*handle));
  ASSERT_TRUE(stopped) << stopped.error().text();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  // A header alone is enough for a successful stop: 24 bytes and no packets are still a valid
  // capture file.
  EXPECT_EQ(stopped->bytes_written, 24u);
  EXPECT_EQ(stopped->capture_path, capture_);
}

// The grant body leaves the marker, getcap then reports the capability, and the engine starts as
// the user's own process. The single pkexec call is the grant itself, with no elevated start after
// it.
TEST_F(LiveStart, TheGrantGivesOnlyCapNetRawAndThenStartsDirectly) {
  engine(std::string(kShHeader) + "\nexec sleep 30");
  pkexec("touch " + dir_.file("granted") + "; exit 0");
  auto handle = start(true);
  ASSERT_TRUE(handle) << handle.error().text();
  EXPECT_FALSE(handle->elevated);
  const auto calls = runner_.calls_of(sys_.pkexec);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{sys_.pkexec, dir_.file("setcap"), "cap_net_raw=eip", engine_}));
  auto stopped = stop_live_capture(std::move(*handle));
  ASSERT_TRUE(stopped) << stopped.error().text();
  EXPECT_EQ(stopped->bytes_written, 24u);
}

TEST_F(LiveStart, CancelledGrantStartsNoEngine) {
  engine("exec sleep 30");
  // pkexec exits with 126 when the dialog is dismissed and 127 when authorization fails. The third
  // form is recognized by its error text, since exit code 1 alone says nothing about a
  // cancellation.
  for (const std::string grant : {"exit 126", "exit 127", "echo 'Error: Request dismissed' >&2; exit 1"}) {
    SCOPED_TRACE(grant);
    pkexec(grant);
    auto r = start(true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Capture authorization was cancelled.");
  }
  // A cancelled grant must not fall back to a direct or an elevated start: three cases give three
  // pkexec calls, all of them grants, and no engine run beyond the version probes.
  EXPECT_EQ(engine_runs(), 0u);
  EXPECT_EQ(runner_.calls_of(sys_.pkexec).size(), 3u);
}

TEST_F(LiveStart, MissingPkexecOrPasswordPrompt) {
  engine("exec sleep 30");
  sys_.pkexec = dir_.file("no-pkexec");
  auto r = start(true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Packet capture requires root or CAP_NET_RAW privileges, and `pkexec` is not installed.");
  // A pkexec that is a file but cannot be started.
  sys_.pkexec = dir_.file("not-executable");
  pcaptest::write_file(sys_.pkexec, "");
  // rfind with position 0 tests only the beginning of the message, so more text may follow the
  // system error.
  r = start(true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text().rfind("Could not launch system password prompt: Permission denied (os error 13)", 0),
            0u)
      << r.error().text();
}

TEST_F(LiveStart, PermissionErrorIsRetriedElevatedOnlyForSystemEngines) {
  engine("echo 'tcpdump: eth0: You do not have permission (Operation not permitted)' >&2; exit 1");
  pkexec("exit 0");
  pcaptest::write_file(sys_.proc_status, "Uid:\t0\t0\t0\t0\n");  // root: the direct start is tried first

  // Found outside the system paths: reported, never retried under pkexec.
  sys_.system_engines = {};
  auto r = start();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Capture permission was denied on `eth0`.");
  EXPECT_EQ(runner_.calls_of(sys_.pkexec).size(), 0u);

  // A system engine: one elevated retry.
  sys_.system_engines = {engine_};
  // The engine fails again under pkexec, but the relay script keeps waiting for its input to
  // close. The start therefore sees a living process and succeeds, and the failure only shows at
  // the stop, when no bytes have arrived.
  auto retried = start();
  ASSERT_TRUE(retried) << retried.error().text();
  EXPECT_TRUE(retried->elevated);
  EXPECT_EQ(runner_.calls_of(sys_.pkexec).size(), 1u);
  auto stopped = stop_live_capture(std::move(*retried));
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text(),
            "No packets were observed on `eth0` before stopping (or authorization was cancelled).");
}

TEST_F(LiveStart, EarlyExitTexts) {
  pcaptest::write_file(sys_.proc_status, "Uid:\t0\t0\t0\t0\n");
  struct Case {
    std::string body;
    std::string message;
  };
  // Error output is trimmed and shown as it is, silence gives the general text, and a mention of
  // CAP_NET_RAW gives the permission text. This test writes no pkexec script, so the last case has
  // no elevated start to turn to.
  const std::vector<Case> cases{
      {"echo '  tcpdump: eth0: No such device exists  ' >&2; exit 1", "tcpdump: eth0: No such device exists"},
      {"exit 1", "Packet capture exited unexpectedly on `eth0`."},
      {"echo 'needs CAP_NET_RAW' >&2; exit 1", "Capture permission was denied on `eth0`."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    engine(c.body);
    auto r = start();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.message);
  }
  // Every start above failed, yet the file and its directory must already be private to the user,
  // so the modes are set before the engine has proved itself.
  EXPECT_EQ(file_mode(capture_), 0600u);
  EXPECT_EQ(file_mode(dir_.file("idx")), 0700u);
}

TEST_F(LiveStart, ExitReasonsAfterRunning) {
  pcaptest::write_file(sys_.proc_status, "Uid:\t0\t0\t0\t0\n");
  // The engine has to outlive the start's early check and then fail, so that the exit is found by
  // live_capture_exit_reason and not reported by the start.
  engine(std::string(kShHeader) + "\nsleep 0.4\nexit 1");
  auto handle = start();
  ASSERT_TRUE(handle) << handle.error().text();
  EXPECT_EQ(live_capture_exit_reason(*handle), std::nullopt);
  const auto status = live_capture_status(*handle);
  EXPECT_TRUE(status.running);
  EXPECT_EQ(status.capture_path, capture_);
  EXPECT_EQ(status.interface, "eth0");
  EXPECT_EQ(status.engine, engine_);
  std::optional<std::string> reason;
  EXPECT_TRUE(wait_until([&] { return (reason = live_capture_exit_reason(*handle)).has_value(); }));
  EXPECT_EQ(reason, "Live capture process on `eth0` stopped unexpectedly (exit Some(1)).");
  auto stopped = stop_live_capture(std::move(*handle));
  ASSERT_TRUE(stopped) << stopped.error().text();
  // The engine had already ended by itself, but the header it wrote is kept and the stop still
  // succeeds.
  EXPECT_EQ(stopped->bytes_written, 24u);

  engine("exec sleep 30");
  handle = start();
  ASSERT_TRUE(handle) << handle.error().text();
  // The exec in the script makes sleep the engine process itself, so the signal ends it directly.
  // A process ended by a signal has no exit code, hence None in the text.
  ASSERT_TRUE(handle->engine_process.signal(SIGTERM));
  EXPECT_TRUE(wait_until([&] { return (reason = live_capture_exit_reason(*handle)).has_value(); }));
  EXPECT_EQ(reason, "Live capture process on `eth0` stopped unexpectedly (exit None).");
  stopped = stop_live_capture(std::move(*handle));
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text(), "No packets were observed on `eth0` before stopping.");

  engine("sleep 0.3; exit 126");  // ends after the early check: reported as a cancelled authorization
  handle = start();
  ASSERT_TRUE(handle) << handle.error().text();
  EXPECT_TRUE(wait_until([&] { return (reason = live_capture_exit_reason(*handle)).has_value(); }));
  EXPECT_EQ(reason, "Capture authorization was cancelled.");
}

TEST_F(LiveStart, OversizedRecordClosesTheStream) {
  pcaptest::write_file(sys_.proc_status, "Uid:\t0\t0\t0\t0\n");
  // A record header announcing 262145 bytes (0x00040001), then the engine keeps running.
  engine(std::string(kShHeader) +
         R"(; printf '\000\000\000\000\000\000\000\000\001\000\004\000\001\000\004\000'; exec sleep 30)");
  // The engine is still running, so the reason must come from the closed stream and not from an
  // exit status. Without that check the capture would look alive while nothing more is written.
  auto handle = start();
  ASSERT_TRUE(handle) << handle.error().text();
  std::optional<std::string> reason;
  EXPECT_TRUE(wait_until([&] { return (reason = live_capture_exit_reason(*handle)).has_value(); }));
  EXPECT_EQ(reason, "Capture stream closed on eth0.");
  EXPECT_EQ(handle->shared->bytes_written.load(), 24u);
  auto stopped = stop_live_capture(std::move(*handle));
  ASSERT_TRUE(stopped);
  EXPECT_EQ(fs::file_size(capture_), 24u);
}

// [SECTION] The relay

TEST(LiveRelay, RefusesAnEngineOutsideTheSystemPaths) {
  pcaptest::TempDir dir;
  const std::string fake = dir.file("tcpdump");
  write_script(fake, "exit 0");
  // The three cases are a right name in the wrong place, a bare name without a directory, and a
  // path that starts like a system one but leads to a shell through "..".
  for (const auto& engine : {fake, std::string("tcpdump"), std::string("/usr/bin/../bin/sh")}) {
    auto r = pcaptest::run_process({TINDRAL_CAPTURE_RELAY, engine, "--version"});
    EXPECT_EQ(r.status, 2) << engine;
    EXPECT_NE(r.err.find("refusing to run"), std::string::npos) << r.err;
  }
}

TEST(LiveRelay, PassesOnOnlyCaptureCommandLines) {
  using V = std::vector<std::string>;
  const auto tcpdump = capture_engine_args("/usr/bin/tcpdump", "eth0", "port 53");
  const auto dumpcap = capture_engine_args("/usr/bin/dumpcap", "a/b", "");
  EXPECT_TRUE(is_capture_command_line("/usr/bin/tcpdump", tcpdump));
  // An interface called -z is accepted because it stands directly after -i, where it is a value
  // and not an option.
  EXPECT_TRUE(is_capture_command_line("/usr/bin/tcpdump", capture_engine_args("/usr/bin/tcpdump", "-z", "")));
  EXPECT_TRUE(is_capture_command_line("/usr/sbin/dumpcap", dumpcap));
  // The changed lines differ from an accepted one in a single point each: two words added at the
  // end, the output "-" at index 8 replaced by a file, and a filter with a leading space, which
  // capture_engine_args would have trimmed.
  V extra = tcpdump;
  extra.insert(extra.end(), {"-z", "/bin/sh"});
  V written = tcpdump;
  written[8] = "/etc/shadow";
  V untrimmed = tcpdump;
  untrimmed.back() = " port 53";
  EXPECT_FALSE(is_capture_command_line("/usr/bin/tcpdump", V{"--version"}));
  EXPECT_FALSE(is_capture_command_line("/usr/bin/tcpdump", V{}));
  // An empty filter after -f is refused because capture_engine_args leaves out -f altogether when
  // there is no filter.
  EXPECT_FALSE(is_capture_command_line("/usr/bin/dumpcap", V{"-i", "lo", "-P", "-q", "-w", "-", "-f", ""}));
  EXPECT_FALSE(is_capture_command_line("/usr/bin/tcpdump", extra));
  EXPECT_FALSE(is_capture_command_line("/usr/bin/tcpdump", written));
  EXPECT_FALSE(is_capture_command_line("/usr/bin/tcpdump", untrimmed));
  // Each engine accepts only its own form, so arguments built for one are refused for the other.
  EXPECT_FALSE(is_capture_command_line("/usr/bin/tcpdump", dumpcap));
  EXPECT_FALSE(is_capture_command_line("/usr/bin/dumpcap", tcpdump));
  if (fs::exists("/usr/bin/tcpdump")) {
    auto r = pcaptest::run_process({TINDRAL_CAPTURE_RELAY, "/usr/bin/tcpdump", "-w", "/tmp/x", "-z", "/bin/sh"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("refusing to run the engine with these arguments"), std::string::npos) << r.err;
  }
}

// [SECTION] Real captures on the loopback interface

class LiveLoopback : public LoopbackCaptureTest {
 protected:
  // Captures k datagrams to the sink's port with the given engine and checks the file with capinfos.
  void capture(LiveCaptureSystem sys, const std::string& engine_name, int k) {
    UdpSink sink;
    // The blanks around the filter are intended: the command line checked below must contain the
    // trimmed text.
    const std::string filter = "  udp port " + std::to_string(sink.port()) + " ";
    sys.engine_candidates = {"/usr/bin/" + engine_name, "/usr/sbin/" + engine_name};
    const std::string path = live_capture_file_path(dir_.file("indexes"), "lo");
    RecordingRunner recorder;
    // The default runner is replaced by a recording one so the command line can be checked. A
    // caller that sets its own runner must pass a RecordingRunner, because the cast below does not
    // check it.
    if (sys.runner == &system_process_runner()) sys.runner = &recorder;
    auto* recording = static_cast<RecordingRunner*>(sys.runner);
    std::atomic<int> notified{0};
    auto handle = start_live_capture("lo", path, filter, [&] { ++notified; }, false, sys);
    ASSERT_TRUE(handle) << handle.error().text();
    // The engine's command line, exactly (after pkexec and the relay for an elevated start).
    const std::string port_filter = "udp port " + std::to_string(sink.port());
    const std::vector<std::string> expected =
        engine_name == "dumpcap"
            ? std::vector<std::string>{"-i", "lo", "-P", "-q", "-w", "-", "-f", port_filter}
            : std::vector<std::string>{"--immediate-mode", "-i", "lo", "-U", "-n", "-s", "65535", "-w", "-", "--",
                                       port_filter};
    // An elevated start is recorded under pkexec, a direct one under the engine's path. The last
    // call is the capture, as a version probe may come before it.
    const auto calls = recording->calls_of(handle->elevated ? sys.pkexec : handle->engine);
    ASSERT_FALSE(calls.empty());
    const auto& call = calls.back();
    ASSERT_GE(call.size(), expected.size());
    // Only the tail is compared, since an elevated call has pkexec and the relay in front. The
    // element just before the tail must be the engine, which rules out extra arguments in between.
    EXPECT_EQ(std::vector<std::string>(call.end() - static_cast<std::ptrdiff_t>(expected.size()), call.end()), expected);
    EXPECT_EQ(call[call.size() - expected.size() - 1], handle->engine);
    EXPECT_EQ(live_capture_status(*handle).running, true);
    EXPECT_EQ(file_mode(path), 0600u);
    EXPECT_EQ(file_mode(dir_.file("indexes")), 0700u);
    ASSERT_TRUE(wait_until([&] { return handle->shared->bytes_written.load() >= 24; }));
    std::this_thread::sleep_for(200ms);  // the engine's filter is installed by the time the header is out
    sink.send_numbered(k);
    EXPECT_TRUE(wait_until([&] { return handle->shared->packets_written.load() >= std::uint64_t(k); }))
        << handle->shared->packets_written.load();
    EXPECT_EQ(live_capture_exit_reason(*handle), std::nullopt);
    auto stopped = stop_live_capture(std::move(*handle));
    ASSERT_TRUE(stopped) << stopped.error().text();
    EXPECT_EQ(stopped->capture_path, path);
    EXPECT_EQ(stopped->bytes_written, fs::file_size(path));
    // The writer notifies for the header as well as for each record, so the count exceeds k even
    // when k is 0.
    EXPECT_GT(notified.load(), k);
    pcaptest::expect_capinfos_format(path, "pcap");
    EXPECT_EQ(capinfos_packets(path), std::to_string(k));
  }
};

TEST_F(LiveLoopback, TcpdumpDirect) {
  capture(LiveCaptureSystem{}, "tcpdump", 5);
  // With no datagrams the capture holds only its header; the stop must still succeed and capinfos
  // must report 0 packets.
  capture(LiveCaptureSystem{}, "tcpdump", 0);
}

TEST_F(LiveLoopback, DumpcapDirect) {
  if (!fs::exists("/usr/bin/dumpcap")) GTEST_SKIP() << "dumpcap is not installed";
  capture(LiveCaptureSystem{}, "dumpcap", 3);
}

TEST_F(LiveLoopback, TcpdumpElevatedThroughTheRelay) {
  // Not root as far as the permission check knows, no getcap: the start is elevated. pkexec is a stand-in
  // that runs its arguments, so the real relay runs the real tcpdump and must end it when its input closes.
  LiveCaptureSystem sys;
  // The runner belongs to the test so that its calls can still be read after capture() returns;
  // the recorder inside capture() would be gone by then.
  RecordingRunner runner;
  sys.runner = &runner;
  sys.proc_status = dir_.file("status");
  pcaptest::write_file(sys.proc_status, "Uid:\t1000\t1000\t1000\t1000\n");
  sys.getcap_candidates = {};
  sys.pkexec = dir_.file("pkexec");
  write_script(sys.pkexec, "\"$@\"");  // stays the parent, as the note on the LiveStart stand-in says
  sys.relay = TINDRAL_CAPTURE_RELAY;
  capture(sys, "tcpdump", 4);
  // One pkexec call means that the capture went straight to the relay, without a grant attempt
  // before it.
  ASSERT_EQ(runner.calls_of(sys.pkexec).size(), 1u);
  EXPECT_EQ(runner.calls_of(sys.pkexec)[0][1], TINDRAL_CAPTURE_RELAY);
}

}  // namespace

}  // namespace live_capture_test
