// The timing loop of a headless pass benchmark: two settling frames (the atlas bakes what the first asked
// for), then one frame per iteration, 1/60 s apart; items are passes.
#pragma once

#include <benchmark/benchmark.h>

#include "primitives/fn_ref.hpp"
#include "support/headless_kit.hpp"

namespace zintubench {

inline void run_passes(benchmark::State& state, zintutest::HeadlessKit& kit, zintu::FnRef<void(zintu::Ui&)> draw) {
  kit.frame(draw);
  kit.frame(draw);
  for (auto _ : state) {
    kit.advance(1.0 / 60.0);
    kit.frame(draw);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace zintubench
