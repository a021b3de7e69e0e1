// A temporary folder that a test owns; removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace pcaptest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // path() / name, as text.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Fixture base for tests that write files: dir_ is fresh for every test.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

// Whole-file helpers for tests.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace pcaptest
