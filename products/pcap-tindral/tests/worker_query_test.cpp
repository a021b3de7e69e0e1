// The query and inspection operations on the example capture, through the channels: the selection rule, the
// search and its blank text, the next page, and the inspection of a packet beyond the capture.
#include <algorithm>

#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "support/temp_dir.hpp"
#include "support/worker_harness.hpp"

namespace worker_query_test {

namespace {

using namespace workertest;

// Gives each test a new worker with the sample incident already open, plus the numbers of its POST
// packets. Those come from the snapshot's rows, so the search test can compare with them without
// fixed numbers.
class WorkerQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    worker_ = std::make_unique<WorkerHarness>(dir_.path() / "indexes");
    WorkerEvent opened = worker_->ask(requests::OpenSampleIncident{});
    ASSERT_EQ(opened.index(), event_kind_v<events::SessionUpdated>);
    const SessionSnapshot& snapshot = *std::get<events::SessionUpdated>(opened).snapshot;
    for (const auto& row : snapshot.page.rows) {
      // The info column is optional and is tested before use. Row numbers are signed while the
      // list is unsigned, hence the cast here and in the later comparison.
      if (row.info && row.info->starts_with("POST ")) post_packets_.push_back(static_cast<std::uint64_t>(row.packet_number));
    }
    ASSERT_FALSE(post_packets_.empty());
  }

  // Declared before the worker, so it is destroyed after it and the folder outlasts the worker
  // that keeps its index there.
  pcaptest::TempDir dir_;
  std::unique_ptr<WorkerHarness> worker_;
  std::vector<std::uint64_t> post_packets_;
};

TEST_F(WorkerQuery, InspectingAPacketBeyondTheCaptureFailsWithTheStoresText) {
  requests::InspectPacket inspect;
  // The sample has 37 packets, so 9999 is far past the end.
  inspect.packet_number = 9999;
  WorkerEvent event = worker_->ask(inspect);
  auto* failed = as<events::OperationFailed>(event);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->title, "Could not inspect packet");
  EXPECT_EQ(failed->detail, "packet 9999 not found");

  // The same worker then answers for a packet that exists, so the failure has not harmed the open
  // session.
  inspect.packet_number = 5;
  WorkerEvent found = worker_->ask(inspect);
  auto* inspected = as<events::PacketInspected>(found);
  ASSERT_NE(inspected, nullptr);
  EXPECT_EQ(inspected->detail->row.packet_number, 5);
  EXPECT_TRUE(inspected->selected_fields.has_value());
}

// In packet order, offset 10 and limit 5 give packets 11 to 15. Packet 13 is on that page and is
// selected; packet 1 is not, so the selection falls to the first row, as it does when no packet is
// wanted.
TEST_F(WorkerQuery, AQuerySelectsTheWantedPacketOnlyWhenItIsOnThePage) {
  requests::QueryPackets query;
  query.view.offset = 10;
  query.view.limit = 5;
  // An expected value of -1 stands for the first row of whatever page comes back.
  for (const auto& [wanted, expected] : std::vector<std::pair<std::optional<std::uint64_t>, std::int64_t>>{
           {1, -1}, {13, 13}, {std::nullopt, -1}}) {
    query.view.selected = wanted;
    WorkerEvent event = worker_->ask(query);
    auto* queried = as<events::PacketsQueried>(event);
    ASSERT_NE(queried, nullptr);
    const PacketQueryResult& result = queried->result;
    ASSERT_EQ(result.page.rows.size(), 5u);
    // The total counts the packets that match the view, not the five rows of the page.
    EXPECT_EQ(result.page.total, 37);
    ASSERT_TRUE(result.selected_detail.has_value());
    const std::int64_t want = expected < 0 ? result.page.rows.front().packet_number : expected;
    EXPECT_EQ(result.selected_detail->row.packet_number, want);
    EXPECT_FALSE(result.ai_brief.text.empty());
    // The export counts also cover the 37 packets and do not shrink with the page.
    EXPECT_EQ(result.export_preflight.packets, 37u);
  }
}

TEST_F(WorkerQuery, AQueryWithASearchReadsOnlyTheMatchedPackets) {
  requests::QueryPackets query;
  query.view.search = SearchQuery{"POST ", false, true};
  WorkerEvent event = worker_->ask(query);
  auto* queried = as<events::PacketsQueried>(event);
  ASSERT_NE(queried, nullptr);
  ASSERT_FALSE(queried->result.page.rows.empty());
  // Each returned row must be one of the POST packets found in SetUp. This proves that nothing
  // else slipped in, not that no match was left out.
  for (const auto& row : queried->result.page.rows) {
    EXPECT_NE(std::find(post_packets_.begin(), post_packets_.end(), static_cast<std::uint64_t>(row.packet_number)),
              post_packets_.end())
        << row.packet_number;
  }
  // A filter that selects nothing gives an empty page and no selection.
  query.view.search.reset();
  // The search was cleared first, so the filter alone has to empty the page.
  query.view.filter.protocol = "NO-SUCH-PROTOCOL";
  WorkerEvent empty = worker_->ask(query);
  auto* none = as<events::PacketsQueried>(empty);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->result.page.rows.empty());
  EXPECT_FALSE(none->result.selected_detail.has_value());
  EXPECT_FALSE(none->result.selected_fields.has_value());
  // An empty selection still counts as a subset of the capture, not as an unfiltered export.
  EXPECT_TRUE(none->result.export_preflight.subset);
}

TEST_F(WorkerQuery, ABlankSearchActsAsNone) {
  requests::SearchPackets search;
  // Spaces and a tab, so the text is not empty but holds nothing to search for.
  search.text = "  \t ";
  search.view.selected = 3;
  WorkerEvent event = worker_->ask(search);
  auto* completed = as<events::SearchCompleted>(event);
  ASSERT_NE(completed, nullptr);
  EXPECT_TRUE(completed->result.search.hits.empty());
  EXPECT_EQ(completed->result.search.total, 0u);
  EXPECT_FALSE(completed->result.search.truncated);
  // No hits, yet all 37 rows: a blank text leaves the page unrestricted, unlike a text that finds
  // nothing.
  EXPECT_EQ(completed->result.page.rows.size(), 37u);
  ASSERT_TRUE(completed->result.selected_detail.has_value());
  // With no hit to prefer, the wanted packet 3 is on the page and keeps the selection.
  EXPECT_EQ(completed->result.selected_detail->row.packet_number, 3);
}

TEST_F(WorkerQuery, AHitOnThePageWinsTheSelection) {
  requests::SearchPackets search;
  search.text = "post /v1/checkout";  // case-insensitive by default
  // Packet 1 is wanted, but the first hit is expected to take its place because it is on the page.
  search.view.selected = 1;
  WorkerEvent event = worker_->ask(search);
  auto* completed = as<events::SearchCompleted>(event);
  ASSERT_NE(completed, nullptr);
  const PacketSearchResult& result = completed->result;
  ASSERT_FALSE(result.search.hits.empty());
  // The total may be larger than the list, so the hits returned can be just a part of those found.
  EXPECT_GE(result.search.total, result.search.hits.size());
  const auto first_hit = result.search.hits.front().packet_number;
  ASSERT_TRUE(result.selected_detail.has_value());
  EXPECT_EQ(result.selected_detail->row.packet_number, first_hit);
  // Checks that the page is restricted to the hits: for each row there must be a hit with the same
  // packet number.
  EXPECT_TRUE(std::all_of(result.page.rows.begin(), result.page.rows.end(), [&](const auto& row) {
    return std::any_of(result.search.hits.begin(), result.search.hits.end(),
                       [&](const auto& hit) { return hit.packet_number == row.packet_number; });
  }));

  // Case-sensitive, the lower-case text matches nothing: an empty page and no selection.
  search.case_sensitive = true;
  WorkerEvent none = worker_->ask(search);
  auto* missed = as<events::SearchCompleted>(none);
  ASSERT_NE(missed, nullptr);
  EXPECT_EQ(missed->result.search.total, 0u);
  EXPECT_TRUE(missed->result.page.rows.empty());
  EXPECT_FALSE(missed->result.selected_detail.has_value());

  // When the first hit lies beyond the page, the wanted packet is kept by the usual rule.
  search.case_sensitive = false;
  search.view.offset = 0;
  search.view.limit = 1;
  // Descending order with a limit of 1 puts just the last match on the page, away from the first
  // hit. Packet 1 is still wanted but is not there either, so the one row shown gets the
  // selection.
  search.view.descending = true;
  WorkerEvent last = worker_->ask(search);
  auto* tail = as<events::SearchCompleted>(last);
  ASSERT_NE(tail, nullptr);
  ASSERT_EQ(tail->result.page.rows.size(), 1u);
  ASSERT_TRUE(tail->result.selected_detail.has_value());
  EXPECT_EQ(tail->result.selected_detail->row.packet_number, tail->result.page.rows.front().packet_number);
}

TEST_F(WorkerQuery, LoadingMoreRowsReadsOnlyRows) {
  requests::LoadMorePackets more;
  more.view.offset = 30;
  // A limit of 0 is raised to one row, as the size check below shows, so a caller cannot receive
  // an empty page by asking for none.
  more.view.limit = 0;
  WorkerEvent event = worker_->ask(more);
  auto* loaded = as<events::MorePacketsLoaded>(event);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->rows.size(), 1u);
  EXPECT_EQ(loaded->total, 37u);

  more.view.limit = 100;
  WorkerEvent rest = worker_->ask(more);
  auto* tail = as<events::MorePacketsLoaded>(rest);
  ASSERT_NE(tail, nullptr);
  // 37 packets less the 30 skipped leave 7, so a limit past the end returns what remains.
  EXPECT_EQ(tail->rows.size(), 7u);
}

// A page in an order the file has no index for is answered without it (it is absent when the answer is made),
// and the worker makes the index right after sending the answer, so the next request finds it and its page is
// the same. A protocol filter's order has an index of its own.
TEST(WorkerSortIndex, APageInANewOrderIsAnsweredBeforeItsIndexIsMade) {
  // One order to try. A null protocol means no filter, and it also decides which index name is
  // looked up.
  struct Case {
    PacketSortColumn sort;
    bool descending;
    const char* protocol;
  };
  // The two cases differ in column, direction and filter, so both the plain and the protocol index
  // are covered.
  for (const Case& c : {Case{PacketSortColumn::Source, true, nullptr}, Case{PacketSortColumn::Length, false, "HTTP"}}) {
    SCOPED_TRACE(static_cast<int>(c.sort));
    pcap::PacketFilter filter;
    if (c.protocol != nullptr) filter.protocol = c.protocol;
    // The name comes from the store's own function, so the test follows a change in the naming.
    const std::string index_name(pcap::packet_sort_index_name(c.sort, c.descending, c.protocol != nullptr));
    // Whether the order's index was in the file before and after each request's operation, seen on the worker's
    // thread; read here after that request's answer arrived.
    std::vector<std::pair<bool, bool>> seen;
    // Looks in the index file through a connection of its own, so it sees what was committed to
    // the file. Without a session, as before the sample is opened, or when the connection or
    // statement fails, the index counts as absent.
    const auto has_index = [&](const WorkerState& state) {
      if (!state.session) return false;
      auto conn = pcap::sqlite_open_connection(state.session->capture.index_path);
      if (!conn) return false;
      auto stmt = conn->prepare("select count(*) from sqlite_master where type='index' and name=?1");
      return stmt && pcap::query_count_with_text_params(*stmt, {index_name}).value_or(0) > 0;
    };
    pcaptest::TempDir dir;
    // The dispatcher holds references to the list and the lambda above. Both are declared before
    // the worker and so outlive it.
    WorkerHarness worker(dir.path() / "indexes", [&](WorkerState& state, WorkerRequest request) {
      const bool before = has_index(state);
      WorkerEvent event = dispatch_request(state, std::move(request));
      // This second look comes before the answer is sent, so an index made after sending must not
      // show up in it.
      seen.emplace_back(before, has_index(state));
      return event;
    });
    ASSERT_EQ(worker.ask(requests::OpenSampleIncident{}).index(), event_kind_v<events::SessionUpdated>);
    requests::QueryPackets query;
    query.view.filter = filter;
    query.view.sort = c.sort;
    query.view.descending = c.descending;
    WorkerEvent first = worker.ask(query);
    auto* unindexed = as<events::PacketsQueried>(first);
    ASSERT_NE(unindexed, nullptr);
    // Entry 0 belongs to opening the sample and entry 1 to the first query.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], std::pair(false, false));
    WorkerEvent again = worker.ask(query);
    auto* indexed = as<events::PacketsQueried>(again);
    ASSERT_NE(indexed, nullptr);
    ASSERT_EQ(seen.size(), 3u);
    // No wait is needed before this check: the worker makes the index before it takes the next
    // request, so the look ahead of the second query already finds it.
    EXPECT_TRUE(seen[2].first);
    EXPECT_EQ(indexed->result.page, unindexed->result.page);
    // With a single row any order would look the same, so the comparison of the pages needs at
    // least two.
    EXPECT_GT(unindexed->result.page.rows.size(), 1u);
  }
}

}  // namespace

}  // namespace worker_query_test
