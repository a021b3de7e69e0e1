/*
 * Decides in two steps per frame whether the table sticks to its end. The start step turns the
 * stored state and the input into flags; the finish step weighs them against where the view landed
 * and returns the state that the next start step reads.
 */
#include "ui/workbench/auto_follow.hpp"

#include <algorithm>
#include <cmath>

namespace tindral {

FollowStart auto_follow_start(const std::optional<zintu::AutoFollowState>& stored, bool option,
                              const FollowInput& input) {
  FollowStart s;
  if (!stored) {
    s.following = option;
  } else if (option) {
    s.following = stored->follow_option ? stored->follow : true;
  }
  if (input.pointer_over) {
    s.wheel_up = input.wheel_y > 0.5f;
    s.wheel_down = input.wheel_y < -0.5f;
  }
  s.bar_grabbed = (stored && stored->scroll_bar_id != 0 && input.dragged == stored->scroll_bar_id) ||
                  (input.pointer_over && input.button_in_bar_strip);
  if (s.wheel_up) s.following = false;
  return s;
}

zintu::AutoFollowState auto_follow_finish(const std::optional<zintu::AutoFollowState>& stored, bool option,
                                          const FollowStart& start, const FollowView& view) {
  bool following = start.following;
  const float max_offset = std::max(view.max_offset, 0.0f);
  const float offset = view.offset;
  // The margin for bar drags grows with the content: 27 px rows, a 412 px viewport and a largest
  // offset of 10000 give max(40.5, 100) = 100 px.
  const float near_margin =
      std::max(1.5f * view.row_height, 4.0f / std::max(view.viewport_height - 12.0f, 1.0f) * max_offset);
  const bool near_end = offset + near_margin >= max_offset;
  if (option) {
    if (start.bar_grabbed || view.bar_dragged) {
      following = max_offset <= 1.0f || near_end;
    } else if (max_offset <= 1.0f) {
      // With nothing to scroll the end is in view, so following is on even after a wheel step up.
      following = true;
    } else if (!following && !start.wheel_up) {
      if (offset + 1.5f * view.row_height >= max_offset) {
        if (start.wheel_down || (stored && offset - stored->scroll_offset > 0.5f)) following = true;
      }
    } else if (following && stored) {
      const bool far = offset + 1.5f * view.row_height < max_offset;
      // An equal row count keeps a jump caused by changed rows from passing for the user's scroll.
      if (far && stored->scroll_offset - offset > 2.0f && stored->row_count == view.row_count) following = false;
    }
  }
  zintu::AutoFollowState out;
  out.follow = following;
  out.follow_option = option;
  out.row_count = view.row_count;
  out.scroll_offset = std::isfinite(offset) ? offset : 0.0f;
  out.scroll_bar_id = view.scroll_bar_id;
  return out;
}

}  // namespace tindral
