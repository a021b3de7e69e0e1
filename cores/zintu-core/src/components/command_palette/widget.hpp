// The command palette: a floating search box over a dimmed window. The caller owns the open flag and the query
// text; the palette ranks the caller's commands against the query in every frame (rank_commands), shows them
// (under upper-case group headers while nothing is typed), moves a highlight with Up, Down, Home, End and the
// pointer, and returns the command chosen by Enter or a click. Escape, a click on the scrim or a choice close
// it (the open flag is cleared).
//
// Escape, the step keys and Enter are consumed before the body runs, so nothing drawn later in the frame sees
// them. Memory: palette / "active-match" (the highlighted position of the ranked list), palette /
// "last-shown-frame" (the pass test: the first frame after each opening focuses the query and starts the
// highlight afresh), palette / "scrim-armed" (the modal's scrim rule). UI thread only.
//
// Call flow of one frame:
//   scrim (palette_scrim) · keys · palette layer (command_palette_frame) with the body:
//     query row · normalize_query · rank_commands · palette_enabled_positions · palette_step_active · Enter
//     list (rows, or the empty strip) · footer
//   active-match stored · scrim click (modal_scrim_click) · on closing: forget the pass, release the query
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "components/command_palette/matching.hpp"
#include "primitives/ids.hpp"

namespace zintu {

struct Ui;

struct PaletteOptions {
  std::optional<std::size_t> initial_active;  // the command highlighted on opening with an empty query
  WidgetId id = 0;
  std::string* query = nullptr;  // the caller's, edited in place; null: an empty query nobody keeps
  std::string_view placeholder;
  std::string_view empty_text;
  std::string_view navigate_label;
  std::string_view run_label;
  std::string_view escape_key_label = "Esc";
  std::string_view enter_key_label = "Enter";
  std::function<std::string(std::size_t)> count_label;  // unset: "1 command", "{} commands"
  float width = 640.0f;
  bool plain_match = false;
};

// Nothing while `open` is false. Otherwise draws the palette over the region's window and returns the index (in
// `commands`) of the command chosen in this frame; `open` is cleared when the palette closes in this frame.
std::optional<std::size_t> command_palette_show(Ui& ui, const PaletteOptions& options, bool& open,
                                                std::span<const PaletteCommand> commands);

// The active position after a step. `enabled` holds the selectable positions of the ranked list, ascending.
// With none, 0. An `active` that is not selectable (past the list, or a disabled match) becomes the first
// selectable one. Without a step that is the answer; a step below -999 gives the first, above 999 the last,
// any other moves by `step` among the selectable positions, wrapping both ways.
std::size_t palette_step_active(std::size_t active, std::span<const std::size_t> enabled, bool has_step,
                                std::int16_t step);

}  // namespace zintu
