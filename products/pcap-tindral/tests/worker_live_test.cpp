// The worker's live capture operations and its replay operation: refreshes over a stand-in engine that copies
// a FIFO the test writes to (waiting update, first index, appended and full mode, focus, stop, exit reasons),
// real captures with tcpdump and dumpcap on lo through the worker, and replays of an opened capture to a UDP
// receiver on 127.0.0.1 that the test starts.
//
// Sections: Frames · The stand-in engine · Real captures on lo through the worker · Replay through the worker.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend/live_ops.hpp"
#include "backend/session_ops.hpp"
#include "support/live_harness.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/worker_harness.hpp"

namespace worker_live_test {

namespace {

using namespace tindral;
using namespace livetest;
namespace fs = std::filesystem;

// [SECTION] Frames

std::string as_text(const pcaptest::ByteBuffer& bytes) { return std::string(bytes.begin(), bytes.end()); }

pcaptest::ByteBuffer udp_frame(std::uint16_t dport, std::string_view payload) {
  return pcaptest::ethernet(
      pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2"), 40000, dport, pcaptest::bytes_of(payload)),
      0x0800);
}

pcaptest::ByteBuffer tcp_frame(std::string_view payload, std::uint8_t flags) {
  return pcaptest::ethernet(pcaptest::ipv4_tcp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.3"),
                                               pcaptest::tcp_fields(40001, 80, flags), pcaptest::bytes_of(payload)),
                            0x0800);
}

// Packet i of the stand-in stream: UDP to port 5000 + i, every third one TCP instead, so that sorting by
// protocol changes the order.
std::string live_record(std::uint32_t i) {
  const auto frame = i % 3 == 0 ? tcp_frame("GET / HTTP/1.1\r\n\r\n", pcaptest::tcp_flags::kTcpAck)
                                : udp_frame(static_cast<std::uint16_t>(5000 + i), "live " + std::to_string(i));
  return pcaptest::classic_pcap_record({}, 1700000000 + i, 0, as_text(frame));
}

// [SECTION] The stand-in engine

// An engine that copies a FIFO to its standard output: the test decides when the header and each record
// arrive, and closing the FIFO ends the engine with exit status 0. The permission check sees root, so the
// start is direct.
class LiveOps : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    fifo_ = dir_.file("stream");
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    // Read and write: opening does not wait for the engine, and the engine sees the end only when we close.
    feed_ = Fd(::open(fifo_.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(feed_);
    engine_ = dir_.file("tcpdump");
    write_script(engine_, "[ \"$1\" = --version ] && exit 0\nexec cat " + fifo_);
    sys_.runner = &runner_;
    sys_.engine_candidates = {engine_};
    sys_.system_engines = {engine_};
    sys_.proc_status = dir_.file("status");
    pcaptest::write_file(sys_.proc_status, "Uid:\t0\t0\t0\t0\n");
    state_ = new_worker_state(dir_.path() / "indexes");
  }

  Result<LiveCaptureStatus> start(const std::string& interface = "eth0") {
    return handle_start_live_capture(state_, interface, "", false, sys_);
  }
  void feed(const std::string& bytes) {
    ASSERT_EQ(::write(feed_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Feeds the records of packets [from, to) (packet numbers count from 1) and waits until the writer has them
  // in the file.
  void feed_records(std::uint32_t from, std::uint32_t to) {
    std::string bytes;
    for (std::uint32_t i = from; i < to; ++i) bytes += live_record(i);
    feed(bytes);
    ASSERT_TRUE(wait_until([&] { return state_.live->shared->packets_written.load() == to - 1; }));
  }
  void feed_header() {
    feed(pcaptest::classic_pcap_header({}));
    ASSERT_TRUE(wait_until([&] { return state_.live->shared->bytes_written.load() == 24; }));
  }
  Result<LiveCaptureUpdate> refresh(const ViewParams& view = {}, std::optional<std::uint64_t> last_shown = {}) {
    return handle_refresh_live_capture(state_, view, last_shown);
  }
  static std::vector<std::int64_t> numbers(const std::vector<pcap::PacketListRow>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows) out.push_back(r.packet_number);
    return out;
  }

  std::string fifo_;
  Fd feed_;
  std::string engine_;
  RecordingRunner runner_;
  LiveCaptureSystem sys_;
  WorkerState state_;
};

TEST_F(LiveOps, StartThenTheWaitingUpdateCreatesNoIndexUntilTheHeaderIsThere) {
  // An open session ends when a capture starts; its scratch index goes with it.
  const std::string example = workertest::write_example_capture(dir_.file("example.pcap"));
  ASSERT_TRUE(handle_open_capture(state_, example, {}));
  ASSERT_EQ(workertest::scratch_files(state_.index_dir).size(), 2u);  // the index and its lock

  auto status = start("a/b");
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_TRUE(status->running);
  EXPECT_EQ(status->interface, "a/b");
  EXPECT_EQ(status->engine, fs::canonical(engine_).string());
  ASSERT_TRUE(status->capture_path);
  const fs::path capture(*status->capture_path);
  EXPECT_EQ(capture.parent_path(), state_.index_dir);
  EXPECT_TRUE(capture.filename().string().starts_with("live-a_b-")) << capture;
  EXPECT_EQ(file_mode(capture), 0600u);
  EXPECT_EQ(file_mode(state_.index_dir), 0700u);
  // The engine got the interface as requested.
  const auto calls = runner_.calls_of(fs::canonical(engine_).string());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back()[3], "a/b");
  EXPECT_FALSE(state_.session);
  EXPECT_EQ(state_.session_name, "Live · a/b");
  EXPECT_TRUE(workertest::scratch_files(state_.index_dir).empty());

  auto waiting = refresh();
  ASSERT_TRUE(waiting) << waiting.error().text();
  EXPECT_TRUE(waiting->status.running);
  EXPECT_EQ(waiting->session_name, "Live · a/b");
  EXPECT_EQ(waiting->capture_path, capture);
  EXPECT_FALSE(waiting->total || waiting->summary || waiting->capture || waiting->overview || waiting->page ||
               waiting->appended_rows || waiting->focus_detail || waiting->focus_fields);
  EXPECT_TRUE(workertest::scratch_files(state_.index_dir).empty());
  EXPECT_FALSE(state_.session);

  // The header alone opens the session: an empty page of an empty capture.
  feed_header();
  auto first = refresh({.limit = 0});
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_TRUE(state_.session);
  EXPECT_EQ(state_.session->live_indexed, 24u);
  ASSERT_TRUE(first->page);
  EXPECT_EQ(first->page->limit, 1u);  // a limit of 0 on 0 packets reads one row
  EXPECT_TRUE(first->page->rows.empty());
  EXPECT_EQ(first->total, 0u);
  ASSERT_TRUE(first->capture);
  EXPECT_EQ(first->capture->packet_count, 0u);
  EXPECT_TRUE(first->overview && first->summary);
  EXPECT_FALSE(first->focus_detail);
  const auto scratch = workertest::scratch_files(state_.index_dir);
  ASSERT_FALSE(scratch.empty());
  EXPECT_EQ(file_mode(state_.session->capture.index_path.string()), 0600u);
  const std::string wal = state_.session->capture.index_path.string() + "-wal";
  if (fs::exists(wal)) {
    EXPECT_EQ(file_mode(wal), 0600u);
  }
}

TEST_F(LiveOps, AppendedRowsFollowTheLastShownPacketAndFocusOnlyWithoutASelection) {
  ASSERT_TRUE(start());
  feed_header();
  feed_records(1, 6);
  auto full = refresh();  // no last shown packet yet: a page
  ASSERT_TRUE(full) << full.error().text();
  ASSERT_TRUE(full->page);
  EXPECT_FALSE(full->appended_rows);
  EXPECT_EQ(numbers(full->page->rows), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(full->total, 5u);
  ASSERT_TRUE(full->focus_detail);
  EXPECT_EQ(full->focus_detail->row.packet_number, 1);
  EXPECT_TRUE(full->focus_fields);
  EXPECT_EQ(full->status.packets, 5u);

  feed_records(6, 9);
  auto appended = refresh({}, 5);
  ASSERT_TRUE(appended) << appended.error().text();
  EXPECT_FALSE(appended->page);
  ASSERT_TRUE(appended->appended_rows);
  EXPECT_EQ(numbers(*appended->appended_rows), (std::vector<std::int64_t>{6, 7, 8}));
  EXPECT_EQ(appended->total, 8u);
  ASSERT_TRUE(appended->focus_detail);
  EXPECT_EQ(appended->focus_detail->row.packet_number, 6);
  ASSERT_TRUE(appended->capture);
  EXPECT_EQ(appended->capture->packet_count, 8u);
  EXPECT_EQ(appended->capture->source_text, state_.live->capture_path);

  // Nothing new: no rows, no focus. A selection: never a focus.
  auto idle = refresh({}, 8);
  ASSERT_TRUE(idle);
  EXPECT_TRUE(idle->appended_rows && idle->appended_rows->empty());
  EXPECT_FALSE(idle->focus_detail || idle->focus_fields);
  feed_records(9, 10);
  auto selected = refresh({.selected = 2}, 8);
  ASSERT_TRUE(selected);
  EXPECT_EQ(numbers(*selected->appended_rows), (std::vector<std::int64_t>{9}));
  EXPECT_FALSE(selected->focus_detail || selected->focus_fields);
  selected = refresh({.selected = 2});
  ASSERT_TRUE(selected && selected->page);
  EXPECT_FALSE(selected->focus_detail || selected->focus_fields);
}

TEST_F(LiveOps, SortedFilteredOrSearchedViewsGetAPageFromRowZero) {
  ASSERT_TRUE(start());
  feed_header();
  feed_records(1, 10);
  pcap::PacketFilter udp;
  udp.protocol = "UDP";
  struct Case {
    const char* name;
    ViewParams view;
    std::vector<std::int64_t> rows;
  };
  // Packets 3, 6 and 9 are TCP, the others UDP.
  const std::vector<Case> cases{
      {"sorted by protocol", {.offset = 4, .limit = 2, .sort = PacketSortColumn::Protocol},
       {3, 6, 9, 1, 2, 4, 5, 7, 8}},
      {"descending", {.offset = 7, .limit = 3, .descending = true}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"filtered", {.filter = udp, .offset = 3}, {1, 2, 4, 5, 7, 8}},
      {"searched", {.search = SearchQuery{"live 7", false, false}, .offset = 2}, {7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto update = refresh(c.view, 9);
    ASSERT_TRUE(update) << update.error().text();
    EXPECT_FALSE(update->appended_rows);
    ASSERT_TRUE(update->page);
    EXPECT_EQ(update->page->offset, 0u);
    EXPECT_EQ(numbers(update->page->rows), c.rows);
    EXPECT_EQ(update->total, c.rows.size());
    ASSERT_TRUE(update->focus_detail);
    EXPECT_EQ(update->focus_detail->row.packet_number, c.rows.front());
  }
  // A search of blanks is no search: the plain view appends.
  auto blank = refresh({.search = SearchQuery{"  ", false, false}}, 9);
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->appended_rows);
}

TEST_F(LiveOps, StopWithoutARefreshOpensTheFileAsACapture) {
  auto status = start();
  ASSERT_TRUE(status);
  feed_header();
  feed_records(1, 3);
  auto snapshot = handle_stop_live_capture(state_, {});
  ASSERT_TRUE(snapshot) << snapshot.error().text();
  EXPECT_FALSE(state_.live);
  EXPECT_EQ(snapshot->source_path, *status->capture_path);
  EXPECT_EQ(snapshot->session_name, fs::path(*status->capture_path).filename().string());
  EXPECT_EQ(snapshot->facts.packet_count, 2u);
  EXPECT_EQ(snapshot->page.rows.size(), 2u);
  EXPECT_FALSE(snapshot->is_sample);
  EXPECT_TRUE(fs::exists(*status->capture_path));  // live files are never deleted
  pcaptest::expect_capinfos_format(*status->capture_path, "pcap");

  auto again = handle_stop_live_capture(state_, {});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "No active live capture is running.");
}

TEST_F(LiveOps, StopBeforeTheEngineDeliveredAnythingFailsAndLeavesNoCapture) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(refresh());  // the waiting update
  auto snapshot = handle_stop_live_capture(state_, {});
  ASSERT_FALSE(snapshot);
  EXPECT_EQ(snapshot.error().text(), "No packets were observed on `eth0` before stopping.");
  EXPECT_FALSE(state_.live);
  EXPECT_FALSE(state_.session);
  EXPECT_TRUE(workertest::scratch_files(state_.index_dir).empty());
}

TEST_F(LiveOps, StopAfterRefreshesIndexesTheRestIntoTheSameSession) {
  auto status = start();
  ASSERT_TRUE(status);
  feed_header();
  feed_records(1, 4);
  ASSERT_TRUE(refresh());
  const fs::path index = state_.session->capture.index_path;
  feed_records(4, 7);
  auto snapshot = handle_stop_live_capture(state_, {});
  ASSERT_TRUE(snapshot) << snapshot.error().text();
  EXPECT_EQ(state_.session->capture.index_path, index);
  EXPECT_EQ(snapshot->facts.packet_count, 6u);
  EXPECT_EQ(snapshot->session_name, fs::path(*status->capture_path).filename().string());
  EXPECT_EQ(state_.session_name, snapshot->session_name);
  EXPECT_EQ(snapshot->baseline_secrets.packets_scanned, 6u);
  EXPECT_TRUE(state_.session->baseline_privacy);
  // The baselines are the snapshot's own scans: each ran once over the whole capture (and once at the refresh
  // for the overview and the summary).
  EXPECT_EQ(snapshot->secrets, snapshot->baseline_secrets);
  EXPECT_EQ(state_.session->computed, (ResultComputations{1, 1, 2, 2, 1, 1}));
  // That scan collected the identifier set of the whole file, which its own revision is not searched for.
  EXPECT_TRUE(state_.session->baseline_identifiers);
  EXPECT_EQ(residual_identifiers(*state_.session), nullptr);
  // Afterwards the refresh answers the empty status with the session's file.
  auto empty = refresh();
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->status.running);
  EXPECT_EQ(empty->capture_path, *status->capture_path);
}

TEST_F(LiveOps, AfterTheEngineEndedOneRefreshFailsWithTheReasonAndTheNextAnswersTheEmptyStatus) {
  ASSERT_TRUE(start());
  feed_header();
  feed_records(1, 3);
  ASSERT_TRUE(refresh());
  // One more record, then the engine reads the end of its input and exits with status 0.
  feed_records(3, 4);
  feed_ = Fd();
  ASSERT_TRUE(wait_until([&] {
    auto ended = state_.live->engine_process.try_wait();
    return state_.live->shared->stream_closed.load() && ended && ended->has_value();
  }));
  auto failed = refresh();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "Live capture process on `eth0` stopped unexpectedly (exit Some(0)).");
  EXPECT_FALSE(state_.live);
  // The session stays open with every record the engine wrote, the last one included.
  ASSERT_TRUE(state_.session);
  EXPECT_EQ(state_.session->capture.facts.packet_count, 3u);

  auto empty = refresh({}, 3);
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_EQ(empty->status, LiveCaptureStatus{});
  EXPECT_EQ(empty->session_name, "Live · eth0");
  EXPECT_EQ(empty->capture_path, state_.session->capture.source_path);
  EXPECT_EQ(empty->elapsed_ms, 0.0);
  EXPECT_FALSE(empty->total || empty->summary || empty->capture || empty->overview || empty->page ||
               empty->appended_rows || empty->focus_detail || empty->focus_fields);
}

TEST_F(LiveOps, FailedStartLeavesNoCaptureAndNoSession) {
  const std::string example = workertest::write_example_capture(dir_.file("example.pcap"));
  ASSERT_TRUE(handle_open_capture(state_, example, {}));
  sys_.engine_candidates = {dir_.file("missing-engine")};
  auto status = start();
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().text().starts_with("No packet capture engine")) << status.error().text();
  EXPECT_FALSE(state_.live);
  EXPECT_FALSE(state_.session);
  EXPECT_EQ(state_.session_name, "Live · eth0");
  EXPECT_TRUE(workertest::scratch_files(state_.index_dir).empty());
  // A refresh now answers the empty status with no file.
  auto empty = refresh();
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->status.running);
  EXPECT_TRUE(empty->capture_path.empty());
}

// [SECTION] Real captures on lo through the worker

class WorkerLiveLoopback : public LoopbackCaptureTest {
 protected:
  // Starts the engine on lo with the filter "  udp port P ", sends k datagrams to P, refreshes until the
  // table has them, stops, and checks the snapshot and the file.
  void capture(const std::string& engine_name, int k) {
    UdpSink sink;
    LiveCaptureSystem sys;
    RecordingRunner runner;
    sys.runner = &runner;
    sys.engine_candidates = {"/usr/bin/" + engine_name, "/usr/sbin/" + engine_name};
    WorkerState state = new_worker_state(dir_.path() / ("indexes-" + engine_name + std::to_string(k)));
    const std::string port_filter = "udp port " + std::to_string(sink.port());
    auto status = handle_start_live_capture(state, "lo", "  " + port_filter + " ", false, sys);
    ASSERT_TRUE(status) << status.error().text();
    const std::vector<std::string> expected =
        engine_name == "dumpcap"
            ? std::vector<std::string>{"-i", "lo", "-P", "-q", "-w", "-", "-f", port_filter}
            : std::vector<std::string>{"--immediate-mode", "-i", "lo", "-U", "-n", "-s", "65535", "-w", "-", "--",
                                       port_filter};
    const auto calls = runner.calls_of(status->engine);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(std::vector<std::string>(calls.back().begin() + 1, calls.back().end()), expected);
    EXPECT_TRUE(status->running);
    ASSERT_TRUE(status->capture_path);
    const std::string name = fs::path(*status->capture_path).filename().string();
    EXPECT_EQ(name.size(), std::string("live-lo-123456.pcap").size()) << name;
    EXPECT_TRUE(name.starts_with("live-lo-") && name.ends_with(".pcap")) << name;
    EXPECT_EQ(file_mode(*status->capture_path), 0600u);
    EXPECT_EQ(file_mode(state.index_dir), 0700u);

    if (k > 0) {
      ASSERT_TRUE(wait_until([&] { return state.live->shared->bytes_written.load() >= 24; }));
      std::this_thread::sleep_for(200ms);  // the engine's filter is installed by the time the header is out
      sink.send_numbered(k);
      std::optional<std::uint64_t> total;
      EXPECT_TRUE(wait_until([&] {
        auto update = handle_refresh_live_capture(state, ViewParams{}, std::nullopt);
        EXPECT_TRUE(update) << update.error().text();
        if (update) total = update->total;
        return update && total == std::uint64_t(k);
      }));
      EXPECT_EQ(total, std::uint64_t(k));
    }
    auto snapshot = handle_stop_live_capture(state, {});
    ASSERT_TRUE(snapshot) << snapshot.error().text();
    EXPECT_EQ(snapshot->session_name, name);
    EXPECT_EQ(snapshot->facts.packet_count, std::uint64_t(k));
    EXPECT_EQ(snapshot->page.rows.size(), std::size_t(k));
    pcaptest::expect_capinfos_format(*status->capture_path, "pcap");
    EXPECT_EQ(capinfos_packets(*status->capture_path), std::to_string(k));
  }
};

TEST_F(WorkerLiveLoopback, TcpdumpDatagramsReachTheSnapshot) {
  capture("tcpdump", 6);
  capture("tcpdump", 0);  // tcpdump writes its header when it ends: a session of 0 packets
}

TEST_F(WorkerLiveLoopback, DumpcapDatagramsReachTheSnapshot) {
  if (!fs::exists("/usr/bin/dumpcap") && !fs::exists("/usr/sbin/dumpcap")) GTEST_SKIP() << "dumpcap is not installed";
  capture("dumpcap", 3);
}

TEST_F(WorkerLiveLoopback, StartRefreshAndStopThroughTheWorkerThread) {
  workertest::WorkerHarness worker(dir_.path() / "indexes");
  WorkerEvent listed = worker.ask(requests::ListInterfaces{});
  auto* interfaces = workertest::as<events::InterfacesListed>(listed);
  ASSERT_TRUE(interfaces);
  ASSERT_FALSE(interfaces->interfaces.empty());
  EXPECT_EQ(interfaces->interfaces[0], (CaptureInterface{"any", "any", true, false}));
  EXPECT_NE(std::find(interfaces->interfaces.begin(), interfaces->interfaces.end(),
                      CaptureInterface{"lo", "lo (loopback)", true, true}),
            interfaces->interfaces.end());

  UdpSink sink;
  requests::StartLiveCapture start;
  start.interface = "lo";
  start.capture_filter = "udp port " + std::to_string(sink.port());
  WorkerEvent started = worker.ask(start);
  auto* running = workertest::as<events::LiveCaptureStarted>(started);
  ASSERT_TRUE(running);
  EXPECT_TRUE(running->status.running);
  std::optional<std::uint64_t> total;
  auto refreshed_total = [&] {
    requests::RefreshLiveCapture r;
    r.last_shown_packet = 0;
    WorkerEvent event = worker.ask(r);
    auto* refreshed = workertest::as<events::LiveCaptureRefreshed>(event);
    if (refreshed && refreshed->update) total = refreshed->update->total;
    return total;
  };
  // The session opens once the engine's header is out; by then its filter is installed.
  ASSERT_TRUE(wait_until([&] { return refreshed_total() == 0u; }));
  std::this_thread::sleep_for(200ms);
  sink.send_numbered(4);
  EXPECT_TRUE(wait_until([&] { return refreshed_total() == 4u; }));
  WorkerEvent stopped = worker.ask(requests::StopLiveCapture{});
  auto* session = workertest::as<events::SessionUpdated>(stopped);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->snapshot->facts.packet_count, 4u);
}

// [SECTION] Replay through the worker

class WorkerReplay : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    pcaptest::ClassicPcapWriter writer;
    writer.add(100, 0, as_text(udp_frame(53, "first")));
    writer.add(101, 0, as_text(tcp_frame("", pcaptest::tcp_flags::kTcpAck)));  // a pure ACK: skipped
    writer.add(102, 0, as_text(udp_frame(9000, "second")));
    writer.add(103, 0, as_text(udp_frame(53, "third")));
    writer.write(dir_.file("replay.pcap"));
    state_ = new_worker_state(dir_.path() / "indexes");
  }
  Result<ReplaySummary> replay(ReplayScope scope, const pcap::PacketFilter& filter = {},
                               std::optional<std::uint64_t> selected = std::nullopt) {
    ReplayOptions options;
    options.unpaced = true;
    options.target = "  " + rx_.target() + " ";
    options.scope = scope;
    return handle_replay_packets(state_, options, filter, selected);
  }
  pcaptest::LoopbackUdpSocket rx_;
  WorkerState state_;
};

TEST_F(WorkerReplay, ScopesChooseThePacketsWhosePayloadsAreSent) {
  auto none = replay(ReplayScope::All);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "No capture is currently open.");
  ASSERT_TRUE(handle_open_capture(state_, dir_.file("replay.pcap"), {}));

  state_.replay_stop->store(true);  // a stop left over from the last replay does not stop this one
  auto all = replay(ReplayScope::All);
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(rx_.drain(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_FALSE(all->stopped);
  EXPECT_EQ(all->target, rx_.target());
  EXPECT_EQ(all->packets_sent, 3u);
  EXPECT_EQ(all->packets_skipped, 1u);
  EXPECT_EQ(all->bytes_sent, 16u);
  EXPECT_FALSE(state_.replay_progress->copy().running);
  EXPECT_EQ(state_.replay_progress->copy().total, 4u);

  pcap::PacketFilter dns;
  dns.anyPort = 53;
  auto filtered = replay(ReplayScope::Filtered, dns);
  ASSERT_TRUE(filtered) << filtered.error().text();
  EXPECT_EQ(rx_.drain(), (std::vector<std::string>{"first", "third"}));

  auto one = replay(ReplayScope::Selected, dns, 3);
  ASSERT_TRUE(one) << one.error().text();
  EXPECT_EQ(rx_.drain(), (std::vector<std::string>{"second"}));

  auto unselected = replay(ReplayScope::Selected);
  ASSERT_FALSE(unselected);
  EXPECT_EQ(unselected.error().text(), "Select a packet before replaying a single frame.");
  auto unedited = replay(ReplayScope::Modified);
  ASSERT_FALSE(unedited);
  EXPECT_EQ(unedited.error().text(), "No packets selected in the active replay scope.");
  EXPECT_TRUE(rx_.drain().empty());
}

TEST_F(WorkerReplay, ThroughTheWorkerThread) {
  workertest::WorkerHarness worker(dir_.path() / "indexes");
  requests::OpenCapture open;
  open.path = dir_.file("replay.pcap");
  WorkerEvent opened = worker.ask(open);
  ASSERT_TRUE(workertest::as<events::SessionUpdated>(opened));
  requests::ReplayPackets r;
  r.options.unpaced = true;
  r.options.loops = 2;
  r.options.target = rx_.target();
  WorkerEvent finished = worker.ask(r);
  auto* summary = workertest::as<events::ReplayFinished>(finished);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->summary.packets_sent, 6u);
  EXPECT_EQ(summary->summary.loops_completed, 2u);
  EXPECT_EQ(rx_.drain(), (std::vector<std::string>{"first", "second", "third", "first", "second", "third"}));
}

}  // namespace

}  // namespace worker_live_test
