/*
 * Exercises the atomic file writer in a temporary folder made anew for each test, both in one call
 * (write_file_atomically) and in steps: begin_output_file makes a temporary file, write_all fills
 * it, commit_output_file puts it at the target. Results are checked together with the disk, so a
 * refusal must also keep the old content and leave no temporary file. The permission cases need an
 * ordinary user, since root is not held back by mode bits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/files/atomic_file.hpp"
#include "testing/temp_dir.hpp"

namespace atomic_file_test {

namespace {

namespace fs = std::filesystem;
using platform::IoError;

class AtomicFile : public ::testing::Test {
 protected:
  // The tests take write permission away from files and folders; it comes back before the folder is removed.
  void TearDown() override {
    // The overloads taking ec report a failed permission change there instead of throwing out of
    // TearDown. The folder itself comes first, because its entries can only be changed once it can
    // be entered.
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  std::string path(const std::string& name) const { return folder.file(name); }
  static std::string slurp(const std::string& p) { return tindraltest::read_file(p); }
  // Temporary files a write may leave behind in a folder.
  static int leftovers(const fs::path& folder) {
    int n = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test:
    // ".output-ab12cd.part" counts, "my.output-x" does not. Subfolders are not searched.
    for (auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind(".output-", 0) == 0) ++n;
    return n;
  }
  tindraltest::TempDir folder;
  // Bound to folder's path, so it must stay declared after folder.
  const fs::path& dir = folder.path();
};

TEST_F(AtomicFile, WritesIntoNewFoldersAndReplacesExistingContent) {
  const std::string target = path("a/b/c/manifest.json");
  ASSERT_TRUE(platform::write_file_atomically(target, std::string_view("first")));
  EXPECT_EQ(slurp(target), "first");
  // Zero bytes are still a full write: the target must end up existing and empty, neither deleted
  // nor left as "first".
  ASSERT_TRUE(platform::write_file_atomically(target, std::string_view("")));
  EXPECT_EQ(slurp(target), "");
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(leftovers(dir / "a/b/c"), 0);
}

TEST_F(AtomicFile, RefusedTargetsKeepTheirContentAndLeaveNothingBehind) {
  const std::string readonly = path("ro.json");
  std::ofstream(readonly) << "old";
  // Renaming over a file needs write permission on its folder only, so a plain rename would
  // replace this one. The refusal shows that the target's own mode is respected.
  chmod(readonly.c_str(), 0444);
  auto r = platform::write_file_atomically(readonly, std::string_view("new"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, IoError::Kind::PermissionDenied);
  EXPECT_EQ(r.error().text(), "permission denied");
  EXPECT_EQ(slurp(readonly), "old");

  fs::create_directory(path("folder"));
  auto d = platform::write_file_atomically(path("folder"), std::string_view("x"));
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().text(), "is a directory");

  fs::create_directory(path("locked"));
  // Mode 0555 lets the folder be listed but not added to, so the write must fail although out.pdf
  // does not exist yet.
  chmod(path("locked").c_str(), 0555);
  auto l = platform::write_file_atomically(path("locked/out.pdf"), std::string_view("x"));
  ASSERT_FALSE(l);
  EXPECT_EQ(l.error().kind, IoError::Kind::PermissionDenied);
  EXPECT_EQ(leftovers(path("locked")), 0);

  auto e = platform::write_file_atomically("", std::string_view("x"));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().text(), "cannot make an empty path absolute");
  EXPECT_EQ(leftovers(dir), 0);
}

TEST_F(AtomicFile, WithoutOverwriteExistingFilesAndDanglingLinksAreRefused) {
  std::ofstream(path("exists")) << "keep";
  // A check that follows links would see nothing at "dangling" and go ahead; the link itself has
  // to count as an existing entry.
  fs::create_symlink(path("nowhere"), path("dangling"));
  for (const char* name : {"exists", "dangling"}) {
    auto r = platform::begin_output_file(path(name), false);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().kind, IoError::Kind::AlreadyExists);
    EXPECT_EQ(r.error().text(), "entity already exists");
  }
  EXPECT_EQ(slurp(path("exists")), "keep");

  // A target that appears while the bytes are written is not replaced.
  auto pending = platform::begin_output_file(path("late"), false);
  ASSERT_TRUE(pending);
  const std::string temp = pending->temp_path();
  // Only the length is compared, because the six X places are filled differently each time: 8 + 6
  // + 5 = 19 characters.
  EXPECT_EQ(fs::path(temp).filename().string().size(), std::string(".output-XXXXXX.part").size());
  struct stat st {};
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The name was free when begin_output_file looked, so only the commit can notice this file.
  std::ofstream(path("late")) << "winner";
  ASSERT_TRUE(pending->write_all(std::as_bytes(std::span<const char>("loser", 5))));
  auto c = platform::commit_output_file(std::move(*pending));
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind, IoError::Kind::AlreadyExists);
  EXPECT_EQ(slurp(path("late")), "winner");
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(AtomicFile, DroppingAPendingFileDeletesTheTemporaryFile) {
  std::string temp;
  {
    // The inner scope ends the pending file's life without a commit; temp keeps the name for the
    // check afterwards.
    auto pending = platform::begin_output_file(path("never.json"), true);
    ASSERT_TRUE(pending);
    temp = pending->temp_path();
    EXPECT_TRUE(fs::exists(temp));
  }
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(fs::exists(path("never.json")));
}

TEST_F(AtomicFile, SystemErrorsCarryTheirNumber) {
  std::ofstream(path("file")) << "x";
  // "file" is a regular file used here as a folder. Such a failure has no kind of its own, so it
  // comes back as Os with the number in its text.
  auto r = platform::write_file_atomically(path("file/below"), std::string_view("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, IoError::Kind::Os);
  EXPECT_NE(r.error().os_code, 0);
  EXPECT_NE(r.error().text().find(" (os error "), std::string::npos) << r.error().text();
}

}  // namespace

}  // namespace atomic_file_test
