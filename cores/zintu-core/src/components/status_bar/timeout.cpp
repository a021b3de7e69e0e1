/*
 * Runs a message's countdown on the context's input clock and starts it again when the text or
 * detail changes.
 */
#include "components/status_bar/timeout.hpp"

#include "primitives/context.hpp"

namespace zintu {

bool status_timeout_check(StatusTimeout& state, KitContext& ctx, const std::optional<StatusMessage>& message) {
  if (!message) {
    state.last_text.reset();
    state.last_detail.clear();
    return false;
  }
  const double now = ctx.input_time;
  if (!state.last_text || *state.last_text != message->text || state.last_detail != message->detail) {
    state.last_text = message->text;
    state.last_detail = message->detail;
    state.deadline = now + kStatusTimeoutSeconds;
  }
  // Watched from 12.0, a message has its deadline at 17.0; a check at 15.5 asks for a repaint in
  // 1.5 s.
  const double remaining = state.deadline - now;
  if (remaining <= 0.0) return true;
  request_repaint_after(ctx, remaining);
  return false;
}

}  // namespace zintu
