// The local path that a "file://" URI names, shared by every reader of URIs from outside (the file-chooser
// portal's answers, the files a drag offers to the window).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tindral {

// What a "%" that is not followed by two hexadecimal digits means.
enum class BrokenEscape {
  Keep,    // the bytes stay as they are ("100%" names the file "100%")
  Refuse,  // the URI names no path
};

// The path of a local file URI, "file:///path" or "file://localhost/path", with its percent escapes decoded;
// nothing for another scheme, another host, a URI without a path, or a broken escape under Refuse. The path may
// hold any byte the escapes give, NUL included. Never throws.
std::optional<std::string> file_uri_to_path(std::string_view uri, BrokenEscape broken);

}  // namespace tindral
