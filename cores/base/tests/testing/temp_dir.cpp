/*
 * Ties a uniquely named folder to an object's lifetime, and moves whole files as raw bytes.
 */
#include "testing/temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tindraltest {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tindral-test-XXXXXX").string();
  // mkdtemp replaces the X's in tmpl itself; on failure path_ stays empty.
  if (char* made = mkdtemp(tmpl.data())) path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tindraltest
