// The shared temporary folder and whole-file helpers, under the names the capture tests use.
#pragma once

#include "testing/temp_dir.hpp"

namespace pcaptest {

using tindraltest::read_file;
using tindraltest::TempDir;
using tindraltest::TempDirTest;
using tindraltest::write_file;

}  // namespace pcaptest
