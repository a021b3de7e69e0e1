/*
 * Turns a file URI into a path in one pass: it strips the scheme and the host, then copies the
 * rest while decoding percent escapes.
 */
#include "base/file_uri.hpp"

namespace tindral {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> file_uri_to_path(std::string_view uri, BrokenEscape broken) {
  constexpr std::string_view scheme = "file://";
  if (!uri.starts_with(scheme)) return std::nullopt;
  uri.remove_prefix(scheme.size());
  // "file://host/path": only the local host (empty or "localhost") names a path here.
  const auto slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  // The slash itself stays, so the path is absolute.
  uri.remove_prefix(slash);
  std::string path;
  path.reserve(uri.size());
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path.push_back(uri[i]);
      continue;
    }
    // The second digit must lie inside the text: in "/%41" the % is at 1 and 3 < 4 holds, giving 4
    // * 16 + 1 = 65, "A".
    if (i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 && hex_value(uri[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2])));
      i += 2;
    } else if (broken == BrokenEscape::Refuse) {
      return std::nullopt;
    } else {
      path.push_back('%');
    }
  }
  return path;
}

}  // namespace tindral
