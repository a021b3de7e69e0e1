// The headless acceptance run on the 37-packet example capture, into a fresh output folder each iteration,
// with TMPDIR pointed at a folder of the benchmark's own. Target: under 1.5 s for the whole run (Release).
//   BM_AcceptanceSmoke   wall time of run_acceptance_smoke; counters: each step's milliseconds per run
//                        (open, preset, export with verification, manifest, brief, review PDF, report) and the
//                        process's peak resident set
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "backend/acceptance_smoke.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace acceptance_smoke_bench {

namespace {

namespace fs = std::filesystem;
using namespace tindral;

// Points TMPDIR at a folder for the benchmark's length; the other benchmarks of the binary keep theirs.
class TmpdirFor {
 public:
  explicit TmpdirFor(const fs::path& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpdirFor() { old_.empty() ? ::unsetenv("TMPDIR") : ::setenv("TMPDIR", old_.c_str(), 1); }
  TmpdirFor(const TmpdirFor&) = delete;
  TmpdirFor& operator=(const TmpdirFor&) = delete;

 private:
  std::string old_;
};

void BM_AcceptanceSmoke(benchmark::State& state) {
  pcaptest::reset_peak_rss();
  pcaptest::TempDir dir;
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directory(tmp);
  const TmpdirFor tmpdir(tmp);
  SmokeTimings sum;
  std::uint64_t run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = dir.path() / ("out-" + std::to_string(run++));
    fs::create_directory(out);
    state.ResumeTiming();
    SmokeTimings steps;
    auto report = run_acceptance_smoke(out.string(), &steps);
    if (!report) {
      state.SkipWithError(report.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(report->data());
    sum.open_ms += steps.open_ms;
    sum.preset_ms += steps.preset_ms;
    sum.export_ms += steps.export_ms;
    sum.manifest_ms += steps.manifest_ms;
    sum.brief_ms += steps.brief_ms;
    sum.review_ms += steps.review_ms;
    sum.report_ms += steps.report_ms;
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
  }
  const auto average = benchmark::Counter::kAvgIterations;
  state.counters["open_ms"] = benchmark::Counter(sum.open_ms, average);
  state.counters["preset_ms"] = benchmark::Counter(sum.preset_ms, average);
  state.counters["export_ms"] = benchmark::Counter(sum.export_ms, average);
  state.counters["manifest_ms"] = benchmark::Counter(sum.manifest_ms, average);
  state.counters["brief_ms"] = benchmark::Counter(sum.brief_ms, average);
  state.counters["review_ms"] = benchmark::Counter(sum.review_ms, average);
  state.counters["report_ms"] = benchmark::Counter(sum.report_ms, average);
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}
BENCHMARK(BM_AcceptanceSmoke)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace acceptance_smoke_bench
