/*
 * True whenever the variable exists, even with an empty value.
 */
#include "testing/bench_smoke.hpp"

#include <cstdlib>

namespace tindraltest {

bool bench_smoke() { return std::getenv("TINDRAL_BENCH_SMOKE") != nullptr; }

}  // namespace tindraltest
