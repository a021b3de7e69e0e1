/*
 * Looks the deadline up in the environment again on each call, falling back to 60 seconds.
 */
#include "support/wait.hpp"

#include <cstdlib>

namespace platformtest {

double wait_seconds() {
  if (const char* text = std::getenv("TINDRAL_TEST_WAIT_SECONDS")) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // "5s" is refused, because end stops at the s.
    if (end != text && *end == '\0' && seconds > 0 && seconds < 86400) return seconds;
  }
  return 60.0;
}

}  // namespace platformtest
