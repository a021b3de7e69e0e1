// The command palette's rows, list and footer, drawn inside the palette's frame by its body (widget.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "components/command_palette/matching.hpp"
#include "components/command_palette/widget.hpp"
#include "primitives/theme.hpp"

namespace zintu {

struct Ui;

// What the rows of one pass do to the palette's state.
struct PaletteRowsState {
  std::size_t active = 0;               // in: the active position; out: moved by a hovered row
  std::optional<std::size_t> chosen;    // a clicked row's command index
  bool scroll_to_active = false;        // in: bring the active row into view
};

// The list: the empty strip when nothing matched, else the scroll area (at most `list_height` high) of rows
// with their group headers (only while `query_empty`), 2 apart.
void palette_list_show(Ui& ui, const PaletteOptions& options, const Theme& theme, std::span<const PaletteCommand> commands,
                       std::span<const PaletteMatch> ranked, bool query_empty, float width, float list_height,
                       PaletteRowsState& state);

// The footer: the "↑↓" and Enter hints with their labels, and the match count at the right.
void palette_footer_show(Ui& ui, const PaletteOptions& options, const Theme& theme, float width, std::size_t count);

}  // namespace zintu
