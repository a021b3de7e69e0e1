// The worker thread and its protocol, driven through the two channels: one event per request with its ticket,
// the failure barrier, back-pressure on the event channel, the end of the loop and the thread's name.
//
// Sections: Vocabulary · One event per kind on a fresh worker · Failure barrier · Back-pressure · End of the loop.
#include <pthread.h>

#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.hpp"
#include "support/worker_harness.hpp"

namespace worker_protocol_test {

namespace {

using namespace workertest;
using namespace std::chrono_literals;

// [SECTION] Vocabulary

TEST(WorkerProtocol, KindNumbersFollowTheProtocolOrder) {
  // A kind number is the position of the request type in its variant, since a request's index() is
  // compared with it further down. These checks run at compile time, so inserting or moving a
  // request type ahead of one of the pinned ones breaks the build here.
  static_assert(request_kind_v<requests::OpenSampleIncident> == 0);
  static_assert(request_kind_v<requests::SetPacketMark> == 5);
  static_assert(request_kind_v<requests::GenerateAiBrief> == 15);
  static_assert(request_kind_v<requests::ListInterfaces> == 22);
  static_assert(request_kind_v<requests::SearchPackets> == 26);
  static_assert(request_kind_v<requests::ReplayPackets> == 29);
  static_assert(event_kind_v<events::SessionUpdated> == 0);
  static_assert(event_kind_v<events::SearchCompleted> == 9);
  static_assert(event_kind_v<events::OperationFailed> == 13);
  // Titles are looked up by kind number: 14 is EditTimestamps and 18 is ExportReviewPdf. A kind
  // without a title of that sort gives an empty text, as 22 (ListInterfaces) does for failures and
  // 16 (ExportCapture) for successes.
  EXPECT_EQ(request_failure_title(14), "Could not apply timestamp tindral");
  EXPECT_EQ(request_failure_title(22), "");
  EXPECT_EQ(request_success_title(18), "Artifact Review PDF exported");
  EXPECT_EQ(request_success_title(16), "");
  // The last kind is 29, so 30 is the first number outside the table and must give an empty text
  // too.
  EXPECT_EQ(request_failure_title(30), "");
}

// Checks the two wrappers directly, without a worker: each turns a Result and a ticket into one
// event, and whether the Result holds an error or a value decides the kind of event.
TEST(WorkerProtocol, WrappersCarryTheTicketAndTheTitles) {
  const RequestTicket ticket{41, 3};
  // An error becomes OperationFailed: the title is the one passed in and the error's own text
  // becomes the detail.
  WorkerEvent failed = make_snapshot_event(ticket, "Could not open capture", fail("boom"));
  auto* f = std::get_if<events::OperationFailed>(&failed);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ticket, ticket);
  EXPECT_EQ(f->title, "Could not open capture");
  EXPECT_EQ(f->detail, "boom");

  // This wrapper takes both titles, the one for success first. The string inside the successful
  // Result becomes the detail, which is how a saved file's path reaches the receiver.
  WorkerEvent notice = make_notice_event(ticket, "Sanitization recipe saved", "Could not save recipe",
                                         Result<std::string>("/tmp/r.json"));
  auto* s = std::get_if<events::OperationSucceeded>(&notice);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ticket, ticket);
  EXPECT_EQ(s->title, "Sanitization recipe saved");
  EXPECT_EQ(s->detail, "/tmp/r.json");

  // A snapshot takes the success branch, so the failure title "x" has no place in the event.
  WorkerEvent snapshot = make_snapshot_event(ticket, "x", SessionSnapshot{});
  auto* u = std::get_if<events::SessionUpdated>(&snapshot);
  ASSERT_NE(u, nullptr);
  EXPECT_NE(u->snapshot, nullptr);
}

// [SECTION] One event per kind on a fresh worker

// One row per request kind: the request, the kind of its answer, and for a failure its title and detail.
// An empty detail accepts any text (operations that are still stubs answer their own).
struct KindRow {
  // Shown through SCOPED_TRACE, so that a failed check inside the loop names its request kind.
  const char* name;
  std::function<WorkerRequest(const fs::path& dir)> make;  // dir: the row's own temporary folder
  // Index of the expected event within the event variant, compared with event.index().
  std::size_t answer;
  // Compared for OperationFailed only. Rows with another answer leave it empty, and a success
  // title is checked against the title lookup instead.
  std::string title;
  std::string detail;
};

// Makes the factory for a row whose request needs nothing from the temporary folder. With the
// default argument a row names only the type and sends a value-initialised request; OpenCapture
// passes a prepared one.
template <class R>
std::function<WorkerRequest(const fs::path&)> request_of(R request = R{}) {
  // The request is captured by value, so the factory stays valid after the local it was built from
  // is gone, and each call returns a fresh copy.
  return [request](const fs::path&) { return WorkerRequest(request); };
}

constexpr std::size_t kFailed = event_kind_v<events::OperationFailed>;
// Compared word for word in the rows that use it, so changing the message in the worker means
// changing it here too.
const std::string kNoCapture = "No capture is currently open.";

// The rows stand in kind order, because the test uses a row's position as its kind number. A new
// request type needs its row at the same position as in the variant.
std::vector<KindRow> fresh_worker_rows() {
  requests::OpenCapture missing;
  missing.path = "/nonexistent/worker-test/capture.pcap";
  return {
      {"OpenSampleIncident", request_of<requests::OpenSampleIncident>(), event_kind_v<events::SessionUpdated>, "", ""},
      {"OpenCapture", request_of(missing), kFailed, "Could not open capture", ""},
      {"QueryPackets", request_of<requests::QueryPackets>(), kFailed, "Packet query failed", kNoCapture},
      {"LoadMorePackets", request_of<requests::LoadMorePackets>(), kFailed, "Could not load more packets", kNoCapture},
      {"InspectPacket", request_of<requests::InspectPacket>(), kFailed, "Could not inspect packet", kNoCapture},
      {"SetPacketMark", request_of<requests::SetPacketMark>(), kFailed, "Could not update packet mark", ""},
      {"ApplyRule", request_of<requests::ApplyRule>(), kFailed, "Could not apply tindral rule", ""},
      {"PreviewRule", request_of<requests::PreviewRule>(), kFailed, "Rule preview failed", ""},
      {"ToggleRule", request_of<requests::ToggleRule>(), kFailed, "Could not toggle tindral rule", ""},
      {"RemoveRule", request_of<requests::RemoveRule>(), kFailed, "Could not remove tindral rule", ""},
      {"RebuildPipeline", request_of<requests::RebuildPipeline>(), kFailed, "Could not rebuild tindral pipeline", ""},
      {"ApplyRecipePreset", request_of<requests::ApplyRecipePreset>(), kFailed, "Could not apply sanitization recipe",
       ""},
      {"SavePacketBytes", request_of<requests::SavePacketBytes>(), kFailed, "Could not save packet bytes", ""},
      {"ResetPacketBytes", request_of<requests::ResetPacketBytes>(), kFailed, "Could not reset packet bytes", ""},
      {"EditTimestamps", request_of<requests::EditTimestamps>(), kFailed, "Could not apply timestamp tindral", ""},
      {"GenerateAiBrief", request_of<requests::GenerateAiBrief>(), kFailed, "AI brief generation failed", kNoCapture},
      {"ExportCapture", request_of<requests::ExportCapture>(), kFailed, "PCAP export failed", kNoCapture},
      {"ExportManifest", request_of<requests::ExportManifest>(), kFailed, "Audit manifest export failed", kNoCapture},
      {"ExportReviewPdf", request_of<requests::ExportReviewPdf>(), kFailed, "PDF export failed", kNoCapture},
      {"SaveAiBrief", request_of<requests::SaveAiBrief>(), kFailed, "AI Brief save failed", kNoCapture},
      {"SaveRecipe",
       [](const fs::path& dir) {
         // SaveRecipe succeeds without an open capture. It writes into the row's own folder, and
         // the test then checks that the file named in the answer exists.
         return WorkerRequest(
             requests::SaveRecipe{{}, (dir / "r.json").string(), {"pcap-tindral.recipe.v1", "", "", {}}});
       },
       event_kind_v<events::OperationSucceeded>, "", ""},
      {"LoadRecipe",
       [](const fs::path& dir) {
         // The file is not created beforehand, so the load fails with the system's error 2, whose
         // text the row compares exactly.
         requests::LoadRecipe load;
         load.path = (dir / "missing.json").string();
         return WorkerRequest(load);
       },
       kFailed, "Could not load recipe", "No such file or directory (os error 2)"},
      {"ListInterfaces", request_of<requests::ListInterfaces>(), event_kind_v<events::InterfacesListed>, "", ""},
      // A file where the index folder belongs fails the start before any engine runs, so the answer does not
      // hang on how soon a real engine gives up on an unusable interface.
      {"StartLiveCapture",
       [](const fs::path& dir) {
         // This is the same path that the test hands the harness as its index folder. The factory
         // runs after the harness is built, so the row also depends on a new worker not having
         // made that folder yet.
         pcaptest::write_file((dir / "indexes").string(), "not a folder");
         return WorkerRequest(requests::StartLiveCapture{{}, "lo", "", false});
       },
       kFailed, "Live capture unavailable", "Not a directory (os error 20)"},
      {"RefreshLiveCapture", request_of<requests::RefreshLiveCapture>(), event_kind_v<events::LiveCaptureRefreshed>,
       "", ""},
      {"StopLiveCapture", request_of<requests::StopLiveCapture>(), kFailed, "Live capture stopped without packets", ""},
      {"SearchPackets", request_of<requests::SearchPackets>(), kFailed, "Search error", kNoCapture},
      {"ReplaceInPacket", request_of<requests::ReplaceInPacket>(), kFailed, "Replace failed", ""},
      {"ApplyFieldEdits", request_of<requests::ApplyFieldEdits>(), kFailed, "Could not apply field edits", ""},
      {"ReplayPackets", request_of<requests::ReplayPackets>(), kFailed, "Packet replay failed", ""},
  };
}

TEST(WorkerProtocol, EveryKindOnAFreshWorkerAnswersOneEventWithItsTicket) {
  const std::vector<KindRow> rows = fresh_worker_rows();
  // A request kind added without a row stops the test here, before its position could be matched
  // with the wrong row.
  ASSERT_EQ(rows.size(), kWorkerRequestKinds);
  for (std::size_t kind = 0; kind < rows.size(); ++kind) {
    const KindRow& row = rows[kind];
    SCOPED_TRACE(row.name);
    // Each row has its own folder and worker, so no session or file left by an earlier row can
    // change an answer. The folder is declared first and therefore outlives the worker that uses
    // it.
    pcaptest::TempDir dir;
    WorkerHarness worker(dir.path() / "indexes");
    WorkerRequest request = row.make(dir.path());
    // Catches a row in the wrong place, which the size check above cannot see.
    ASSERT_EQ(request.index(), kind);
    // The ticket is set by hand and sent on the raw channel instead of through the harness, whose
    // numbering starts at 1. A ticket of 100 and 5 in the answer can thus only come from this
    // request.
    set_request_ticket(request, RequestTicket{100, 5});
    ASSERT_TRUE(worker.requests().send(std::move(request)));
    WorkerEvent event = worker.receive();
    EXPECT_EQ(event_ticket(event), (RequestTicket{100, 5}));
    // An assertion, because the checks below do nothing for an event of another kind and would let
    // a wrong answer pass.
    ASSERT_EQ(event.index(), row.answer);
    if (auto* failed = std::get_if<events::OperationFailed>(&event)) {
      EXPECT_EQ(failed->title, row.title);
      // The table's title and the lookup by kind must agree, so neither can change alone.
      EXPECT_EQ(failed->title, request_failure_title(kind));
      if (!row.detail.empty()) {
        EXPECT_EQ(failed->detail, row.detail);
      }
      // Also covers the rows with an empty expected detail: their text is free, but there must be
      // some.
      EXPECT_FALSE(failed->detail.empty());
    }
    if (auto* done = std::get_if<events::OperationSucceeded>(&event)) {
      EXPECT_EQ(done->title, request_success_title(kind));
      // For a success the detail is used as a path, and the file has to be there by the time the
      // answer arrives.
      EXPECT_TRUE(fs::exists(done->detail)) << done->detail;
    }
    // Finishing comes before the look at the queue, since a worker still running could add a
    // second event after an empty result.
    worker.finish();
    // Exactly one answer: nothing else was queued before the worker ended.
    EXPECT_FALSE(worker.events().try_recv().has_value());
  }
}

// [SECTION] Failure barrier

TEST(WorkerProtocol, AThrowingOperationGivesOneWorkerErrorAndTheNextRequestIsServed) {
  pcaptest::TempDir dir;
  // A plain int is enough: the dispatcher counts on the worker's thread, and the test reads the
  // number only after finish().
  int calls = 0;
  WorkerHarness worker(dir.path(), [&calls](WorkerState& state, WorkerRequest request) -> WorkerEvent {
    // Counted before the throws, so the calls that fail are included in the total.
    ++calls;
    // Two different exception types are thrown, one per round, and both must end in the same
    // answer.
    if (std::holds_alternative<requests::InspectPacket>(request)) throw std::bad_alloc();
    if (std::holds_alternative<requests::LoadMorePackets>(request)) throw std::logic_error("broken invariant");
    return dispatch_request(state, std::move(request));
  });
  for (int round = 0; round < 2; ++round) {
    const RequestTicket ticket = worker.send(round == 0 ? WorkerRequest(requests::InspectPacket{})
                                                        : WorkerRequest(requests::LoadMorePackets{}));
    WorkerEvent event = worker.receive();
    auto* failed = as<events::OperationFailed>(event);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->ticket, ticket);
    EXPECT_EQ(failed->title, "Capture worker error");
    // The text is fixed, so the exception's own message, such as "broken invariant", does not
    // reach the receiver.
    EXPECT_EQ(failed->detail, "An unexpected error occurred while processing the capture.");

    // ListInterfaces needs no open capture, which makes it a simple proof that the loop survived
    // the exception.
    WorkerEvent next = worker.ask(requests::ListInterfaces{});
    EXPECT_NE(as<events::InterfacesListed>(next), nullptr);
  }
  worker.finish();
  // Two rounds of two requests, one throwing and one served, make four calls; a failed request
  // that was retried would raise the number.
  EXPECT_EQ(calls, 4);
}

// [SECTION] Back-pressure

TEST(WorkerProtocol, WithSixteenUnreadEventsTheWorkerBlocksOnTheSeventeenthSend) {
  pcaptest::TempDir dir;
  // Atomic because the test polls it while the worker's thread is still counting.
  std::atomic<int> dispatched{0};
  WorkerHarness worker(dir.path(), [&dispatched](WorkerState& state, WorkerRequest request) {
    // Counted before the operation runs, so 17 means that the last request was taken, not that its
    // answer was sent.
    dispatched.fetch_add(1);
    return dispatch_request(state, std::move(request));
  });
  for (int i = 0; i < 17; ++i) worker.send(requests::ListInterfaces{});
  // One deadline serves both waiting loops, so a stuck worker fails the checks that follow instead
  // of hanging the test in a loop.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (dispatched.load() < 17 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(dispatched.load(), 17);
  // The count reaches 17 before the last send begins. The pause gives the worker time to get
  // there, so that a channel with more room would show a seventeenth repaint.
  std::this_thread::sleep_for(100ms);
  // Sixteen events were sent (each followed by its repaint); the seventeenth waits for room.
  EXPECT_EQ(worker.repaints(), 16);

  // Taking one event frees one place: the blocked send goes through and its repaint raises the
  // count from 16 to 17.
  WorkerEvent first = worker.receive();
  EXPECT_EQ(event_ticket(first).request_id, 1u);
  while (worker.repaints() < 17 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(worker.repaints(), 17);
  // The remaining sixteen events arrive in the order of their requests, so the blocked one was
  // neither lost nor overtaken.
  for (std::uint64_t id = 2; id <= 17; ++id) EXPECT_EQ(event_ticket(worker.receive()).request_id, id);
}

// [SECTION] End of the loop

TEST(WorkerProtocol, DroppingTheSenderLetsQueuedRequestsFinishAndRemovesTheSessionFiles) {
  pcaptest::TempDir dir;
  const fs::path index_dir = dir.path() / "indexes";
  // Written by the dispatcher on the worker's thread and read here only after the join.
  fs::path index_path;
  // The dispatcher adds the two side files beside the open index, so that their removal is seen.
  WorkerHarness worker(index_dir, [&index_path](WorkerState& state, WorkerRequest request) {
    WorkerEvent event = dispatch_request(state, std::move(request));
    // The empty path makes this run once, after the first request that leaves a session open.
    if (state.session && index_path.empty()) {
      index_path = state.session->capture.index_path;
      pcaptest::write_file(index_path.string() + "-wal", "w");
      pcaptest::write_file(index_path.string() + "-shm", "s");
    }
    return event;
  });
  worker.send(requests::OpenSampleIncident{});
  requests::QueryPackets query;
  query.view.limit = 5;
  worker.send(query);
  worker.send(requests::InspectPacket{{}, 3});
  // Closed while the three requests may still be waiting; their answers below show that closing
  // does not discard what is queued.
  worker.requests().close();

  WorkerEvent opened = worker.receive();
  auto* updated = as<events::SessionUpdated>(opened);
  ASSERT_NE(updated, nullptr);
  WorkerEvent queried = worker.receive();
  ASSERT_NE(as<events::PacketsQueried>(queried), nullptr);
  EXPECT_EQ(std::get<events::PacketsQueried>(queried).result.page.rows.size(), 5u);
  WorkerEvent inspected = worker.receive();
  ASSERT_NE(as<events::PacketInspected>(inspected), nullptr);
  EXPECT_EQ(event_ticket(inspected).request_id, 3u);
  // The join must come before the file checks, since the files are removed as the worker ends.
  worker.thread().join();

  // Without this, an index path that was never recorded would let the checks below pass on names
  // that mean nothing.
  ASSERT_FALSE(index_path.empty());
  EXPECT_FALSE(fs::exists(index_path));
  EXPECT_FALSE(fs::exists(index_path.string() + "-wal"));
  EXPECT_FALSE(fs::exists(index_path.string() + "-shm"));
  EXPECT_TRUE(scratch_files(index_dir).empty());
  // The sample capture itself is not a scratch file and stays.
  EXPECT_TRUE(fs::exists(index_dir / "checkout-incident.pcap"));
}

// The request channel stays open here, so the loop can end only through the failed send. If the
// worker ignored that failure, the join would not return.
TEST(WorkerProtocol, AVanishedEventReceiverEndsTheWorkerAtItsNextSend) {
  pcaptest::TempDir dir;
  WorkerHarness worker(dir.path());
  worker.events().close();
  worker.send(requests::ListInterfaces{});
  worker.thread().join();
  // A repaint follows only an event that was delivered.
  EXPECT_EQ(worker.repaints(), 0);
}

TEST(WorkerProtocol, TheThreadCarriesItsNameCutToFifteenBytes) {
  pcaptest::TempDir dir;
  WorkerHarness worker(dir.path());
  // The answer proves that the thread is past its start-up, so its name can be read without a
  // race.
  worker.ask(requests::ListInterfaces{});
  // Larger than the 16 bytes Linux allows for a name with its terminator, so a short result is not
  // caused by this buffer.
  char name[32] = {};
  ASSERT_EQ(::pthread_getname_np(worker.thread().native_handle(), name, sizeof name), 0);
  // The full name has 19 characters. On Linux pthread_setname_np refuses a name that is too long
  // instead of shortening it, so the cut to 15 has to happen before the call.
  EXPECT_STREQ(name, "pcap-tindral-wo");
  EXPECT_STREQ(kWorkerThreadName, "pcap-tindral-worker");
}

}  // namespace

}  // namespace worker_protocol_test
