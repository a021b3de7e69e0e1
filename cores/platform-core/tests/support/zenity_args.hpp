// The argument record of a zenity stand-in script, shared by the dialog tests of the platform core and of the
// product: the script writes every argument followed by a "--" line, and the test reads them back in order.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platformtest {

// The shell line that records the script's arguments into `file`.
inline std::string record_args_line(const std::filesystem::path& file) {
  return "for a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > '" + file.string() + "'\n";
}

// The arguments that line recorded, in order; empty when the script never ran.
inline std::vector<std::string> recorded_args(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> args;
  std::string text = ss.str();
  for (std::size_t at; (at = text.find("\n--\n")) != std::string::npos; text.erase(0, at + 4)) {
    args.push_back(text.substr(0, at));
  }
  return args;
}

}  // namespace platformtest
