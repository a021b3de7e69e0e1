// Whether a benchmark runs as the test run's smoke pass (TINDRAL_BENCH_SMOKE set): that pass checks that each
// benchmark runs, not what it measures, so benchmarks take their smallest sizes and time no peers (tshark,
// tcprewrite) in it.
#pragma once

namespace tindraltest {

bool bench_smoke();

}  // namespace tindraltest
