// Stopping index work from outside: the import looks at the thread's stop flag between its batches of rows
// and rolls back, every scan over an index connection ends once the flag is raised, and the index files are
// private whatever the umask.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pcap/editing/export.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/overview.hpp"
#include "pcap/index/store/stop_scope.hpp"
#include "pcap/index/store/summary.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/index_probe.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace import_stop_test {

namespace {

using namespace pcap;
using pcaptest::TempDir;

// Writes a synthetic capture into a temporary directory for each test, imports it into an SQLite
// index, and steers the import through its progress callback and a StopScope. The scope makes an
// atomic flag current for the thread until it is destroyed, so the flag must outlive it. The
// packet count gives five full batches and a remainder of 100, which leaves work to abandon when
// the flag goes up after the second batch.
constexpr std::uint64_t kPackets = 5 * kImportBatchRows + 100;

std::string synthetic_capture(TempDir& dir) {
  const std::string path = dir.file("mixed.pcap");
  pcaptest::write_synthetic_capture(path, {.packets = kPackets});
  return path;
}

// Only the index path of the handle is filled in, since the query needs no capture. The count
// comes back as text, so callers compare it with "0".
std::string packet_rows(const std::filesystem::path& index) {
  IndexedCapture probe;
  probe.index_path = index;
  return pcaptest::query_value(probe, "select count(*) from packets");
}

// The mask drops the file type bits and keeps permissions with the set-id and sticky bits. A
// failed stat is recorded as a test failure and yields 0 from the zeroed struct.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ImportStop, ReportsEachBatchAndEndsBetweenBatchesOnceTheFlagIsRaisedRollingBack) {
  TempDir dir;
  const std::string capture = synthetic_capture(dir);
  const auto file_size = std::filesystem::file_size(capture);

  // The whole import: one report per batch, offsets growing within the file.
  std::vector<std::uint64_t> offsets;
  auto whole = index_capture_file(capture, dir.file("whole.sqlite"), [&](std::uint64_t offset, std::uint64_t size) {
    EXPECT_EQ(size, file_size);
    offsets.push_back(offset);
  });
  ASSERT_TRUE(whole) << whole.error().message;
  // Integer division leaves out the last 100 packets: a batch that is not full makes no report.
  EXPECT_EQ(offsets.size(), kPackets / kImportBatchRows);
  EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
  EXPECT_LT(offsets.back(), file_size);

  // Raised after the second batch: no third report, nothing committed.
  std::atomic<bool> stop{false};
  const StopScope scope(&stop);
  int reports = 0;
  const std::string index = dir.file("stopped.sqlite");
  auto stopped = index_capture_file(capture, index, [&](std::uint64_t, std::uint64_t) {
    // Raising the flag inside the callback puts the stop at a known point, after the second batch,
    // with no second thread or timing involved.
    if (++reports == 2) stop.store(true);
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, kStoppedText);
  EXPECT_EQ(reports, 2);
  // The query itself succeeds, so the packets table is there although its rows were rolled back.
  EXPECT_EQ(packet_rows(index), "0");
}

TEST(ImportStop, AFlagOfAnotherThreadOrOutsideEveryScopeStopsNothing) {
  TempDir dir;
  const std::string capture = synthetic_capture(dir);
  std::atomic<bool> raised{true};
  {
    const StopScope scope(&raised);
    EXPECT_TRUE(stop_requested());
    // A nested scope holding null hides the outer flag, so the import below finishes while raised
    // is still true.
    const StopScope none(nullptr);
    EXPECT_FALSE(stop_requested());
    auto imported = index_capture_file(capture, dir.file("inner.sqlite"));
    EXPECT_TRUE(imported) << imported.error().message;
  }
  EXPECT_EQ(current_stop_flag(), nullptr);
}

TEST(ScanStop, EveryScanOfTheIndexFailsWhileTheFlagIsRaisedAndSucceedsOnceItIsLowered) {
  TempDir dir;
  // The index is built before the scope exists; with the flag already up, the import would be
  // stopped too.
  const std::string capture = synthetic_capture(dir);
  auto indexed = index_capture_file(capture, dir.file("scans.sqlite"));
  ASSERT_TRUE(indexed) << indexed.error().message;
  const IndexedCapture& c = *indexed;
  struct Scan {
    const char* name;
    std::function<bool()> run;  // true when it succeeded
  };
  const std::vector<Scan> scans = {
      {"secrets", [&] { return scan_secrets(c, std::nullopt).has_value(); }},
      {"privacy", [&] { return build_privacy_inventory(c, 5, 65536).has_value(); }},
      {"overview", [&] { return load_capture_overview(c).has_value(); }},
      {"summary", [&] { return read_capture_summary(c).has_value(); }},
      {"preflight", [&] { return export_preflight(c.index_path, std::nullopt).has_value(); }},
  };
  std::atomic<bool> stop{true};
  const StopScope scope(&stop);
  for (const Scan& scan : scans) EXPECT_FALSE(scan.run()) << scan.name;
  // Lowering the flag is the only change between the two passes, so a stopped scan must leave
  // nothing behind that makes the next run fail.
  stop.store(false);
  for (const Scan& scan : scans) EXPECT_TRUE(scan.run()) << scan.name;
}

TEST(IndexFiles, AreMadePrivateFromTheStartUnderAnOpenUmask) {
  TempDir dir;
  const std::string capture = synthetic_capture(dir);
  const std::string index = dir.file("private.sqlite");
  // With no umask bits, the 0600 below can only come from the mode the import asks for, not from
  // the environment.
  const mode_t old_mask = ::umask(0);
  std::vector<unsigned> modes;
  auto imported = index_capture_file(capture, index, [&](std::uint64_t, std::uint64_t) {
    // Only the first report is sampled, while the transaction is open and SQLite's rollback
    // journal still exists.
    if (!modes.empty()) return;
    // In the middle of the import: the index and its rollback journal.
    modes.push_back(mode_of(index));
    modes.push_back(mode_of(index + "-journal"));
  });
  ::umask(old_mask);
  // The mask is already restored here, because a failed ASSERT returns at once and would leave
  // later tests with an open umask.
  ASSERT_TRUE(imported) << imported.error().message;
  EXPECT_EQ(modes, (std::vector<unsigned>{0600, 0600}));
  EXPECT_EQ(mode_of(index), 0600u);
}

}  // namespace

}  // namespace import_stop_test
