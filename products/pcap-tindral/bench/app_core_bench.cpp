// The application core's two costs on the UI thread after every snapshot of a capture.
//   BM_settings_write          write_settings with eight recent captures through the atomic writer, into a
//                              folder beside the benchmark binary (the build folder's file system, not a tmpfs);
//                              target under 10 ms
//   BM_apply_session_snapshot  one SessionUpdated of 2000 rows and the example capture's overview applied into
//                              App (the example capture, so no settings write); items = rows; target under 1 ms
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/settings.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tindral;

// A fresh folder beside the running binary, removed afterwards.
class BuildFolderScratch {
 public:
  explicit BuildFolderScratch(const std::string& name)
      : path_(fs::read_symlink("/proc/self/exe").parent_path() / name) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    fs::create_directories(path_);
  }
  ~BuildFolderScratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  BuildFolderScratch(const BuildFolderScratch&) = delete;
  BuildFolderScratch& operator=(const BuildFolderScratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_settings_write(benchmark::State& state) {
  const BuildFolderScratch scratch("settings-write-bench");
  const fs::path file = scratch.path() / "korvel-software" / "pcap-tindral" / "settings.json";
  AppSettings settings;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "capture-" + std::to_string(i) + ".pcapng";
    settings.recent_captures.push_back(
        {name, "/home/analyst/captures/incidents/2026/" + name, 250000u + static_cast<unsigned>(i), 1760000000u});
  }
  for (auto _ : state) {
    auto written = write_settings(file, settings);
    if (!written) {
      state.SkipWithError(settings_error_text(written.error()).c_str());
      break;
    }
  }
}
BENCHMARK(BM_settings_write)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
