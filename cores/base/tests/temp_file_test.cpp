/*
 * Checks TempFile against a real folder: how the new file is named and which permissions it has,
 * what is left after a drop, a rename, a refused rename and a move, and which errors creation
 * gives. Each test gets its own TempDir from the fixture, and several look at the folder itself,
 * through entries() or fs::exists, to see that no temporary file stays behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "base/temp_file.hpp"
#include "testing/temp_dir.hpp"

namespace temp_file_test {

namespace {

namespace fs = std::filesystem;
using tindral::TempFile;
using tindral::TempFileOptions;

class TempFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder.file(name); }
  static std::string slurp(const std::string& p) { return tindraltest::read_file(p); }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
  tindraltest::TempDir folder;
  // Refers into folder, so it must stay declared after it: members are built in this order.
  const fs::path& dir = folder.path();
};

std::span<const std::byte> bytes_of(std::string_view s) { return std::as_bytes(std::span<const char>(s)); }

TEST_F(TempFileTest, IsNamedAndCreatedAsAskedAndRemovedUnlessRenamed) {
  std::string made;
  {
    auto temp = TempFile::create(dir.string(), ".tmp", "");
    ASSERT_TRUE(temp) << temp.error().message;
    made = temp->path();
    const std::string name = fs::path(made).filename().string();
    // Four characters of prefix and six random ones.
    ASSERT_EQ(name.size(), 10u);
    EXPECT_EQ(name.substr(0, 4), ".tmp");
    for (char c : name.substr(4)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(temp->write_all(bytes_of("abc")));
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_EQ(entries(), 0u);
}

TEST_F(TempFileTest, RenameReplacesOrRefusesAndKeepsNothingBehind) {
  std::ofstream(path("target")) << "old";
  auto temp = TempFile::create(dir.string(), ".output-", ".part");
  ASSERT_TRUE(temp);
  EXPECT_EQ(fs::path(temp->path()).filename().string().size(), std::string(".output-XXXXXX.part").size());
  ASSERT_TRUE(temp->write_all(bytes_of("new")));
  ASSERT_TRUE(temp->sync());
  // replace is false and target exists, so the rename must fail, leave "old" in place and use up
  // temp.
  auto refused = temp->rename_to(path("target"), false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, EEXIST);
  EXPECT_EQ(slurp(path("target")), "old");
  EXPECT_EQ(entries(), 1u);  // the failed rename deleted the temporary file

  auto second = TempFile::create(dir.string(), ".tmp", "");
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->write_all(bytes_of("new")));
  ASSERT_TRUE(second->rename_to(path("target"), true));
  EXPECT_EQ(second->fd(), -1);
  EXPECT_EQ(slurp(path("target")), "new");
  // Only target is left: the temporary file became it, so nothing is there for second to delete.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(TempFileTest, CreationFailuresCarryTheSystemErrorOrTheExhaustionText) {
  auto missing = TempFile::create(path("no/such/folder"), ".tmp", "");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");

  // Zero attempts draw no name at all, which reaches the exhaustion error without filling the
  // folder with clashing names.
  auto none = TempFile::create(dir.string(), ".tmp", "", TempFileOptions{.mode = 0600, .read_write = false, .attempts = 0});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, EEXIST);
  EXPECT_EQ(none.error().message, "too many temporary files exist");
}

TEST_F(TempFileTest, MovingHandsOverOwnership) {
  auto temp = TempFile::create(dir.string(), ".tmp", "");
  ASSERT_TRUE(temp);
  const std::string made = temp->path();
  // The emptied path shows that temp gave the file up, so its destructor deletes nothing and moved
  // alone decides when the file goes.
  TempFile moved = std::move(*temp);
  EXPECT_TRUE(temp->path().empty());
  EXPECT_TRUE(fs::exists(made));
  moved.discard();
  EXPECT_FALSE(fs::exists(made));
}

}  // namespace

}  // namespace temp_file_test
