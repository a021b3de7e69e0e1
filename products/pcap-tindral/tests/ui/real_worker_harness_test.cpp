// The headless shell over the worker's real operations: the example capture opens through the real store, a
// filter query comes back as a page, a rule is stored and answered with a snapshot that carries it, and the
// worker's files lie in the harness's own temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/reducer.hpp"
#include "app/ui_action.hpp"
#include "backend/worker_state.hpp"
#include "support/shell_harness.hpp"

namespace real_worker_harness_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;

bool has_index_file(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().filename().string().starts_with("idx-")) return true;
  }
  return false;
}

}  // namespace

TEST(RealWorkerHarness, OpensTheExampleQueriesAPageStoresARuleAndAnswersWithTheSnapshot) {
  tindraltest::ShellHarness h(tindraltest::kRealWorker);
  ASSERT_NE(h.worker_state(), nullptr);
  const fs::path indexes = h.app.paths.index_dir;

  // The open: the worker writes the sample into the harness's index folder and indexes it there.
  reduce(h.app, actions::OpenSampleIncident{});
  ASSERT_TRUE(h.settle()) << "the open never came to rest";
  ASSERT_TRUE(h.app.capture_info.has_value()) << (h.app.notice ? h.app.notice->title : "no notice");
  EXPECT_TRUE(fs::exists(indexes / kSampleCaptureName));
  EXPECT_TRUE(has_index_file(indexes));
  const std::size_t all_rows = h.app.page.rows.size();
  ASSERT_GT(all_rows, 0u);
  EXPECT_GT(h.app.page.total, 0);

  // A page query: a protocol filter gives a smaller page of that protocol only.
  reduce(h.app, actions::ApplyFilterQuery{"dns"});
  ASSERT_TRUE(h.settle());
  ASSERT_FALSE(h.app.page.rows.empty()) << "the example has DNS packets";
  EXPECT_LT(h.app.page.total, static_cast<std::int64_t>(all_rows));
  for (const PacketRowView row : h.app.page.rows) EXPECT_EQ(row.protocol, "DNS") << row.packet_number;

  // A rule: stored by the worker's session, and the snapshot that answers it carries it.
  pcap::PcapEditRule rule;
  rule.id = "zero-payloads";
  rule.action = pcap::action::ZeroPayloads{};
  reduce(h.app, actions::ApplyRule{rule});
  ASSERT_TRUE(h.settle());
  ASSERT_EQ(h.app.rules.size(), 1u) << (h.app.notice ? h.app.notice->title : "no notice");
  EXPECT_EQ(h.app.rules[0].id, "zero-payloads");
  ASSERT_TRUE(h.worker_state()->session);
  EXPECT_FALSE(h.app.history.undo.empty());
}

}  // namespace real_worker_harness_test
