// The command palette's highlight: which position of the ranked list is active after this frame's step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zintu {

// The active position after a step. `enabled` holds the selectable positions of the ranked list, ascending.
// With none, 0. An `active` that is not selectable (past the list, or a disabled match) becomes the first
// selectable one. Without a step that is the answer; a step below -999 gives the first, above 999 the last,
// any other moves by `step` among the selectable positions, wrapping both ways.
std::size_t palette_step_active(std::size_t active, std::span<const std::size_t> enabled, bool has_step,
                                std::int16_t step);

}  // namespace zintu
