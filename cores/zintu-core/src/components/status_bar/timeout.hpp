// The status timeout: tells the caller when the message it shows has been on screen for five seconds, so that
// it can dismiss it. The state is the caller's (kept between frames); the check asks for exactly one repaint at
// the deadline, so a message expires without other input, and a message that changes every frame only moves
// that one deadline on (no repaint loop).
#pragma once

#include <optional>
#include <string>

namespace zintu {

class KitContext;

// The message the timeout watches.
struct StatusMessage {
  std::string text;
  std::string detail;
};

struct StatusTimeout {
  std::optional<std::string> last_text;  // absent: nothing is watched
  std::string last_detail;
  double deadline = 0.0;  // seconds on the context's input clock
};

inline constexpr double kStatusTimeoutSeconds = 5.0;

// No message: forgets the watched one and returns false. Otherwise a message that differs from the watched one
// (text or detail, byte for byte) is watched from now with the deadline now + 5 s; returns true once the
// deadline has passed (and keeps returning true for the same message), else asks for a repaint at the deadline
// and returns false. UI thread only; never fails.
bool status_timeout_check(StatusTimeout& state, KitContext& ctx, const std::optional<StatusMessage>& message);

}  // namespace zintu
