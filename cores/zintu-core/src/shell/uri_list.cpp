#include "shell/uri_list.hpp"

#include "base/file_uri.hpp"

namespace zintu {

namespace {

std::optional<std::string> file_path(std::string_view uri) {
  auto path = tindral::file_uri_to_path(uri, tindral::BrokenEscape::Refuse);
  // A NUL would cut the path short wherever it meets a C string.
  if (path && path->find('\0') != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::string> first_file_of_uri_list(std::string_view list) {
  while (!list.empty()) {
    const auto eol = list.find('\n');
    std::string_view line = list.substr(0, eol);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && line.front() != '#') {
      if (auto path = file_path(line)) return path;
    }
    if (eol == std::string_view::npos) break;
    list.remove_prefix(eol + 1);
  }
  return std::nullopt;
}

}  // namespace zintu
