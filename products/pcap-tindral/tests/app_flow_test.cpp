// App over the real worker, pumped as the frame pumps it until a request is answered: the recent captures
// and the settings file after snapshots, the kept copy of a broken settings file, the scratch files after App
// is dropped, the latest view query winning over a slow worker, and a paced replay that a new capture ends.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/controller_requests.hpp"
#include "app/event_pump.hpp"
#include "support/app_harness.hpp"
#include "support/frames.hpp"
#include "support/loopback_udp.hpp"
#include "support/pcap_writer.hpp"
#include "support/synthetic.hpp"
#include "support/worker_harness.hpp"

namespace app_flow_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;
using namespace std::chrono_literals;
using pcaptest::read_file;
using pcaptest::write_file;
using tindraltest::AppTest;

std::string write_capture(const fs::path& path, std::uint64_t packets) {
  pcaptest::write_synthetic_capture(path.string(), {.packets = packets, .seed = packets});
  return path.string();
}

AppSettings settings_on_disk(const fs::path& file) {
  auto loaded = load_settings(file);
  EXPECT_TRUE(loaded.has_value() && loaded->has_value());
  return loaded && *loaded ? **loaded : AppSettings{};
}

TEST_F(AppTest, ACommandLineCaptureIsRecordedAfterItsFirstSnapshotAndTheExampleWritesNothing) {
  const std::string trace = write_capture(dir_.path() / "trace.pcap", 12);
  auto app = start(trace);
  ASSERT_TRUE(app);
  app->wall_clock = [] { return std::uint64_t{1000}; };
  ASSERT_TRUE(pump_until_answered(*app, RequestTicket{2, 2}));
  EXPECT_FALSE(app->busy_text.has_value());
  ASSERT_FALSE(app->interfaces.empty());  // the start-up listing survives the command-line open
  EXPECT_EQ(app->interfaces.front().name, "any");
  EXPECT_EQ(settings_on_disk(settings_file()).recent_captures,
            (std::vector<RecentCapture>{{"trace.pcap", trace, 12, 1000}}));

  // The same file again: one entry, the newer time; another capture goes in front.
  app->wall_clock = [] { return std::uint64_t{2000}; };
  const std::string other = write_capture(dir_.path() / "other.pcap", 5);
  for (const std::string& path : {trace, other, trace}) {
    open_capture_path(*app, path);
    ASSERT_TRUE(pump_until_answered(*app, *app->pending_operation));
  }
  EXPECT_EQ(settings_on_disk(settings_file()).recent_captures,
            (std::vector<RecentCapture>{{"trace.pcap", trace, 12, 2000}, {"other.pcap", other, 5, 2000}}));

  const auto before = workertest::identity(settings_file());
  load_sample_incident(*app);
  ASSERT_TRUE(pump_until_answered(*app, *app->pending_operation));
  EXPECT_TRUE(app->is_sample);
  EXPECT_EQ(workertest::identity(settings_file()), before);
}

TEST_F(AppTest, ABrokenSettingsFileIsKeptAsBackupAtTheFirstSnapshot) {
  fs::create_directories(settings_file().parent_path());
  const std::string broken = "{ \"schema_version\": 1, ";
  write_file(settings_file().string(), broken);
  const auto before = workertest::identity(settings_file());
  const std::string trace = write_capture(dir_.path() / "trace.pcap", 3);
  auto app = start(trace);
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->notice.has_value());
  EXPECT_EQ(app->notice->title, "Settings could not be loaded");
  EXPECT_EQ(workertest::identity(settings_file()), before);

  ASSERT_TRUE(pump_until_answered(*app, RequestTicket{2, 2}));
  EXPECT_EQ(read_file(settings_file().string() + ".bak"), broken);
  AppSettings expected;
  expected.recent_captures = app->settings.recent_captures;
  ASSERT_EQ(expected.recent_captures.size(), 1u);
  EXPECT_EQ(settings_on_disk(settings_file()), expected);
}

TEST_F(AppTest, NoScratchFileStaysAfterAppIsDropped) {
  auto app = start(write_capture(dir_.path() / "trace.pcap", 4));
  ASSERT_TRUE(app);
  ASSERT_TRUE(pump_until_answered(*app, RequestTicket{2, 2}));
  const auto scratch = workertest::scratch_files(index_dir());
  ASSERT_EQ(scratch.size(), 2u);  // the index and its lock
  EXPECT_TRUE(scratch[0].ends_with(".lock") && scratch[1].ends_with(".sqlite"));
  app.reset();
  EXPECT_EQ(workertest::scratch_files(index_dir()), std::vector<std::string>{});
}

TEST_F(AppTest, ThirtyViewQueriesToASlowWorkerReachItAsTheFirstAndTheLast) {
  std::atomic<int> queries{0};
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  auto app = start(write_capture(dir_.path() / "trace.pcap", 40),
                   log_.around([&](WorkerState& state, WorkerRequest request) {
                     if (std::holds_alternative<requests::QueryPackets>(request) && queries.fetch_add(1) == 0) {
                       std::unique_lock lock(mutex);
                       cv.wait(lock, [&] { return open; });
                     }
                     return dispatch_request(state, std::move(request));
                   }));
  ASSERT_TRUE(app);
  ASSERT_TRUE(pump_until_answered(*app, RequestTicket{2, 2}));
  for (std::uint64_t i = 0; i < 30; ++i) {
    app->query_offset = i;
    refresh_packet_query(*app);
    apply_worker_events(*app);
  }
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  cv.notify_all();
  const RequestTicket last{app->next_request_id - 1, app->generation};
  ASSERT_TRUE(pump_until(*app, [&] { return app->page.offset == 29; }));
  EXPECT_FALSE(app->notice.has_value());
  EXPECT_EQ(queries.load(), 2);
  EXPECT_EQ(app->page.offset, 29u);
  ASSERT_FALSE(app->page.rows.empty());
  EXPECT_EQ(app->page.rows.front().packet_number, 30);
  std::vector<std::uint64_t> offsets;
  for (const auto& entry : log_.entries()) {
    if (entry.kind == request_kind_v<requests::QueryPackets>) offsets.push_back(entry.ticket.request_id);
  }
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_EQ(offsets[1], last.request_id);
}

// Three UDP datagrams ten seconds apart to the receiver's port.
std::string write_paced_capture(const fs::path& path, int port) {
  const pcaptest::ClassicPcapFormat format;
  std::string file = pcaptest::classic_pcap_header(format);
  for (std::uint32_t i = 0; i < 3; ++i) {
    const auto frame = pcaptest::ethernet(
        pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2"), 40000, static_cast<std::uint16_t>(port),
                           pcaptest::bytes_of("paced " + std::to_string(i))),
        0x0800);
    file += pcaptest::classic_pcap_record(format, 1700000000 + 10 * i, 0,
                                          std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
  }
  write_file(path.string(), file);
  return path.string();
}

TEST_F(AppTest, OpeningAnotherCaptureEndsAPacedReplayAtOnce) {
  pcaptest::LoopbackUdpSocket receiver(5s);
  auto app = start(write_paced_capture(dir_.path() / "paced.pcap", receiver.port()));
  ASSERT_TRUE(app);
  ASSERT_TRUE(pump_until_answered(*app, RequestTicket{2, 2}));
  ReplayOptions options;
  options.target = receiver.target();
  app->replay_running = true;
  const RequestTicket replay = take_ticket(*app);
  begin_busy(*app, replay.request_id, replay.generation, "Replaying to " + options.target + "…");
  send_worker_request(*app, requests::ReplayPackets{replay, options, {}, std::nullopt});
  char first[64];
  ASSERT_GT(::recv(receiver.fd(), first, sizeof first, 0), 0);  // the replay is under way

  // The capture's packets are 10 s apart, so an open that waited for the replay's next packet would take
  // 10 s or more; an answer well inside that gap shows the replay was ended, not waited for, even on a
  // loaded machine.
  const auto opened_at = std::chrono::steady_clock::now();
  open_capture_path(*app, write_capture(dir_.path() / "next.pcap", 3));
  ASSERT_TRUE(pump_until_answered(*app, *app->pending_operation, 8s));
  EXPECT_LT(std::chrono::steady_clock::now() - opened_at, 8s);
  EXPECT_FALSE(app->replay_running);
  EXPECT_FALSE(app->notice.has_value());
  EXPECT_EQ(app->capture_title, "next.pcap");
}

}  // namespace

}  // namespace app_flow_test
