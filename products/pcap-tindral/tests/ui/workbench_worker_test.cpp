// The workbench over the worker's real operations on a 200,000-packet synthetic capture, opened once for the
// suite: typing a filter one character a frame ends on the whole query's page without a full queue, a port
// filter counts what tshark counts, scrolling to row 1,880 of the first 2,000 loads exactly one more page,
// and Len descending puts a packet of the largest captured length first (tshark's frame.cap_len).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/app_theme.hpp"
#include "app/reducer.hpp"
#include "app/ui_action.hpp"
#include "app/worker_client.hpp"
#include "support/shell_harness.hpp"
#include "support/synthetic.hpp"
#include "testing/process.hpp"
#include "testing/temp_dir.hpp"
#include "ui/workbench/find_bar.hpp"
#include "ui/workbench/packet_table.hpp"

namespace workbench_worker_test {

namespace {

namespace fs = std::filesystem;
namespace a = tindral::actions;
using tindral::UiActions;

constexpr std::uint64_t kPackets = 200'000;
constexpr std::size_t kFirstPage = 2'000;

// tshark's values of one field for the packets `filter` keeps, one a line.
std::vector<std::string> tshark_fields(const fs::path& file, const std::string& filter, const std::string& field) {
  std::vector<std::string> args{"tshark", "-n", "-r", file.string(), "-T", "fields", "-e", field};
  if (!filter.empty()) args.insert(args.end(), {"-Y", filter});
  const tindraltest::ProcessOutput out = tindraltest::run_process(args);
  EXPECT_EQ(out.status, 0) << out.err;
  std::vector<std::string> lines;
  std::istringstream in(out.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class WorkbenchWorker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<tindraltest::TempDir>();
    file_ = dir_->path() / "synthetic-200k.pcap";
    pcaptest::write_synthetic_capture(file_.string(), {.packets = kPackets, .seed = 11});
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    if (!fs::exists("/usr/bin/tshark")) GTEST_SKIP() << "/usr/bin/tshark is not installed";
    tindral::apply_theme(*h.ctx, tindral::ThemeSetting::Dark);
    tindral::reduce(h.app, a::OpenRecentCapture{.path = file_.string()});
    ASSERT_TRUE(h.settle()) << "the open never came to rest";
    ASSERT_TRUE(h.app.capture_info.has_value()) << (h.app.notice ? h.app.notice->title : "no notice");
    ASSERT_EQ(h.app.page.total, static_cast<std::int64_t>(kPackets));
    ASSERT_EQ(h.app.page.rows.size(), kFirstPage);
  }

  bool queue_full() const { return h.app.notice && h.app.notice->title == tindral::kWorkerQueueFullTitle; }

  // Every action a frame of the real shell pushed, the worker serving in between.
  template <class T>
  static std::size_t count(const UiActions& actions) {
    return static_cast<std::size_t>(
        std::count_if(actions.begin(), actions.end(), [](const tindral::UiAction& x) { return std::holds_alternative<T>(x); }));
  }

  static std::unique_ptr<tindraltest::TempDir> dir_;
  static fs::path file_;
  tindraltest::ShellHarness h{tindraltest::kRealWorker};
};

std::unique_ptr<tindraltest::TempDir> WorkbenchWorker::dir_;
fs::path WorkbenchWorker::file_;

TEST_F(WorkbenchWorker, TypingAQueryAFrameAKeyEndsOnTheWholeQueryWithoutAFullQueue) {
  const std::string query = "kept udp proto:udp port:53 dns";
  ASSERT_EQ(query.size(), 30u);
  h.app.form.find_requested = true;  // as Ctrl+F asks: the field takes the keys
  (void)h.frame();
  (void)h.frame();
  for (std::size_t i = 0; i < 30; ++i) {
    h.kit.input().text(query.substr(i, 1));
    (void)h.frame();
    EXPECT_FALSE(queue_full()) << "after " << query.substr(0, i + 1);
    h.kit.advance(0.05);
  }
  ASSERT_TRUE(h.settle());
  EXPECT_EQ(h.app.form.find_text, query);
  EXPECT_FALSE(queue_full());
  const std::int64_t typed_total = h.app.page.total;
  std::vector<std::int64_t> typed_rows;
  for (const tindral::PacketRowView row : h.app.page.rows) typed_rows.push_back(row.packet_number);

  // The same query sent once, from all packets, gives the same page.
  tindral::reduce(h.app, a::ApplyFilterQuery{""});
  ASSERT_TRUE(h.settle());
  ASSERT_EQ(h.app.page.total, static_cast<std::int64_t>(kPackets));
  tindral::reduce(h.app, a::ApplyFilterQuery{query});
  ASSERT_TRUE(h.settle());
  EXPECT_EQ(h.app.page.total, typed_total);
  std::vector<std::int64_t> once_rows;
  for (const tindral::PacketRowView row : h.app.page.rows) once_rows.push_back(row.packet_number);
  EXPECT_EQ(once_rows, typed_rows);
}

TEST_F(WorkbenchWorker, APortFilterCountsWhatTsharkCounts) {
  tindral::reduce(h.app, a::ApplyFilterQuery{"port:53"});
  ASSERT_TRUE(h.settle());
  const std::size_t expected = tshark_fields(file_, "tcp.port == 53 || udp.port == 53", "frame.number").size();
  ASSERT_GT(expected, 0u) << "the synthetic traffic holds DNS";
  EXPECT_EQ(h.app.page.total, static_cast<std::int64_t>(expected));
}

TEST_F(WorkbenchWorker, ScrollingToRow1880LoadsOneMorePage) {
  (void)h.frame();
  const std::optional<zintu::Rect> first = h.kit.allocation(tindral::packet_row_id(0));
  ASSERT_TRUE(first.has_value());
  h.kit.input().pointer_move(first->center());
  (void)h.frame();
  (void)h.frame();
  // Wheel steps over the table until its drawn rows reach index 1,880, the 2,000 loaded less the 120-row
  // margin; a load-more before it would be early, a second one while the first is loading a double page.
  std::size_t load_more = 0;
  std::size_t frames = 0;
  while (!h.kit.allocation(tindral::packet_row_id(1880)) && frames++ < 400) {
    EXPECT_EQ(load_more, 0u) << "a load-more before row 1,880 showed";
    h.kit.input().wheel({0.0f, -5.0f});
    load_more += count<a::LoadMorePackets>(h.frame());
  }
  ASSERT_TRUE(h.kit.allocation(tindral::packet_row_id(1880))) << "the table never reached row 1,880";
  for (int i = 0; i < 5; ++i) load_more += count<a::LoadMorePackets>(h.frame());
  EXPECT_EQ(load_more, 1u);
  ASSERT_TRUE(h.settle());
  EXPECT_EQ(h.app.page.rows.size(), 2 * kFirstPage);
  EXPECT_EQ(h.app.page.rows.packet_number(2 * kFirstPage - 1), static_cast<std::int64_t>(2 * kFirstPage));
}

TEST_F(WorkbenchWorker, LenDescendingShowsAPacketOfTheLargestCapturedLengthFirst) {
  std::uint64_t largest = 0;
  for (const std::string& len : tshark_fields(file_, "", "frame.cap_len")) largest = std::max<std::uint64_t>(largest, std::stoull(len));
  ASSERT_GT(largest, 0u);
  tindral::reduce(h.app, a::SortBy{pcap::PacketSortColumn::Length});
  ASSERT_TRUE(h.settle());
  tindral::reduce(h.app, a::SortBy{pcap::PacketSortColumn::Length});
  ASSERT_TRUE(h.settle());
  ASSERT_TRUE(h.app.descending);
  ASSERT_FALSE(h.app.page.rows.empty());
  EXPECT_EQ(h.app.page.rows.front().length, largest);
}

}  // namespace

}  // namespace workbench_worker_test
