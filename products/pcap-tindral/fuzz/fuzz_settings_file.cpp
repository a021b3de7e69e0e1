// The settings file's reader over any bytes: it never throws and never crashes, and what it accepts is
// written as a text that reads back to the same settings and is written again byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto settings = tindral::parse_settings_file(bytes);
  if (!settings) {
    if (tindral::settings_error_text(settings.error()).empty()) __builtin_trap();
    return 0;
  }
  const std::string written = tindral::serialize_settings(*settings);
  auto again = tindral::parse_settings_file(written);
  if (!again || !(*again == *settings)) __builtin_trap();
  if (tindral::serialize_settings(*again) != written) __builtin_trap();
  return 0;
}
