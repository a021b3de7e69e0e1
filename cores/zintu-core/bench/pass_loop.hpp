// The timing loop of a headless pass benchmark: two settling frames (the atlas bakes what the first asked
// for), then one frame per iteration, 1/60 s apart; items are passes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "menu/menu_rows.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/fonts.hpp"
#include "support/headless_kit.hpp"

namespace zintubench {

// The kit's fonts, and painting as the real window does: without a shape log.
inline void prepare_window_like(zintutest::HeadlessKit& kit) {
  zintu::load_kit_fonts(kit.ctx());
  kit.ctx().shape_log.reset();
}

inline void run_passes(benchmark::State& state, zintutest::HeadlessKit& kit, zintu::FnRef<void(zintu::Ui&)> draw) {
  kit.frame(draw);
  kit.frame(draw);
  for (auto _ : state) {
    kit.advance(1.0 / 60.0);
    kit.frame(draw);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Eleven menu rows with Ctrl shortcuts (every third with Shift), icons, and every fourth row disabled.
inline std::vector<zintu::MenuItem> eleven_menu_rows() {
  using zintu::Key;
  static constexpr Key kKeys[] = {Key::O, Key::S, Key::E, Key::F, Key::H, Key::Z,
                                  Key::K, Key::R, Key::P, Key::Q, Key::W};
  std::vector<zintu::MenuItem> rows;
  for (std::size_t i = 0; i < 11; ++i) {
    zintu::MenuItem item;
    item.label = fmt::format("Menu row number {}", i + 1);
    item.shortcut = zintu::KeyboardShortcut{{.ctrl = true, .shift = i % 3 == 0, .command = true}, kKeys[i]};
    item.enabled = i % 4 != 3;
    item.icon = zintu::kIcons[i * 7];
    rows.push_back(std::move(item));
  }
  return rows;
}

}  // namespace zintubench
