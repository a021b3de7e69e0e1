// The pipeline list, the lower part of the Batch Rules window while the pipeline holds rules: a heading with
// the rule count and "Reset All", and a short scrolling list with one 26 px row per rule in pipeline order
// (its switch, "n. label" cut with "…" and whole in a tooltip, the last dry run's count, delete).
//
//   gesture              action       payload
//   "Reset All"          ResetRules   none
//   a row's switch       ToggleRule   the rule's id and the new value
//   a row's delete       RemoveRule   the rule's id
//
// A toggle is a request: the switch shows the core's value until the worker's new rule list arrives. Only the
// rows in view are laid out, so a long pipeline costs what a screenful does.
//
#pragma once

#include <cstddef>

#include "app/frame.hpp"
#include "primitives/ids.hpp"

namespace tindral {

inline constexpr float kPipelineScrollMaxHeight = 148.0f;
inline constexpr float kPipelineRowHeight = 26.0f;

// Draws the heading row and the list into the vertical region `ui`. Reads App's rules; writes only `actions`.
void render_pipeline_list(zintu::Ui& ui, const FrameView& frame, UiActions& actions);

// Ids, for tests: row i's region (rows are placed by index, not by rule) and its switch.
zintu::WidgetId pipeline_row_id(std::size_t index);
zintu::WidgetId pipeline_row_switch_id(std::size_t index);

}  // namespace tindral
