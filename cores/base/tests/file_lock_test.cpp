/*
 * Checks that a lock file has one holder at a time, that the lock ends with its holder, and that a
 * sweep deletes a lock file only when nobody holds it. The tests work on real files in the
 * fixture's folder, with path() building the names. Conflicts come first from two opens in this
 * process, then from a forked child, which shows that the lock of a killed process is free again.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/file_lock.hpp"
#include "testing/temp_dir.hpp"

namespace file_lock_test {

namespace {

namespace fs = std::filesystem;
using tindral::FileLock;
using tindral::sweep_unheld;

class FileLockTest : public tindraltest::TempDirTest {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
};

TEST_F(FileLockTest, AHeldLockCannotBeTakenUntilItsHolderLetsGo) {
  const std::string lock_path = path("a.lock");
  {
    // held lives until the closing brace, so take and create below both run against it: take fails
    // on the lock, create on the file's existence.
    auto held = FileLock::create(lock_path);
    ASSERT_TRUE(held) << held.error().message;
    struct stat st {};
    ASSERT_EQ(::stat(lock_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Another open file of the same process conflicts with it, as one of another process does.
    auto second = FileLock::take(lock_path);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, EWOULDBLOCK);
    auto again = FileLock::create(lock_path);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, EEXIST);
  }
  // Dropped without remove(): the file stays and is free to take.
  ASSERT_TRUE(fs::exists(lock_path));
  auto taken = FileLock::take(lock_path);
  ASSERT_TRUE(taken) << taken.error().message;
  ASSERT_TRUE(taken->remove());
  EXPECT_FALSE(fs::exists(lock_path));
  EXPECT_FALSE(taken->held());
}

TEST_F(FileLockTest, TakeRefusesWhatIsNotAPlainLockFileWithoutBlocking) {
  tindraltest::write_file(path("target"), "x");
  // The link's target is a plain file, so ELOOP shows that the link itself is refused rather than
  // followed.
  fs::create_symlink(path("target"), path("link.lock"));
  // No writer opens this FIFO, so an open that waited for one would hang the test.
  ASSERT_EQ(::mkfifo(path("fifo.lock").c_str(), 0600), 0);
  fs::create_directory(path("dir.lock"));
  const struct {
    std::string name;
    int code;
  } cases[] = {{"missing.lock", ENOENT}, {"link.lock", ELOOP}, {"fifo.lock", EINVAL}, {"dir.lock", EINVAL}};
  for (const auto& c : cases) {
    auto taken = FileLock::take(path(c.name));
    ASSERT_FALSE(taken) << c.name;
    EXPECT_EQ(taken.error().code, c.code) << c.name;
  }
  auto through_link = FileLock::create(path("link.lock"));
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error().code, EEXIST);
}

TEST_F(FileLockTest, SweepRemovesOnlyWhatNobodyHolds) {
  const std::string held_path = path("held.lock"), stale_path = path("stale.lock");
  auto held = FileLock::create(held_path);
  ASSERT_TRUE(held);
  { ASSERT_TRUE(FileLock::create(stale_path)); }  // its owner is gone

  // Counts the callback's runs: it must stay 0 for a held lock, reach 1 for the stale one and not
  // move for a missing file.
  int removed_data = 0;
  EXPECT_FALSE(sweep_unheld(held_path, [&] { ++removed_data; }));
  EXPECT_EQ(removed_data, 0);
  EXPECT_TRUE(fs::exists(held_path));

  EXPECT_TRUE(sweep_unheld(stale_path, [&] {
    // The data goes while the lock file still exists and is held.
    EXPECT_TRUE(fs::exists(stale_path));
    ++removed_data;
  }));
  EXPECT_EQ(removed_data, 1);
  EXPECT_FALSE(fs::exists(stale_path));
  EXPECT_FALSE(sweep_unheld(path("missing.lock"), [&] { ++removed_data; }));
  EXPECT_EQ(removed_data, 1);
}

TEST_F(FileLockTest, ALockOfAKilledProcessIsFreeAndOneOfALivingProcessIsNot) {
  const std::string lock_path = path("child.lock");
  // The child reports through this pipe once it has tried to create the lock, so the parent cannot
  // sweep too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    auto lock = FileLock::create(lock_path);
    const char ok = lock ? '1' : '0';
    static_cast<void>(::write(ready[1], &ok, 1));
    ::pause();  // holds the lock until killed
    ::_exit(0);
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(ok, '1');

  EXPECT_FALSE(sweep_unheld(lock_path, [] {}));
  EXPECT_TRUE(fs::exists(lock_path));

  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  // The wait must come before the sweep: once it returns, the child has ended and its descriptors,
  // and with them the lock, are gone.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(fs::exists(lock_path));  // a killed owner removes nothing
  EXPECT_TRUE(sweep_unheld(lock_path, [] {}));
  EXPECT_FALSE(fs::exists(lock_path));
}

}  // namespace

}  // namespace file_lock_test
