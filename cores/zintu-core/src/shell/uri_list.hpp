// The text/uri-list that a drag source offers (one URI a line, CR LF between lines, "#" lines are comments):
// its first local file as a path. Shared by the drag-over reading of the window shell and its fuzz target.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zintu {

// The path of the first line that is a local file URI ("file:///path" or "file://localhost/path", percent
// escapes decoded). Nothing when no line is one, when an escape is broken (a "%" not followed by two hex
// digits) or when the path holds a NUL. Never throws.
std::optional<std::string> first_file_of_uri_list(std::string_view list);

}  // namespace zintu
