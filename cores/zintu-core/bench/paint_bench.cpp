// Painting and text costs: BM_rounded_path paints one gradient fill into a headless pass (items: fills),
// BM_text_elide fits a 100-character text into 150 px with the kit's body font (items: layouts), and
// BM_font_atlas_build bakes every family at its start sizes for the Japanese glyph set, which holds Latin,
// Cyrillic and the catalog's Japanese texts (items: atlases; the atlas side is reported as a counter).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "primitives/fonts.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace paint_bench {

namespace {

using namespace zintu;

void BM_rounded_path(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  kit.ctx().shape_log.reset();  // the window paints without a log
  const GradientColors colors{{51, 34, 17, 128}, {102, 85, 68, 255}};
  kit.frame([&](Ui& ui) {
    std::size_t painted = 0;
    for (auto _ : state) {
      rounded_path(ui.painter, {{10, 20}, {110, 60}}, {4, 12, 0, 20}, colors);
      // Keep the draw list small so the pass's memory stays flat.
      if (++painted % 512 == 0) {
        ui.painter.draw_list->VtxBuffer.resize(0);
        ui.painter.draw_list->IdxBuffer.resize(0);
        ui.painter.draw_list->CmdBuffer.resize(1);
        ui.painter.draw_list->CmdBuffer[0].ElemCount = 0;
        ui.painter.draw_list->_VtxCurrentIdx = 0;
        ui.painter.draw_list->_VtxWritePtr = ui.painter.draw_list->VtxBuffer.Data;
        ui.painter.draw_list->_IdxWritePtr = ui.painter.draw_list->IdxBuffer.Data;
      }
    }
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_rounded_path);

void BM_text_elide(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  load_kit_fonts(kit.ctx());
  const std::string text =
      "capture-2024-03-18T09:41:27Z-eth0-vlan120-upstream-mirror-port-session-with-a-long-name-0123456789.pcapng";
  const TextRun run{std::string_view(text).substr(0, 100), Color{255, 255, 255, 255}};
  const auto source = context_glyph_source(kit.ctx(), {"proportional", 12.5f});
  for (auto _ : state) {
    TextLayout layout = layout_text(*source, std::span(&run, 1), {INFINITY, 150.0f});
    benchmark::DoNotOptimize(layout);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_text_elide);

void BM_font_atlas_build(benchmark::State& state) {
  int side = 0;
  for (auto _ : state) {
    FontBook book;
    font_book_build(book, Language::ja);
    side = std::max(book.atlas()->TexWidth, book.atlas()->TexHeight);
  }
  state.counters["atlas_side"] = side;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_font_atlas_build)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace paint_bench
