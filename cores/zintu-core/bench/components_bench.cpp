// Speed of the kit widgets in a headless pass, over the kit's fonts and without the shape log (the window
// paints without one). BM_label_pass: 400 short labels, a screenful of table cells (20 rows of 20 cells), in
// one pass; items are passes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/label.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ui.hpp"
#include "pass_loop.hpp"
#include "support/headless_kit.hpp"

namespace components_bench {

namespace {

using namespace zintu;

// The kit's fonts, no shape log, and one settling frame (the atlas bakes what the first frame asked for).
void prepare(zintutest::HeadlessKit& kit) {
  load_kit_fonts(kit.ctx());
  kit.ctx().shape_log.reset();
}

// What a packet table's cells hold: numbers, addresses, protocols, lengths, times.
std::vector<std::string> cell_texts(std::size_t count) {
  std::vector<std::string> out;
  out.reserve(count);
  static constexpr const char* kProtocols[] = {"TCP", "UDP", "DNS", "TLSv1.3", "HTTP"};
  for (std::size_t i = 0; i < count; ++i) {
    switch (i % 5) {
      case 0: out.push_back(fmt::format("{}", 100'000 + i)); break;
      case 1: out.push_back(fmt::format("10.{}.{}.{}", i % 7, i % 250, (i * 7) % 250)); break;
      case 2: out.push_back(kProtocols[(i / 5) % 5]); break;
      case 3: out.push_back(fmt::format("{}", 60 + (i * 37) % 1454)); break;
      default: out.push_back(fmt::format("{:.6f}", static_cast<double>(i) * 0.000317)); break;
    }
  }
  return out;
}

void BM_label_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  prepare(kit);
  constexpr std::size_t kRows = 20;
  constexpr std::size_t kColumns = 20;
  const std::vector<std::string> texts = cell_texts(kRows * kColumns);
  const auto draw = [&](Ui& ui) {
    for (std::size_t row = 0; row < kRows; ++row) {
      ChildSpec spec;
      spec.id = id_of_text_and_index("row", row);
      spec.layout = Layout::left_to_right();
      ui_child(ui, std::move(spec), [&](Ui& cells) {
        for (std::size_t column = 0; column < kColumns; ++column) label(cells, texts[row * kColumns + column]);
      });
    }
  };
  zintubench::time_passes(state, kit, draw);
}
BENCHMARK(BM_label_pass)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace components_bench
