// The error model of the whole system: errors are values. An operation returns Result<T>; its failure is an
// Error that carries the text a user sees and, where a caller branches on it, a kind. Nothing throws across a
// module boundary.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/expected.hpp"

namespace tindral {

// What a caller may branch on. Most errors are Other: only their text matters.
enum class ErrorKind {
  Other,
  Io,                 // the operating system refused or failed a file or socket operation
  InvalidData,        // input that is not what its format says it is
  UnsupportedFormat,  // input of a kind the system does not read
  NotFound,           // a named thing (file, packet, rule) does not exist
  Cancelled,          // the user or the caller stopped the work
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::Other;

  Error() = default;
  explicit Error(std::string text, ErrorKind k = ErrorKind::Other) : message(std::move(text)), kind(k) {}
  // The text shown to the user.
  const std::string& text() const noexcept { return message; }
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = expected<T, Error>;

// fail("...") and fail(error) build the failure side of any Result.
inline unexpected<Error> fail(Error e) { return unexpected<Error>(std::move(e)); }
inline unexpected<Error> fail(std::string text, ErrorKind kind = ErrorKind::Other) {
  return unexpected<Error>(Error(std::move(text), kind));
}

// The debug form of a text: in double quotes, with \" \\ \n \r \t escaped and every other control character
// (U+0000..U+001F and U+007F) as \u00xx in lower-case hex; all other bytes are kept as they are.
// main prints errors this way ("Error: " + debug form), and so do the capture error texts.
std::string debug_text(std::string_view text);

}  // namespace tindral
