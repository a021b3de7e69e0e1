// The worker's session through the channels: the sample incident's first snapshot, a failed open that keeps
// the previous session, a second open that removes exactly the first session's scratch files, the private
// modes of the index folder and its files, the display name of a path, and paths that are no regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "backend/session_ops.hpp"
#include "support/temp_dir.hpp"
#include "support/worker_harness.hpp"

namespace worker_session_test {

namespace {

using namespace workertest;

// What the worker's state held after each request, seen through a wrapping dispatcher.
struct StateProbe {
  // Overwritten on every dispatched request, so a test reads these fields only after the answer to
  // the request it asks about has arrived.
  std::string session_name;
  fs::path index_path;
  // Empty when the state holds no session, so a failed open that dropped the previous session
  // would show here as a changed path.
  bool is_sample = false;

  // The returned function keeps a pointer to this probe. The tests therefore declare the probe
  // before the worker: locals are destroyed in reverse order, so the probe outlives the worker
  // that calls it.
  WorkerDispatcher dispatcher() {
    return [this](WorkerState& state, WorkerRequest request) {
      // The request is handled first and the state copied afterwards. The copies are complete
      // before the event is returned, so whoever holds the answer also sees the matching state.
      WorkerEvent event = dispatch_request(state, std::move(request));
      session_name = state.session_name;
      index_path = state.session ? state.session->capture.index_path : fs::path{};
      is_sample = state.session && state.session->is_sample;
      return event;
    };
  }
};

// Returns the permission bits with the file type masked off: a regular file with st_mode 0100600
// gives 0600. If stat fails, the expectation reports it and the zeroed struct gives mode 0, which
// then fails the caller's comparison too.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(WorkerSession, TheSampleIncidentOpensWithThirtySevenPacketsFocusedOnTheFirstPost) {
  pcaptest::TempDir dir;
  StateProbe probe;
  WorkerHarness worker(dir.path() / "indexes", probe.dispatcher());
  WorkerEvent event = worker.ask(requests::OpenSampleIncident{});
  auto* updated = as<events::SessionUpdated>(event);
  ASSERT_NE(updated, nullptr);
  // The reference does not own the snapshot, which is reached through the event, so the event has
  // to stay alive for all the checks below.
  const SessionSnapshot& snapshot = *updated->snapshot;
  EXPECT_EQ(snapshot.session_name, "checkout-incident.pcap");
  EXPECT_TRUE(snapshot.is_sample);
  EXPECT_EQ(snapshot.facts.packet_count, 37u);
  EXPECT_EQ(snapshot.overview.facts.packet_count, 37u);
  ASSERT_EQ(snapshot.page.rows.size(), 37u);
  EXPECT_EQ(snapshot.page.total, 37);
  EXPECT_EQ(snapshot.source_path, dir.path() / "indexes" / "checkout-incident.pcap");

  // The expected focus is worked out from the rows instead of being written as a fixed packet
  // number. The page was just shown to hold all 37 rows, so the first match here is the first in
  // the whole listing.
  std::optional<std::int64_t> first_post;
  for (const auto& row : snapshot.page.rows) {
    // The info text is optional, and a row without it is passed over. The trailing space makes the
    // match end at the method name.
    if (row.info && row.info->starts_with("POST ")) {
      first_post = row.packet_number;
      break;
    }
  }
  // Fatal checks, because both optionals are dereferenced in the comparison that follows.
  ASSERT_TRUE(first_post.has_value());
  ASSERT_TRUE(snapshot.selected_detail.has_value());
  EXPECT_EQ(snapshot.selected_detail->row.packet_number, *first_post);
  EXPECT_TRUE(snapshot.selected_fields.has_value());
  // The baseline is the scan of the capture as opened; before any edit it equals the current scan.
  EXPECT_EQ(snapshot.baseline_secrets, snapshot.secrets);
  // Equality of baseline and current scan would also hold for two empty reports; this shows that
  // the sample really has something to find.
  EXPECT_GT(snapshot.secrets.total_leaks, 0u);
  EXPECT_TRUE(snapshot.ai_brief.text.starts_with("# PCAP Diagnostic Brief — checkout-incident.pcap\n"))
      << snapshot.ai_brief.text.substr(0, 80);
  EXPECT_EQ(snapshot.ai_brief.remaining_leaks, snapshot.secrets.total_leaks);
  EXPECT_EQ(snapshot.export_preflight.packets, 37u);
  EXPECT_FALSE(snapshot.export_preflight.subset);
  EXPECT_GT(snapshot.elapsed_ms, 0.0);
  EXPECT_EQ(probe.session_name, "checkout-incident.pcap");
  EXPECT_TRUE(probe.is_sample);
}

TEST(WorkerSession, ACaptureOpenedByPathSelectsItsFirstRow) {
  pcaptest::TempDir dir;
  WorkerHarness worker(dir.path() / "indexes");
  requests::OpenCapture open;
  open.path = write_example_capture(dir.file("trace.pcap"));
  WorkerEvent event = worker.ask(open);
  auto* updated = as<events::SessionUpdated>(event);
  ASSERT_NE(updated, nullptr);
  EXPECT_EQ(updated->snapshot->session_name, "trace.pcap");
  EXPECT_FALSE(updated->snapshot->is_sample);
  ASSERT_TRUE(updated->snapshot->selected_detail.has_value());
  EXPECT_EQ(updated->snapshot->selected_detail->row.packet_number, updated->snapshot->page.rows.front().packet_number);
}

TEST(WorkerSession, AFailedOpenKeepsThePreviousSessionItsFilesAndItsName) {
  pcaptest::TempDir dir;
  const fs::path index_dir = dir.path() / "indexes";
  StateProbe probe;
  WorkerHarness worker(index_dir, probe.dispatcher());
  ASSERT_EQ(worker.ask(requests::OpenSampleIncident{}).index(), event_kind_v<events::SessionUpdated>);
  const fs::path first_index = probe.index_path;
  // Listed after the successful open, so it describes exactly what the failed opens below must
  // leave in place.
  const std::vector<std::string> before = scratch_files(index_dir);
  ASSERT_EQ(before.size(), 2u);  // the index and its lock

  // Two ways to fail: plain text with no capture signature, and the little-endian pcap signature
  // followed by a single byte. The second is recognisable as pcap but ends at 5 bytes, well short
  // of the 24-byte file header.
  for (const std::string& content : {std::string("this is not a capture\n"), std::string("\xd4\xc3\xb2\xa1\x02")}) {
    requests::OpenCapture open;
    open.path = dir.file("notes.pcap");
    pcaptest::write_file(open.path, content);
    WorkerEvent event = worker.ask(open);
    auto* failed = as<events::OperationFailed>(event);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->title, "Could not open capture");
    EXPECT_FALSE(failed->detail.empty());
    // The previous session is untouched and its scratch index is the only one: the failed import's is gone.
    EXPECT_EQ(probe.session_name, "checkout-incident.pcap");
    EXPECT_TRUE(probe.is_sample);
    EXPECT_EQ(probe.index_path, first_index);
    EXPECT_EQ(scratch_files(index_dir), before);
  }

  // The probe only shows that the state's fields kept their values. Reading a packet proves that
  // the previous session can still be used after both failures.
  requests::InspectPacket inspect;
  inspect.packet_number = 2;
  WorkerEvent inspected = worker.ask(inspect);
  ASSERT_NE(as<events::PacketInspected>(inspected), nullptr);
  EXPECT_EQ(std::get<events::PacketInspected>(inspected).detail->row.packet_number, 2);
}

// A path that is no regular file is refused at once and leaves nothing behind: a FIFO that no process writes
// (a blocking open of it waits for a writer for ever), one whose writer never writes, a folder, and both ends of
// a pipe under /dev/fd. The worker then opens a capture as before.
TEST(WorkerSession, APathThatIsNoRegularFileIsRefusedAtOnceAndLeavesNothing) {
  using namespace std::chrono_literals;
  pcaptest::TempDir dir;
  const fs::path index_dir = dir.path() / "indexes";
  WorkerHarness worker(index_dir);
  const std::string idle = dir.file("idle.pcap");
  const std::string held = dir.file("held.pcap");
  const std::string folder = dir.file("folder.pcap");
  ASSERT_EQ(::mkfifo(idle.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
  fs::create_directory(folder);
  // Opening a FIFO for reading and writing returns at once on Linux, whereas a blocking write-only
  // open would wait for a reader. While this descriptor is held, a reader could open the FIFO but
  // would then wait for data.
  const Fd writer(::open(held.c_str(), O_RDWR | O_CLOEXEC));  // a writer that never writes
  ASSERT_TRUE(writer);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // The two objects take over closing the ends, while the plain numbers in the array are still
  // used to build the /dev/fd paths. Such a path names an open descriptor, so both must live
  // through the loop.
  const Fd pipe_read(ends[0]), pipe_write(ends[1]);

  for (const std::string& path : {idle, held, folder, "/dev/fd/" + std::to_string(ends[0]),
                                  "/dev/fd/" + std::to_string(ends[1])}) {
    SCOPED_TRACE(path);
    requests::OpenCapture open;
    open.path = path;
    const auto start = std::chrono::steady_clock::now();
    // Sent without waiting for the answer, so that the loop below can poll against a deadline; a
    // blocking wait would hang the test in just the case it looks for.
    worker.send(open);
    std::optional<WorkerEvent> event;
    // Refused in some milliseconds; the bound only tells a wait with no end from a slow sanitizer build on a
    // loaded machine.
    while (!(event = worker.events().try_recv()) && std::chrono::steady_clock::now() - start < 5s) {
      std::this_thread::sleep_for(2ms);
    }
    if (!event) {
      // Records the failure without leaving the test, so that the steps after it can still free
      // the worker.
      ADD_FAILURE() << "no answer within five seconds";
      // A writer releases an open that waits on the idle FIFO, so that the test ends.
      const Fd release(::open(idle.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      // The descriptor above stays open until the end of this block, so it is still held while
      // this waits for the late answer.
      event = worker.receive();
    }
    auto* failed = as<events::OperationFailed>(*event);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->title, "Could not open capture");
    EXPECT_EQ(failed->detail, "capture path is not a regular file: " + path);
    // Checked on each pass, and no open has succeeded yet, so even a leftover lock file would
    // show.
    EXPECT_EQ(scratch_files(index_dir), std::vector<std::string>{});
  }

  requests::OpenCapture open;
  open.path = write_example_capture(dir.file("trace.pcap"));
  WorkerEvent opened = worker.ask(open);
  EXPECT_NE(as<events::SessionUpdated>(opened), nullptr);
}

TEST(WorkerSession, ASecondOpenRemovesExactlyTheFirstSessionsScratchFiles) {
  pcaptest::TempDir dir;
  const fs::path index_dir = dir.path() / "indexes";
  StateProbe probe;
  WorkerHarness worker(index_dir, probe.dispatcher());
  const std::string first_capture = write_example_capture(dir.file("first.pcap"));
  const std::string second_capture = write_example_capture(dir.file("second.pcap"));
  // Taken before either open and compared at the end, to show that importing a capture and
  // dropping its session leave the user's own files alone.
  const FileIdentity first_before = identity(first_capture);
  const FileIdentity second_before = identity(second_capture);

  requests::OpenCapture open;
  open.path = first_capture;
  ASSERT_EQ(worker.ask(open).index(), event_kind_v<events::SessionUpdated>);
  const std::string first_index = probe.index_path.string();
  // SQLite keeps its write-ahead log and shared memory beside the database under these suffixes.
  // They are written by hand so that the removal has both to deal with, whatever the index itself
  // left there.
  pcaptest::write_file(first_index + "-wal", "w");
  pcaptest::write_file(first_index + "-shm", "s");
  // Files of the folder that are not the session's own stay.
  pcaptest::write_file((index_dir / "idx-unrelated.sqlite").string(), "other");
  // This name does not appear in the scratch listing expected below, so its survival is checked
  // separately by path.
  pcaptest::write_file((index_dir / "live-eth0-abcdef.pcap").string(), "live");

  open.path = second_capture;
  ASSERT_EQ(worker.ask(open).index(), event_kind_v<events::SessionUpdated>);
  EXPECT_EQ(probe.session_name, "second.pcap");
  EXPECT_NE(probe.index_path.string(), first_index);
  EXPECT_FALSE(fs::exists(first_index));
  EXPECT_FALSE(fs::exists(first_index + "-wal"));
  EXPECT_FALSE(fs::exists(first_index + "-shm"));
  EXPECT_TRUE(fs::exists(probe.index_path));
  EXPECT_TRUE(fs::exists(index_dir / "idx-unrelated.sqlite"));
  EXPECT_TRUE(fs::exists(index_dir / "live-eth0-abcdef.pcap"));
  fs::path lock = probe.index_path;
  lock.replace_extension(".lock");
  // An exact list, so the first session's lock must be gone as well. The order is by bytes:
  // ".lock" comes before ".sqlite", and a hexadecimal id sorts before the "u" of "unrelated".
  EXPECT_EQ(scratch_files(index_dir), (std::vector<std::string>{lock.filename().string(),
                                                                probe.index_path.filename().string(),
                                                                "idx-unrelated.sqlite"}));
  EXPECT_EQ(identity(first_capture), first_before);
  EXPECT_EQ(identity(second_capture), second_before);
}

TEST(WorkerSession, TheIndexFolderIsPrivateAndSoAreTheScratchFiles) {
  pcaptest::TempDir dir;
  // Neither level exists yet, so the worker has to create both, and the parent's mode is checked
  // as well as the folder's.
  const fs::path index_dir = dir.path() / "cache" / "indexes";
  StateProbe probe;
  {
    WorkerHarness worker(index_dir, probe.dispatcher());
    ASSERT_EQ(worker.ask(requests::OpenSampleIncident{}).index(), event_kind_v<events::SessionUpdated>);
    EXPECT_EQ(mode_of(index_dir), 0700u);
    EXPECT_EQ(mode_of(dir.path() / "cache"), 0700u);
    EXPECT_EQ(mode_of(probe.index_path), 0600u);
    // SQLite creates these files only when it needs them, so a missing one is no failure, but one
    // that exists must be as private as the index.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
      const fs::path path = probe.index_path.string() + side;
      if (fs::exists(path)) {
        EXPECT_EQ(mode_of(path), 0600u) << path;
      }
    }
    // The name is "idx-", a 32-character id and ".sqlite": 11 + 32 = 43 characters.
    EXPECT_EQ(std::string(probe.index_path.filename()).size(), std::string("idx-.sqlite").size() + 32);
  }
  // An existing folder is tightened.
  ::chmod(index_dir.c_str(), 0755);
  // The first worker ended with the block above, so this one meets a folder that already exists
  // with mode 0755. The probe is reused, and the next request overwrites its values.
  WorkerHarness again(index_dir, probe.dispatcher());
  requests::OpenCapture open;
  open.path = write_example_capture(dir.file("trace.pcap"));
  ASSERT_EQ(again.ask(open).index(), event_kind_v<events::SessionUpdated>);
  EXPECT_EQ(mode_of(index_dir), 0700u);
  EXPECT_EQ(mode_of(probe.index_path), 0600u);
}

TEST(WorkerSession, TheSnapshotFollowsTheViewAndAnEmptyPageHasNoSelection) {
  pcaptest::TempDir dir;
  // This test calls the session functions directly on a state of its own, with no worker or
  // channel, which lets it pass a timings record and destroy the state itself.
  WorkerState state = new_worker_state(dir.path() / "indexes");
  const auto view = [](pcap::PacketFilter filter, std::uint64_t offset, std::uint64_t limit,
                       std::optional<std::uint64_t> selected) {
    ViewParams v = default_view({}, selected);
    v.filter = std::move(filter);
    v.offset = offset;
    v.limit = limit;
    return v;
  };
  EXPECT_EQ(build_session_snapshot(state, view({}, 0, 10, std::nullopt), std::chrono::steady_clock::now())
                .error()
                .text(),
            "No capture is currently open.");
  ASSERT_TRUE(handle_open_sample_incident(state, {}).has_value());

  pcap::PacketFilter http;
  http.protocol = "HTTP";
  SnapshotTimings timings;
  // The limit of 2000 is far above the sample's 37 packets, so one page holds every match. That is
  // why the preflight's packet count can be compared with the number of rows.
  auto filtered = build_session_snapshot(state, view(http, 0, 2000, 1), std::chrono::steady_clock::now(), &timings);
  ASSERT_TRUE(filtered.has_value()) << filtered.error().text();
  ASSERT_FALSE(filtered->page.rows.empty());
  for (const auto& row : filtered->page.rows) EXPECT_EQ(row.protocol, "HTTP");
  EXPECT_TRUE(filtered->export_preflight.subset);
  EXPECT_EQ(filtered->export_preflight.packets, filtered->page.rows.size());
  // Packet 1 is not an HTTP row, so the page's first row is selected.
  ASSERT_TRUE(filtered->selected_detail.has_value());
  EXPECT_EQ(filtered->selected_detail->row.packet_number, filtered->page.rows.front().packet_number);
  // Only the new filter's preflight had to be computed: the rest is the session's, from the open.
  EXPECT_GT(timings.results.preflight_ms, 0.0);
  // Comparing doubles exactly is fine here: a stage that did not run leaves its time at zero, and
  // a sum of zeros is exactly zero.
  EXPECT_EQ(timings.results.secrets_ms + timings.results.privacy_ms + timings.results.overview_ms, 0.0);

  // Row 500 lies past the 37 packets. Packet 3 exists and is asked for, yet an empty page gives no
  // selection, while the total still counts every match.
  auto beyond = build_session_snapshot(state, view({}, 500, 10, 3), std::chrono::steady_clock::now());
  ASSERT_TRUE(beyond.has_value()) << beyond.error().text();
  EXPECT_TRUE(beyond->page.rows.empty());
  EXPECT_EQ(beyond->page.total, 37);
  EXPECT_FALSE(beyond->selected_detail.has_value());
  EXPECT_FALSE(beyond->selected_fields.has_value());
  EXPECT_FALSE(beyond->export_preflight.subset);

  // Dropping the state removes its scratch index.
  const fs::path index = state.session->capture.index_path;
  { WorkerState gone = std::move(state); }
  // The path was copied before the move because the state no longer has a session to ask
  // afterwards. The moved-to object is destroyed at its closing brace, and its scratch index goes
  // with it.
  EXPECT_FALSE(fs::exists(index));
  EXPECT_FALSE(state.session);
}

TEST(WorkerSession, ScratchNamesAndRemoval) {
  const std::string id = new_scratch_id();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // A UUID is grouped 8-4-4-4-12. Without the dashes the third group, which starts with the
  // version digit, begins at index 8 + 4 = 12.
  EXPECT_EQ(id[12], '4');  // version 4
  EXPECT_NE(new_scratch_id(), id);
  const std::string trial = scratch_data_path("/x", ScratchKind::TrialExport, id).filename().string();
  // "verify-" has 7 characters, the id 32 and ".pcap" 5, so 44 in all.
  EXPECT_TRUE(trial.starts_with("verify-") && trial.ends_with(".pcap") && trial.size() == 7 + 32 + 5) << trial;

  pcaptest::TempDir dir;
  const fs::path index = dir.path() / "idx-gone.sqlite";
  EXPECT_TRUE(remove_scratch_index_files(index).has_value());  // nothing there: no failure
  // A folder with a file inside stands where the log file would be. A plain remove refuses a
  // folder that is not empty, whatever rights the test runs with, so the failure is reliable.
  fs::create_directories(index.string() + "-wal");
  pcaptest::write_file(index.string() + "-wal/inside", "x");
  auto removed = remove_scratch_index_files(index);
  ASSERT_FALSE(removed.has_value());
  // Only the part up to the path is compared, since the reason after it is the system's wording.
  EXPECT_TRUE(removed.error().text().starts_with("Failed to remove scratch index files: " + index.string() + "-wal: "))
      << removed.error().text();
}

TEST(WorkerSession, TheDisplayNameIsTheLastComponentWhenItIsText) {
  EXPECT_EQ(capture_display_name("/tmp/captures/trace.pcapng"), "trace.pcapng");
  // The bytes 0xff and 0xfe never occur in valid UTF-8, so the whole name is replaced, not just
  // the bad bytes. A path with no last component, such as "/" or an empty one, gets the same
  // fallback.
  EXPECT_EQ(capture_display_name("/tmp/captures/\xff\xfe.pcap"), "capture.pcap");
  EXPECT_EQ(capture_display_name("/"), "capture.pcap");
  EXPECT_EQ(capture_display_name(""), "capture.pcap");
}

TEST(WorkerSession, ANameThatIsNotTextOpensAsCapturePcap) {
  pcaptest::TempDir dir;
  StateProbe probe;
  WorkerHarness worker(dir.path() / "indexes", probe.dispatcher());
  requests::OpenCapture open;
  // Linux file names are plain bytes, so this file can be created and opened under its real path;
  // only the name shown for the session falls back.
  open.path = write_example_capture(dir.file("\xff\xfe-trace.pcap"));
  WorkerEvent event = worker.ask(open);
  auto* updated = as<events::SessionUpdated>(event);
  ASSERT_NE(updated, nullptr);
  EXPECT_EQ(updated->snapshot->session_name, "capture.pcap");
}

}  // namespace

}  // namespace worker_session_test
