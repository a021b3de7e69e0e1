// The event pump over a worker link the test plays itself: events go in through the link's sender, the
// requests the pump sends come out of its receiver. The generation filter and the busy rule, the event rows
// that carry a rule of their own (notices, the failure's markers, the live refresh merge, the interface list)
// and the recent-capture list.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/controller_requests.hpp"
#include "app/event_pump.hpp"
#include "app/status_text.hpp"
#include "support/app_harness.hpp"

namespace event_pump_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tindral;
using tindraltest::AppTest;
using tindraltest::WorkerLink;

// Only the packet number is set and the other fields keep their defaults, so selection and merging
// are checked on numbers alone.
pcap::PacketListRow row(std::int64_t number) {
  pcap::PacketListRow r;
  r.packet_number = number;
  return r;
}

// The page total and the packet count both come from the number of rows, so the snapshot describes
// a capture that is loaded whole. The path is "/data/" plus the name, which the recent-capture
// checks rely on.
std::unique_ptr<SessionSnapshot> snapshot_of(std::string name, std::vector<std::int64_t> rows, bool sample = false) {
  auto snapshot = std::make_unique<SessionSnapshot>();
  snapshot->session_name = name;
  snapshot->source_path = "/data/" + name;
  snapshot->facts.source_text = "/data/" + name;
  snapshot->facts.packet_count = rows.size();
  for (std::int64_t n : rows) snapshot->page.rows.push_back(row(n));
  snapshot->page.total = static_cast<std::int64_t>(rows.size());
  snapshot->is_sample = sample;
  return snapshot;
}

// The base fixture supplies the context and the settings file. Its SetUp has to run before the App
// is linked, so an override in a derived test must keep that order.
class EventPumpTest : public tindraltest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The lambda reads now_ at each call, so the time stored in a recent-capture entry can be
    // compared exactly.
    app_.wall_clock = [this] { return now_; };
    link_ = link_app(app_);
  }

  App app_;
  WorkerLink link_;
  std::uint64_t now_ = 1700000000;
};

TEST_F(EventPumpTest, AnswersOfAnOlderGenerationAreDroppedUnseenNoticeIncluded) {
  app_.generation = 3;
  // The second number of a ticket is its generation, here 2 against the App's 3. The failure below
  // carries this very ticket, which shows that the generation is checked before the pending
  // ticket: even an exact match leaves the busy text alone.
  app_.pending_operation = RequestTicket{9, 2};
  app_.busy_text = "Indexing a.pcap…";
  link_.send(events::OperationFailed{{9, 2}, "Could not open capture", "gone"});
  link_.send(events::SessionUpdated{{10, 2}, snapshot_of("old.pcap", {1, 2})});
  apply_worker_events(app_);
  EXPECT_FALSE(app_.notice.has_value());
  EXPECT_EQ(app_.busy_text, "Indexing a.pcap…");
  EXPECT_EQ(app_.capture_title, "Ready — Capture or Open PCAP");

  // The interface list passes whatever its generation; an older replay's end only ends the replay.
  app_.replay_running = true;
  link_.send(events::InterfacesListed{{1, 1}, {{"any", "any", true, false}, {"lo", "lo (loopback)", true, true}}});
  // Only the running flag is taken from this outdated answer; its summary and its notice are both
  // withheld.
  link_.send(events::ReplayFinished{{11, 2}, ReplaySummary{"127.0.0.1:9", 3, 0, 15, 1.2, 1, false, false}});
  apply_worker_events(app_);
  ASSERT_EQ(app_.interfaces.size(), 2u);
  EXPECT_EQ(app_.interfaces[0].name, "any");
  EXPECT_FALSE(app_.replay_running);
  EXPECT_FALSE(app_.notice.has_value());
  EXPECT_FALSE(app_.replay_summary.has_value());
}

TEST_F(EventPumpTest, OnlyTheAnswerToThePendingTicketEndsTheBusyText) {
  app_.pending_operation = RequestTicket{5, 1};
  app_.busy_text = "Rebuilding tindral pipeline…";
  // Ticket 4 is not the pending 5 but its generation is current, so the preview is stored while
  // the busy text stays.
  link_.send(events::RulePreviewed{{4, 1}, {}});
  apply_worker_events(app_);
  EXPECT_EQ(app_.busy_text, "Rebuilding tindral pipeline…");
  EXPECT_TRUE(app_.rule_preview.has_value());
  // The match is by ticket and not by kind of event: a brief ends the busy text of a pipeline
  // rebuild because it carries ticket 5.
  link_.send(events::AiBriefReady{{5, 1}, AiBriefDocument{"brief", 2, 0, 0, 0, 0}});
  apply_worker_events(app_);
  EXPECT_FALSE(app_.busy_text.has_value());
  EXPECT_FALSE(app_.pending_operation.has_value());
  EXPECT_EQ(app_.ai_brief.text, "brief");
}

TEST_F(EventPumpTest, NoticesOfTheReplayExportAndSaveAnswers) {
  struct Case {
    const char* name;
    WorkerEvent event;
    StatusNotice notice;
  };
  ExportOutcome unverified;
  unverified.output_path = "/out/clean.pcap";
  unverified.result.packets_written = 7;
  // Filled with push_back because an event can own its payload through a unique_ptr and so cannot
  // be copied out of an initializer list.
  std::vector<Case> cases;
  cases.push_back({"replay", events::ReplayFinished{{1, 1}, ReplaySummary{"127.0.0.1:9999", 3, 0, 15, 1.2, 1, false, false}},
                   StatusNotice::success("Packet replay complete", "Sent 3 pkts (15 B) to 127.0.0.1:9999 in 1.2 ms (0 skipped)")});
  // The time is printed with one decimal, so 0.04 ms reads 0.0; with 0 packets sent and 4 skipped
  // the notice is a warning.
  cases.push_back({"nothing sent", events::ReplayFinished{{1, 1}, ReplaySummary{"127.0.0.1:9999", 0, 4, 0, 0.04, 0, false, true}},
                   StatusNotice::warning("Replay stopped", "Sent 0 pkts (0 B) to 127.0.0.1:9999 in 0.0 ms (4 skipped)")});
  cases.push_back({"export", events::CaptureExported{{1, 1}, std::make_unique<ExportOutcome>(unverified)},
                   StatusNotice::success("Capture exported (not verified)", "Wrote clean.pcap (7 pkts)")});
  cases.push_back({"saved", events::OperationSucceeded{{1, 1}, "AI brief saved", "/home/a/brief.md"},
                   StatusNotice::success("AI brief saved", "Saved brief.md")});
  // The notice shows only the last part of a path. "/" has none, so the word "file" stands in for
  // it.
  cases.push_back({"saved, no name", events::OperationSucceeded{{1, 1}, "Recipe saved", "/"},
                   StatusNotice::success("Recipe saved", "Saved file")});
  for (Case& c : cases) {
    app_.notice.reset();
    // The move empties the event, so only the name and the expected notice of the case may be read
    // after this.
    link_.send(std::move(c.event));
    apply_worker_events(app_);
    EXPECT_EQ(app_.notice, c.notice) << c.name;
  }
  // Checked after the loop, so this also shows that the later save answers leave the stored export
  // and replay results in place.
  EXPECT_TRUE(app_.last_export.has_value());
  EXPECT_TRUE(app_.replay_summary.has_value());
}

TEST_F(EventPumpTest, AFailureClearsEveryInFlightMarkerAndShowsTheError) {
  // No operation is pending here, so the markers must be cleared by the failure itself and not by
  // a matching ticket.
  app_.live_refresh_in_flight = app_.live_refresh_pending = app_.loading_more = app_.replay_running = true;
  app_.replay_progress.running = true;
  app_.live.running = true;
  link_.send(events::OperationFailed{{1, 1}, "Capture worker error", "boom"});
  apply_worker_events(app_);
  EXPECT_FALSE(app_.live_refresh_in_flight || app_.live_refresh_pending || app_.loading_more ||
               app_.replay_running || app_.replay_progress.running || app_.live.running);
  EXPECT_EQ(app_.notice, StatusNotice::error("Capture worker error", "boom"));
}

TEST_F(EventPumpTest, ASnapshotSelectsRecordsTheCaptureAndRepeatsTheSearch) {
  app_.selected_packet = 99;
  app_.search = SearchQuery{"GET", false, true};
  // The new capture also has a packet 4. If the marker survived, the form would take the old
  // capture's bytes as already synced for that number.
  app_.form.hex_synced_for = 4;
  link_.send(events::SessionUpdated{{1, 1}, snapshot_of("trace.pcap", {3, 4, 5})});
  apply_worker_events(app_);
  EXPECT_EQ(app_.capture_title, "trace.pcap");
  EXPECT_EQ(app_.selected_packet, 3u);  // 99 is not loaded
  EXPECT_FALSE(app_.form.hex_synced_for.has_value());
  ASSERT_EQ(app_.settings.recent_captures.size(), 1u);
  EXPECT_EQ(app_.settings.recent_captures[0], (RecentCapture{"trace.pcap", "/data/trace.pcap", 3, now_}));
  // The file on disk must equal the settings in memory as soon as the event is applied; no later
  // save is needed.
  EXPECT_EQ(pcaptest::read_file(settings_file().string()), serialize_settings(app_.settings));

  auto sent = link_.take_requests();
  ASSERT_EQ(sent.size(), 1u);
  auto* search = std::get_if<requests::SearchPackets>(&sent[0]);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->text, "GET");
  EXPECT_TRUE(search->case_sensitive);
  // The search carries the new selection, so the snapshot's rows and selection must be applied
  // before the request is built; otherwise 99 would be sent.
  EXPECT_EQ(search->view.selected, 3u);
  EXPECT_EQ(search->ticket, (RequestTicket{1, 1}));

  // The example capture writes nothing.
  fs::remove(settings_file());
  // Without this the second snapshot would repeat the search as well.
  app_.search.reset();
  link_.send(events::SessionUpdated{{1, 1}, snapshot_of("checkout-incident.pcap", {1}, true)});
  apply_worker_events(app_);
  EXPECT_FALSE(fs::exists(settings_file()));
  EXPECT_EQ(app_.settings.recent_captures.size(), 1u);
}

TEST_F(EventPumpTest, TheRecentListKeepsOneEntryPerPathNewestFirstAndAtMostEight) {
  AppSettings settings;
  for (int i = 0; i < 12; ++i) {
    settings.recent_captures.push_back({"c", "/c" + std::to_string(i), 1, 1});
  }
  // The old /c5 leaves its place and the new one goes to the front: c5, c0, c1, c2, c3, c4, c6,
  // c7. The cut at eight then drops /c8 to /c11.
  record_recent_capture(settings, "n", "/c5", 40, 9);
  ASSERT_EQ(settings.recent_captures.size(), 8u);
  EXPECT_EQ(settings.recent_captures[0], (RecentCapture{"n", "/c5", 40, 9}));
  EXPECT_EQ(settings.recent_captures[1].path, "/c0");
  EXPECT_EQ(settings.recent_captures[6].path, "/c6");
  EXPECT_EQ(settings.recent_captures[7].path, "/c7");
  // Recording the path that is already first replaces its count and time, 40 to 41 and 9 to 10,
  // without adding an entry.
  record_recent_capture(settings, "n", "/c5", 41, 10);
  EXPECT_EQ(settings.recent_captures[0], (RecentCapture{"n", "/c5", 41, 10}));
  EXPECT_EQ(std::count_if(settings.recent_captures.begin(), settings.recent_captures.end(),
                          [](const RecentCapture& r) { return r.path == "/c5"; }),
            1);
}

TEST_F(EventPumpTest, ALiveRefreshMergesRowsAndAStoppedOneOnlyClearsTheFlag) {
  app_.live = LiveCaptureStatus{"lo", "tcpdump", std::nullopt, 0, 0, true};
  const std::vector<pcap::PacketListRow> first{row(1)};
  change_loaded_rows(app_.page, RowsChange::Replace, PageRows{first, 1, 0, 0});
  app_.live_refresh_in_flight = true;
  auto update = std::make_unique<LiveCaptureUpdate>();
  update->status = LiveCaptureStatus{"lo", "tcpdump", "/i/live-lo-abc123.pcap", 300, 5, true};
  update->session_name = "Live · lo";
  update->capture_path = "/i/live-lo-abc123.pcap";
  update->total = 5;
  // Appended to the loaded row 1, these make three rows, while the total comes from the update and
  // not from the row count.
  update->appended_rows = std::vector<pcap::PacketListRow>{row(2), row(3)};
  link_.send(events::LiveCaptureRefreshed{{1, 1}, std::move(update)});
  apply_worker_events(app_);
  EXPECT_FALSE(app_.live_refresh_in_flight);
  EXPECT_TRUE(app_.live_refresh_pending);  // packet 3 of 5: more wait
  EXPECT_EQ(app_.page.rows.size(), 3u);
  EXPECT_EQ(app_.page.total, 5);
  EXPECT_EQ(app_.source_text, "/i/live-lo-abc123.pcap");
  EXPECT_EQ(app_.live.packets, 5u);

  // The status is left at its defaults. The packet count staying at 5 shows that it is not copied
  // over the last known one, and row 4 is not merged.
  auto stopped = std::make_unique<LiveCaptureUpdate>();
  stopped->appended_rows = std::vector<pcap::PacketListRow>{row(4)};
  link_.send(events::LiveCaptureRefreshed{{1, 1}, std::move(stopped)});
  apply_worker_events(app_);
  EXPECT_FALSE(app_.live.running);
  EXPECT_EQ(app_.live.packets, 5u);
  EXPECT_EQ(app_.page.rows.size(), 3u);
}

TEST_F(EventPumpTest, AnInterfaceListWithoutTheChosenOneSelectsTheFirst) {
  app_.capture_interface = "eth9";
  link_.send(events::InterfacesListed{{1, 1}, {{"any", "any", true, false}, {"lo", "lo (loopback)", true, true}}});
  apply_worker_events(app_);
  EXPECT_EQ(app_.capture_interface, "any");
  app_.capture_interface = "lo";
  // An empty list offers no first entry to fall back on, so the earlier choice is kept.
  link_.send(events::InterfacesListed{{1, 1}, {}});
  apply_worker_events(app_);
  EXPECT_EQ(app_.capture_interface, "lo");
}

TEST_F(EventPumpTest, ApplyRulePushesItsUndoSnapshotEvenWhenTheSendFails) {
  app_.rules = {pcap::PcapEditRule{}};
  link_.close_requests();  // the worker's end is gone: the send restarts the worker
  apply_rule(app_, pcap::PcapEditRule{});
  ASSERT_EQ(app_.history.undo.size(), 1u);
  // One rule is the length of the list before the call, which is what an undo has to bring back.
  EXPECT_EQ(app_.history.undo[0].size(), 1u);
  EXPECT_EQ(app_.notice, StatusNotice::error(kWorkerRestartedTitle, kWorkerRestartedDetail));
  EXPECT_FALSE(app_.busy_text.has_value());  // the dropped request's busy text goes with it
  EXPECT_EQ(status_bar_text(*ctx_, app_),
            "Background worker restarted — The capture worker stopped unexpectedly and has been restarted.");
}

// Runs on the plain fixture because it needs the real worker from start() and not a link played by
// the test.
TEST_F(AppTest, TheEventPumpOfAnEndedWorkerRestartsItWithoutANotice) {
  auto app = start();
  ASSERT_TRUE(app);
  // A copy, since the restart replaces the worker; a different signal in the App is how the loop
  // below recognises the new one.
  const auto ended = app->worker->exit_signal;
  app->worker->requests.reset();  // the worker's loop ends once its queue is served
  ASSERT_TRUE(ended->wait_ended(10s));
  app->busy_text = "Indexing trace.pcap…";
  while (app->worker->exit_signal == ended) {
    // The count is read before the pump runs, so a repaint asked for during the call ends the wait
    // at once and is not missed.
    const int seen = ctx_->repaints();
    apply_worker_events(*app);
    if (app->worker->exit_signal == ended) ctx_->wait_repaints_above(seen, 100ms);
  }
  EXPECT_FALSE(app->notice.has_value());
  EXPECT_FALSE(app->busy_text.has_value());
  // The sender was reset above, so having one again shows that the new worker can take requests.
  ASSERT_TRUE(app->worker->requests.has_value());
}

}  // namespace

}  // namespace event_pump_test
