// What every frame of the program pays for the window's chrome, in a headless pass over the kit's fonts and
// without the shape log (the window paints without one); items are passes.
//   BM_chrome_pass  a 1360 × 860 window: the window controls and the title bar's drag area, the resize edges,
//                   the root hairline, the status bar with a message and a trailing text, and a toolbar row with
//                   a segmented control of four and a number field
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "components/number_field.hpp"
#include "components/segmented_control/segmented_control.hpp"
#include "components/status_bar/status_bar.hpp"
#include "components/status_bar/timeout.hpp"
#include "primitives/fonts.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/window_chrome.hpp"
#include "pass_loop.hpp"
#include "support/headless_kit.hpp"

namespace chrome_bench {

namespace {

using namespace zintu;

void BM_chrome_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit(theme_dark());
  zintubench::prepare_window_like(kit);
  kit.input().pointer_move({640, 420});
  StatusBar bar;
  bar.id = hash_id_str("pcap-status-bar");
  bar.message = "checkout-incident.pcap · 1,204 packets · 3 edited · 2 rules";
  bar.tone = Tone::Success;
  bar.trailing = "1,204 / 1,204 packets";
  bar.round_bottom = true;
  StatusTimeout timeout;
  const std::optional<StatusMessage> notice = StatusMessage{"Rules applied", "2 rules"};
  const WindowControlLabels labels = window_control_label(Language::en);
  const std::array<Segment, 4> segments{Segment{"Filter"}, Segment{"Text"}, Segment{"Hex", Icon::ArrowDown},
                                        Segment{"Regex", kNoIcon, false}};
  std::size_t selected = 1;
  std::int32_t loops = 3;
  bool drawn = false;  // the toolbar row showed (a pass that skips it would time less than the program pays)
  const auto draw = [&](Ui& ui) {
    KitContext& ctx = *ui.ctx;
    ChildSpec title;
    title.max_rect = Rect{{14, 7}, {200, 33}};
    ui_child(ui, std::move(title), [&](Ui& bar) {
      window_controls_show(bar, window_control_colors(ctx), ctx.window.maximized, true, labels);
    });
    window_drag_area(ui, hash_id_str("korvel-window-titlebar"), {{0, 0}, {ctx.display_size.x, 40}});
    status_timeout_check(timeout, ctx, notice);
    status_bar_show(ui, bar);
    ChildSpec tools;
    tools.max_rect = Rect{{14, 48}, {900, 90}};
    tools.layout = Layout::centered(LayoutDir::LeftToRight);
    ui_child(ui, std::move(tools), [&](Ui& row) {
      SegmentedControl control;
      control.id = hash_id_str("pcap-find-mode");
      drawn = segmented_control_show(row, control, selected, segments).visible;
      const NumberField field{.decimals = {}, .id = hash_id_str("pcap-replay-loops"), .value = loops, .suffix = "×",
                              .prefix = {}, .step = 1.0, .labels = {}, .hint = {}, .min = 1, .max = 99,
                              .width = 120.0f, .update_while_typing = false, .size = ButtonSize::Auto};
      drawn = number_field_show(row, field).visible && drawn;
    });
    handle_window_resize_edges(ctx);
    paint_root_hairline(ui);
  };
  zintubench::run_passes(state, kit, draw);
  if (!drawn) state.SkipWithError("the segmented control or the number field did not show");
}
BENCHMARK(BM_chrome_pass)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace chrome_bench
