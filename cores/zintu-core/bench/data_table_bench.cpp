// Speed of the data table and the modal dialog in a headless pass, over the kit's fonts and without the shape
// log (the window paints without one).
//   BM_data_table_pass/40       a header and 40 visible rows of 8 cells (one a badge) in the kit's scroll area;
//                               items are rows painted
//   BM_data_table_pass/1000000  the same 40 visible rows of a table of 10^6 rows scrolled to its end with
//                               auto-follow on; the rows live in a compact model and only the visible ones are
//                               formatted; bytes_per_row = (peak resident size at the end - resident size before
//                               the model was built) / 10^6
//   BM_modal_pass               a modal dialog with a footer and a 200-line body; items are passes
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "components/button.hpp"
#include "components/data_table.hpp"
#include "components/label.hpp"
#include "components/modal.hpp"
#include "components/scroll_area.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/row_clipper.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "testing/memory_use.hpp"

namespace data_table_bench {

namespace {

using namespace zintu;

constexpr float kRowHeight = 20.0f;
constexpr std::size_t kVisibleRows = 40;

void prepare(zintutest::HeadlessKit& kit) {
  load_kit_fonts(kit.ctx());
  install_theme(theme_dark(), kit.ctx());
  kit.ctx().shape_log.reset();
}

// One packet row as a screen would hold it: 24 bytes, formatted into texts only when it shows.
struct RowModel {
  std::uint32_t source = 0;
  std::uint32_t destination = 0;
  std::uint32_t micros = 0;
  std::uint16_t source_port = 0;
  std::uint16_t destination_port = 0;
  std::uint16_t length = 0;
  std::uint8_t protocol = 0;
  std::uint8_t mark = 0;
  std::uint32_t seconds = 0;
};

constexpr std::array<std::string_view, 5> kProtocols = {"TCP", "UDP", "DNS", "TLSv1.3", "HTTP"};
constexpr std::array<std::string_view, 3> kMarks = {"keep", "drop", "edited"};
constexpr std::array<Tone, 3> kMarkTones = {Tone::Success, Tone::Danger, Tone::Warning};

std::vector<RowModel> make_model(std::size_t count) {
  std::vector<RowModel> rows(count);
  for (std::size_t i = 0; i < count; ++i) {
    RowModel& r = rows[i];
    r.source = 0x0A000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    r.destination = 0xC0A80000u | static_cast<std::uint32_t>(i % 65536);
    r.seconds = static_cast<std::uint32_t>(i / 1000);
    r.micros = static_cast<std::uint32_t>((i * 317) % 1'000'000);
    r.source_port = static_cast<std::uint16_t>(1024 + i % 60000);
    r.destination_port = i % 3 == 0 ? 53 : 443;
    r.length = static_cast<std::uint16_t>(60 + (i * 37) % 1454);
    r.protocol = static_cast<std::uint8_t>(i % kProtocols.size());
    r.mark = static_cast<std::uint8_t>(i % kMarks.size());
  }
  return rows;
}

// A cell text formatted on the stack.
struct Text {
  std::array<char, 64> buf{};
  template <class... Args>
  std::string_view put(fmt::format_string<Args...> format, Args&&... args) {
    const auto out = fmt::format_to_n(buf.data(), buf.size(), format, std::forward<Args>(args)...);
    return {buf.data(), static_cast<std::size_t>(out.out - buf.data())};
  }
};

// A table screen: a header and the body's scroll area, the rows clipped to what shows.
class TableScreen {
 public:
  TableScreen(zintutest::HeadlessKit& kit, const std::vector<RowModel>& model, bool follow)
      : kit_(kit), model_(model) {
    if (follow) data_table_auto_follow(kit.ctx().memory, table_, true);
  }

  std::size_t frame() {
    kit_.frame([&](Ui& ui) { draw(ui); });
    return painted_;
  }

 private:
  void draw(Ui& ui) {
    const Theme t = theme_for_ui(ui);
    const float width = 1200.0f;
    std::vector<float> widths = data_table_widths(ui.ctx->memory, table_, columns_, width);
    data_table_header(ui, table_, t, columns_, widths, width, width, 28.0f, SortKey{0, false}, sort_request_);
    ScrollAreaSettings scroll;
    scroll.id = salted_id(table_, "rows-scroll");
    scroll.max_size = {width, kRowHeight * kVisibleRows};
    scroll.shrink_to_content = false;
    painted_ = 0;
    scroll_area_show(ui, scroll, [&](Ui& body) {
      ui_style_mut(body).spacing.item_spacing.y = 0.0f;
      const float left = body.cursor.x;
      data_table_spans(left, widths, columns_, spans_);
      RowClipper rows(body, model_.size(), kRowHeight);
      bool follow = false;
      body.ctx->memory.visit<AutoFollowState>(auto_follow_id(table_), [&](const AutoFollowState& f) { follow = f.follow; });
      if (follow && !model_.empty()) {
        const float top = rows.row_top(model_.size() - 1);
        scroll_into_view(body, {{left, top}, {left + width, top + kRowHeight}});
      }
      for (std::size_t i = rows.first(); i < rows.end(); ++i) draw_row(body, t, i);
      shows_last_ = rows.end() == model_.size();
      rows.finish();
    });
  }

  void draw_row(Ui& body, const Theme& t, std::size_t i) {
    const RowModel& m = model_[i];
    const Response r = allocate(body, {spans_.back().right - spans_.front().left, kRowHeight}, Sense::hover());
    data_table_row_background(body, r.rect, i, model_.size(), i == 3, false, false, true, t);
    TableRow row{&body, spans_, 0, r.rect, t.text};
    Text buf;
    data_table_cell_mono(row, buf.put("{}", i + 1));
    data_table_cell_mono(row, buf.put("{}.{:06}", m.seconds, m.micros));
    data_table_cell_mono(row, buf.put("{}.{}.{}.{}", m.source >> 24, (m.source >> 16) & 255, (m.source >> 8) & 255,
                                      m.source & 255));
    data_table_cell_mono(row, buf.put("{}.{}.{}.{}", m.destination >> 24, (m.destination >> 16) & 255,
                                      (m.destination >> 8) & 255, m.destination & 255));
    data_table_cell_text(row, kProtocols[m.protocol]);
    data_table_cell_mono(row, buf.put("{}", m.length));
    data_table_cell_badge(row, kMarks[m.mark], kMarkTones[m.mark]);
    data_table_cell_text(row, buf.put("{} → {} Len={}", m.source_port, m.destination_port, m.length));
    ++painted_;
  }

  zintutest::HeadlessKit& kit_;
  const std::vector<RowModel>& model_;
  WidgetId table_ = hash_id_str("pcap-packet-datatable");
  std::vector<TableColumn> columns_ = {
      {"No.", ColumnFixed{72}, true, CellAlign::Right},     {"Time", ColumnFixed{110}, true, CellAlign::Left},
      {"Source", ColumnFlex{1, 120}, true, CellAlign::Left}, {"Destination", ColumnFlex{1, 120}, true, CellAlign::Left},
      {"Protocol", ColumnFixed{84}, true, CellAlign::Left},  {"Length", ColumnFixed{70}, true, CellAlign::Right},
      {"Mark", ColumnFixed{84}, false, CellAlign::Center},   {"Info", ColumnFlex{3, 160}, false, CellAlign::Left}};
  std::vector<CellSpan> spans_;
  std::optional<SortKey> sort_request_;
  std::size_t painted_ = 0;
  bool shows_last_ = false;

 public:
  bool shows_last() const { return shows_last_; }
};

void BM_data_table_pass(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  zintutest::HeadlessKit kit;
  prepare(kit);
  kit.idle_frame();
  // An earlier run's model went back to malloc, which keeps it resident for this one: hand it to the system, so
  // the model's pages count as new.
  malloc_trim(0);
  tindraltest::reset_peak_rss();
  const double before = tindraltest::current_rss_mib();
  const std::vector<RowModel> model = make_model(count);
  TableScreen screen(kit, model, count > kVisibleRows);
  for (int i = 0; i < 4; ++i) screen.frame();  // scrolled to the end, every visible text laid out
  std::size_t rows = 0;
  for (auto _ : state) {
    kit.advance(1.0 / 60.0);
    rows += screen.frame();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(rows));
  if (count > kVisibleRows && !screen.shows_last()) state.SkipWithError("the table is not scrolled to its end");
  state.counters["rows_per_pass"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.counters["bytes_per_row"] =
      (tindraltest::peak_rss_mib() - before) * 1024.0 * 1024.0 / static_cast<double>(count);
}
BENCHMARK(BM_data_table_pass)->Arg(40)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_modal_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  prepare(kit);
  ModalOptions o;
  o.id = hash_id_str("pcap-tindral-settings");
  o.title = "Preferences";
  o.close_label = "Close";
  o.width = 480;
  std::array<std::array<char, 32>, 200> lines{};
  for (std::size_t i = 0; i < lines.size(); ++i) fmt::format_to_n(lines[i].data(), lines[i].size() - 1, "Setting line {}", i + 1);
  const auto body = [&](Ui& b) {
    for (const auto& line : lines) label(b, std::string_view(line.data()));
  };
  const auto footer = [&](Ui& f) {
    Button save;
    save.label = "Save";
    save.variant = ButtonVariant::Primary;
    button_show(f, save);
  };
  const auto draw = [&](Ui& ui) { modal_show(ui, o, body, footer); };
  for (int i = 0; i < 4; ++i) {
    kit.advance(1.0);
    kit.frame(draw);
  }
  for (auto _ : state) {
    kit.advance(1.0 / 60.0);
    kit.frame(draw);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_modal_pass)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace data_table_bench
