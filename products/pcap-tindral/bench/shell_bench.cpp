// The whole window's pass on the UI thread, rendering excluded.
//   BM_render_shell_pass/plain     one logical frame of update with the real render_shell and no input, the
//                                  example capture open (served by the real worker operation), the kit's fonts,
//                                  no shape log and no accessibility tree, as in the window; items = frames
//   BM_render_shell_pass/file_menu the same with the File menu open (opened by a click on its title, found in
//                                  the accessibility tree); an error when the menu does not open
//   BM_render_shell_pass/palette   the same with the command palette open
// Target at most 0.5 ms per frame.
//   BM_batch_modal_pass/N          the plain frame with the Batch Rules window open over a pipeline of N rules
//                                  (6 and 500): only the list's rows in view are laid out, so 500 cost what 6
//                                  (about a screenful) do. Target at most 1 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "app/reducer.hpp"
#include "backend/session_ops.hpp"
#include "backend/worker.hpp"
#include "example_open.hpp"
#include "support/shell_harness.hpp"
#include "testing/temp_dir.hpp"

namespace shell_bench {

namespace {

namespace fs = std::filesystem;
using namespace tindral;

enum class Layer : std::uint8_t { Plain, FileMenu, Palette };

using tindralbench::open_example;

// Clicks the File menu's title; true when its rows show afterwards.
bool open_file_menu(tindraltest::ShellHarness& h) {
  h.frame();
  const zintu::A11yNode* title = h.labelled("File");
  if (title == nullptr) return false;
  h.click(title->bounds.center());
  h.frame();
  return h.labelled("Copy AI Brief") != nullptr;
}

// The window as a user sees it with the example open: the kit's fonts, no shape log, the startup screen gone
// and no notice, so the frame stays the same from one iteration to the next. False (the benchmark skipped)
// when the example did not open.
bool example_window(benchmark::State& state, tindraltest::ShellHarness& h, const fs::path& index_dir) {
  h.ctx->load_kit_fonts();
  h.kit.ctx().shape_log.reset();
  if (!open_example(h, index_dir)) {
    state.SkipWithError("the example capture did not open");
    return false;
  }
  h.app.notice.reset();
  h.app.form.startup_visible = false;
  return true;
}

// Frames of the window with the accessibility tree off, as in the window; items = frames.
void run_frames(benchmark::State& state, tindraltest::ShellHarness& h) {
  h.kit.set_accessibility(false);
  h.frame();
  h.frame();
  for (auto _ : state) {
    h.kit.advance(1.0 / 60.0);
    benchmark::DoNotOptimize(h.frame());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_render_shell_pass(benchmark::State& state, Layer layer) {
  const tindraltest::TempDir scratch;
  tindraltest::ShellHarness h;
  if (!example_window(state, h, scratch.path())) return;
  if (layer == Layer::Palette) h.app.form.palette_open = true;
  if (layer == Layer::FileMenu && !open_file_menu(h)) {
    state.SkipWithError("the File menu did not open");
    return;
  }
  run_frames(state, h);
  if (layer == Layer::Palette && !h.app.form.palette_open) state.SkipWithError("the palette closed");
  if (layer == Layer::FileMenu) {
    h.kit.set_accessibility(true);
    h.frame();
    if (h.labelled("Copy AI Brief") == nullptr) state.SkipWithError("the File menu closed");
  }
}

void BM_batch_modal_pass(benchmark::State& state) {
  const tindraltest::TempDir scratch;
  tindraltest::ShellHarness h;
  if (!example_window(state, h, scratch.path())) return;
  h.app.form.overlay = Overlay::Sanitize;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    pcap::PcapEditRule rule;
    rule.id = "rule-" + std::to_string(i);
    rule.label = "Anonymize IPv4 endpoints";
    rule.enabled = i % 3 != 0;
    rule.action = pcap::action::AnonymizeMac{};
    if (i % 2 == 0) rule.preview = pcap::PcapRulePreview{};
    h.app.rules.push_back(std::move(rule));
  }
  run_frames(state, h);
  if (h.app.form.overlay != Overlay::Sanitize) state.SkipWithError("the Batch Rules window closed");
}

BENCHMARK_CAPTURE(BM_render_shell_pass, plain, Layer::Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_render_shell_pass, file_menu, Layer::FileMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_render_shell_pass, palette, Layer::Palette)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_batch_modal_pass)->Arg(6)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace shell_bench
