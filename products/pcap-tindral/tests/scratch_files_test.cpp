// The owner's claim on a scratch file: its lock exists before the data, a sweep leaves it alone while it is
// held, and dropping it removes the data with its companions and the lock last.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend/scratch_files.hpp"
#include "support/temp_dir.hpp"
#include "support/worker_harness.hpp"

namespace scratch_files_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;
using pcaptest::write_file;

TEST(ScratchClaim, AHeldClaimSurvivesTheSweepAndDroppingItRemovesEverything) {
  pcaptest::TempDir dir;
  for (ScratchKind kind : {ScratchKind::Index, ScratchKind::TrialExport}) {
    std::optional<ScratchClaim> claim;
    {
      auto made = ScratchClaim::create(dir.path(), kind);
      ASSERT_TRUE(made.has_value()) << made.error().text();
      claim.emplace(std::move(*made));
    }
    const std::string data = claim->path().string();
    const std::vector<std::string> companions =
        kind == ScratchKind::Index ? std::vector<std::string>{"", "-wal", "-shm", "-journal"}
                                   : std::vector<std::string>{""};
    for (const std::string& suffix : companions) write_file(data + suffix, "x");
    const auto held = workertest::scratch_files(dir.path());
    EXPECT_EQ(held.size(), companions.size() + 1);  // the data, its companions and the lock

    // Another process's sweep: the lock is taken, so nothing goes (flock locks are per open file, so the
    // sweep's own open of the lock file cannot take it either).
    sweep_stale_scratch_files(dir.path());
    EXPECT_EQ(workertest::scratch_files(dir.path()), held);

    claim.reset();
    EXPECT_EQ(workertest::scratch_files(dir.path()), std::vector<std::string>{});
  }
}

TEST(ScratchClaim, EachClaimHasItsOwnName) {
  pcaptest::TempDir dir;
  auto first = ScratchClaim::create(dir.path(), ScratchKind::Index);
  auto second = ScratchClaim::create(dir.path(), ScratchKind::Index);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->path(), second->path());
  const std::string name = first->path().filename().string();
  EXPECT_TRUE(name.starts_with("idx-") && name.ends_with(".sqlite")) << name;
  EXPECT_FALSE(ScratchClaim::create(dir.path() / "missing", ScratchKind::Index).has_value());
}

}  // namespace

}  // namespace scratch_files_test
