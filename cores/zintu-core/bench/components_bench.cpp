// Speed of the kit widgets in a headless pass, over the kit's fonts and without the shape log (the window
// paints without one); items are passes.
//   BM_label_pass          400 short labels, a screenful of table cells (20 rows of 20 cells)
//   BM_buttons_pass        200 text buttons of mixed variants and sizes, some with shortcuts and icons
//   BM_basic_widgets_pass  a 1360 × 860 screen: a toolbar of icon buttons and separators, a resizable side panel
//                          with a scroll area of cards and an empty state, checkboxes and badges
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/badge.hpp"
#include "components/button.hpp"
#include "components/card.hpp"
#include "components/checkbox.hpp"
#include "components/empty_state.hpp"
#include "components/label.hpp"
#include "components/panel.hpp"
#include "components/scroll_area.hpp"
#include "primitives/theme.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ui.hpp"
#include "pass_loop.hpp"
#include "support/headless_kit.hpp"

namespace components_bench {

namespace {

using namespace zintu;

// The kit's fonts, no shape log, and one settling frame (the atlas bakes what the first frame asked for).
void prepare(zintutest::HeadlessKit& kit) {
  zintubench::prepare_window_like(kit);
}

// What a packet table's cells hold: numbers, addresses, protocols, lengths, times.
std::vector<std::string> cell_texts(std::size_t count) {
  std::vector<std::string> out;
  out.reserve(count);
  static constexpr const char* kProtocols[] = {"TCP", "UDP", "DNS", "TLSv1.3", "HTTP"};
  for (std::size_t i = 0; i < count; ++i) {
    // The kind of text follows from i % 5. Since a row of the label benchmark has 20 cells, a
    // multiple of five, each column keeps one kind from top to bottom, as in a real table.
    switch (i % 5) {
      case 0: out.push_back(fmt::format("{}", 100'000 + i)); break;
      // The remainders keep each part of the address below 250: i = 251 gives 10.6.1.7.
      case 1: out.push_back(fmt::format("10.{}.{}.{}", i % 7, i % 250, (i * 7) % 250)); break;
      // i / 5 counts the groups of five, so i = 2, 7 and 12 give TCP, UDP and DNS. Using i % 5
      // here would give the same protocol each time.
      case 2: out.push_back(kProtocols[(i / 5) % 5]); break;
      // Lengths run from 60 to 1513 at most; i = 3 gives 60 + 111 = 171.
      case 3: out.push_back(fmt::format("{}", 60 + (i * 37) % 1454)); break;
      default: out.push_back(fmt::format("{:.6f}", static_cast<double>(i) * 0.000317)); break;
    }
  }
  return out;
}

using zintubench::run_passes;  // bench/pass_loop.hpp, shared with the other kit benchmarks

void BM_label_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  prepare(kit);
  constexpr std::size_t kRows = 20;
  constexpr std::size_t kColumns = 20;
  // The texts are formatted once, ahead of the passes, so a pass pays for the labels and not for
  // fmt. draw refers to them, so they must outlive run_passes.
  const std::vector<std::string> texts = cell_texts(kRows * kColumns);
  const auto draw = [&](Ui& ui) {
    for (std::size_t row = 0; row < kRows; ++row) {
      ChildSpec spec;
      // Rows share the text "row", and the index tells their ids apart.
      spec.id = id_of_text_and_index("row", row);
      spec.layout = Layout::left_to_right();
      ui_child(ui, std::move(spec), [&](Ui& cells) {
        // Row 2, column 3 reads texts[43]; 43 % 5 is 3, so it shows a length, 60 + 137 = 197.
        for (std::size_t column = 0; column < kColumns; ++column) label(cells, texts[row * kColumns + column]);
      });
    }
  };
  run_passes(state, kit, draw);
}
// The unit changes only how the time is printed, not how it is measured.
BENCHMARK(BM_label_pass)->Unit(benchmark::kMillisecond);

void BM_buttons_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  prepare(kit);
  install_theme(theme_dark(), kit.ctx());
  constexpr std::size_t kButtons = 200;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < kButtons; ++i) labels.push_back(fmt::format("Action {}", i));
  const auto draw = [&](Ui& ui) {
    // Twenty rows of ten. kButtons has to stay a multiple of ten, or the division would drop the
    // last buttons.
    for (std::size_t row = 0; row < kButtons / 10; ++row) {
      ChildSpec spec;
      spec.id = id_of_text_and_index("buttons", row);
      spec.layout = Layout::left_to_right();
      ui_child(ui, std::move(spec), [&](Ui& r) {
        for (std::size_t col = 0; col < 10; ++col) {
          // The features hang on different remainders of i, so they mix in a fixed pattern that is
          // the same in each pass. Button 9, for example, has variant 4 and size 1, a shortcut (9
          // % 3 = 0), a leading icon (9 % 4 = 1) and a trailing icon (9 % 7 = 2), but no dot (9 %
          // 6 = 3).
          const std::size_t i = row * 10 + col;
          Button b;
          b.label = labels[i];
          // Five variants and four sizes have no common factor, so any 20 buttons in a row cover
          // all 20 pairs. The casts rely on the enums having at least that many values.
          b.variant = static_cast<ButtonVariant>(i % 5);
          b.size = static_cast<ButtonSize>(i % 4);
          if (i % 3 == 0) b.shortcut = KeyboardShortcut{{.ctrl = true, .command = true}, Key::O};
          // The remainder keeps the index inside the icon table. As i % 4 also picks the size,
          // leading icons appear only on buttons of size value 1.
          if (i % 4 == 1) b.leading_icon = kIcons[i % kIconCount];
          if (i % 7 == 2) b.trailing_icon = Icon::Tree;
          if (i % 6 == 5) b.dot = Tone::Success;
          button_show(r, b);
        }
      });
    }
  };
  run_passes(state, kit, draw);
}
BENCHMARK(BM_buttons_pass)->Unit(benchmark::kMillisecond);

void BM_basic_widgets_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  prepare(kit);
  install_theme(theme_dark(), kit.ctx());
  std::vector<std::string> titles;
  for (int i = 0; i < 12; ++i) titles.push_back(fmt::format("Conversation {}", i));
  // The checkboxes get pointers into this array, so it lives outside draw and keeps its values
  // from one pass to the next; all eight start unchecked.
  std::array<bool, 8> options{};
  const auto draw = [&](Ui& ui) {
    PanelSettings toolbar;
    toolbar.id = hash_id_str("bench-toolbar");
    toolbar.side = PanelSide::Top;
    toolbar.size = 40;
    toolbar.inner_margin = FrameMargin::symmetric(8, 6);
    toolbar.separator = Stroke{1.0f, theme_dark().border};
    panel_show(ui, toolbar, [&](Ui& panel) {
      ChildSpec row;
      row.layout = Layout::left_to_right();
      ui_child(panel, std::move(row), [&](Ui& bar) {
      for (int i = 0; i < 16; ++i) {
        IconButton b;
        // Takes entries 20 to 35 with no remainder, so kIcons must hold at least 36 icons.
        b.icon = kIcons[20 + i];
        b.tooltip = "Tool";
        b.size = IconButtonSize::Toolbar;
        b.active = i == 3;
        if (i == 5) b.dot = Tone::Danger;
        icon_button_show(bar, b);
        // A separator follows buttons 3, 7, 11 and 15, which makes four groups of four, the last
        // one closed by a separator too.
        if (i % 4 == 3) toolbar_separator(bar);
      }
      });
    });
    PanelSettings rail;
    rail.id = hash_id_str("bench-rail");
    rail.side = PanelSide::Left;
    // The starting width lies between the limits of 200 and 480 set below.
    rail.size = 320;
    rail.resizable = true;
    rail.min_size = 200;
    rail.max_size = 480;
    rail.inner_margin = FrameMargin::same(10);
    rail.separator = Stroke{1.0f, theme_dark().border};
    panel_show(ui, rail, [&](Ui& side) {
      ScrollAreaSettings scroll;
      scroll.id = hash_id_str("bench-rail-scroll");
      scroll.bars = solid_scroll_bars();
      scroll_area_show(side, scroll, [&](Ui& list) {
        // Twelve cards with two badges each, so the rail alone adds 24 badges to a pass.
        for (const std::string& title : titles) {
          CardOptions card;
          card.title = title;
          card.subtitle = "10.0.0.1:443 → 10.0.0.2:51234";
          card.icon = Icon::DocumentCheck;
          card.interactive = true;
          card.border_always = true;
          card_show(list, card, std::nullopt, [&](Ui& body) {
            ChildSpec row;
            row.layout = Layout::left_to_right();
            ui_child(body, std::move(row), [](Ui& r) {
              badge_show(r, {"TCP", Tone::Accent});
              badge_show(r, {"412 packets", Tone::Neutral});
            });
          });
        }
        // Comes after the loop but inside the scroll area, so it follows the last card in the
        // list. Its last field is true here and false in the central panel, so a pass covers both
        // settings.
        empty_state_show(list, {"No findings", "The capture shows no resets or retransmissions.", Icon::Pulse, true});
      });
    });
    PanelSettings central;
    central.id = hash_id_str("bench-central");
    central.side = PanelSide::Central;
    central.inner_margin = FrameMargin::same(16);
    panel_show(ui, central, [&](Ui& main) {
      // All eight share one label; what differs is the bool each one points to.
      for (std::size_t i = 0; i < options.size(); ++i) checkbox_show(main, {&options[i], "Repair checksums", true});
      ChildSpec row;
      row.layout = Layout::left_to_right();
      ui_child(main, std::move(row), [&](Ui& r) {
        // Ten badges go through tone values 0 to 4 twice, which needs Tone to have at least five
        // values.
        for (int i = 0; i < 10; ++i) badge_show(r, {"warning", static_cast<Tone>(i % 5)});
      });
      empty_state_show(main, {"Ready for a capture", "Open a capture or drop a file here.", Icon::Pulse, false});
    });
  };
  // draw holds references to titles and options, which stay alive in this function until the
  // passes are done.
  run_passes(state, kit, draw);
}
BENCHMARK(BM_basic_widgets_pass)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace components_bench
