// A drag source's text/uri-list over any bytes: the first file is found without throwing, and a path it
// gives is absolute and holds no NUL.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/uri_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  if (const auto path = zintu::first_file_of_uri_list(list)) {
    if (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos) __builtin_trap();
  }
  return 0;
}
