// The workbench's frame on the UI thread, rendering excluded.
//   BM_workbench_pass/N  one logical frame of update with the real render_shell through the shell harness, the
//                        kit's fonts, no shape log and no accessibility tree (as BM_render_shell_pass), the
//                        example capture open with N loaded rows in App's row list, a selected row in view;
//                        items = frames. bytes_per_row = the resident growth over the measured frames (peak at
//                        the end minus resident size once the rows were loaded) / N: the table reads the rows
//                        where App keeps them and copies none.
// Targets: at most 1 ms per frame at every size, /1000000 within 1.25 × /2000.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/loaded_rows.hpp"
#include "app/reducer.hpp"
#include "app/ui_action.hpp"
#include "backend/session_ops.hpp"
#include "backend/worker.hpp"
#include "example_open.hpp"
#include "support/shell_harness.hpp"
#include "testing/memory_use.hpp"
#include "testing/temp_dir.hpp"

namespace workbench_bench {

namespace {

using namespace tindral;

using tindralbench::open_example;

// N rows made from the example's own rows, renumbered, as further pages would have appended them.
void load_rows(App& app, std::size_t count) {
  std::vector<pcap::PacketListRow> first;
  for (const auto& row : app.page.rows) first.push_back(row.to_row());
  if (first.empty()) return;
  std::vector<pcap::PacketListRow> rows;
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    pcap::PacketListRow row = first[i % first.size()];
    row.packet_number = static_cast<std::int64_t>(i + 1);
    row.edit_order = row.packet_number;
    rows.push_back(std::move(row));
  }
  change_loaded_rows(app.page, RowsChange::Replace,
                     PageRows{rows, static_cast<std::int64_t>(count), 0, static_cast<std::uint64_t>(count)});
  app.capture_info->facts.packet_count = count;
}

void BM_workbench_pass(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const tindraltest::TempDir scratch;
  tindraltest::ShellHarness h;
  h.ctx->load_kit_fonts();
  h.kit.ctx().shape_log.reset();
  if (!open_example(h, scratch.path())) {
    state.SkipWithError("the example capture did not open");
    return;
  }
  h.app.notice.reset();
  h.app.form.startup_visible = false;
  malloc_trim(0);
  load_rows(h.app, count);
  h.app.selected_packet = 5;
  h.kit.set_accessibility(false);
  for (int i = 0; i < 4; ++i) h.frame();
  tindraltest::reset_peak_rss();
  const double before = tindraltest::current_rss_mib();
  for (auto _ : state) {
    h.kit.advance(1.0 / 60.0);
    benchmark::DoNotOptimize(h.frame());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["bytes_per_row"] =
      (tindraltest::peak_rss_mib() - before) * 1024.0 * 1024.0 / static_cast<double>(count);
  if (h.app.page.rows.size() != count) state.SkipWithError("the rows changed under the benchmark");
}

BENCHMARK(BM_workbench_pass)->Arg(2000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace workbench_bench
