// The packet table's follow-the-newest-rows machine (on while a live capture runs): one step before the rows
// are shown (whether the view follows, what the wheel and the scroll bar did) and one after (whether it keeps
// following, from where the view ended up), over the state kept under table / "auto-follow". Pure.
#pragma once

#include <cstdint>
#include <optional>

#include "primitives/ids.hpp"
#include "primitives/memory_entries.hpp"

namespace tindral {

// What the frame's input says, read only while the pointer is over the table.
struct FollowInput {
  bool pointer_over = false;
  float wheel_y = 0.0f;          // positive: a step up (towards the first rows)
  zintu::WidgetId dragged = 0;   // the widget being dragged
  bool button_in_bar_strip = false;  // a pointer button is held inside the 24 px strip at the viewport's right
};

struct FollowStart {
  bool following = false;
  bool wheel_up = false;
  bool wheel_down = false;
  bool bar_grabbed = false;
};

// Start value of following (none stored: the option; option on: the stored flag when the option was on last
// frame, else true; option off: false) and the frame's wheel and bar checks; a wheel-up step stops following.
FollowStart auto_follow_start(const std::optional<zintu::AutoFollowState>& stored, bool option,
                              const FollowInput& input);

// Where the view ended up after the rows were shown.
struct FollowView {
  float offset = 0.0f;
  float max_offset = 0.0f;
  float viewport_height = 0.0f;
  float row_height = 27.0f;
  std::uint64_t row_count = 0;
  zintu::WidgetId scroll_bar_id = 0;
  bool bar_dragged = false;  // the widget being dragged is the table's scroll bar
};

// The state to store: with the option on, following resumes near the end after a wheel-down step, a scroll
// downwards or a bar drag there, and stops when the user scrolled more than 2 px up and more than 1.5 rows away
// from the end without new rows.
zintu::AutoFollowState auto_follow_finish(const std::optional<zintu::AutoFollowState>& stored, bool option,
                                          const FollowStart& start, const FollowView& view);

}  // namespace tindral
