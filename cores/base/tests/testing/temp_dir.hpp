// A temporary folder that a test owns, and whole-file reads and writes: shared by the tests, benchmarks and
// seed generators of every core and of the product.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace tindraltest {

// A fresh folder under the system's temporary folder; removed with everything in it when dropped.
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

// The whole file's bytes (empty when it cannot be read), and a file made of exactly these bytes.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace tindraltest
