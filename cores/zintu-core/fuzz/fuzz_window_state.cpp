// The window shell's state file over any bytes: reading never throws, and what it accepts is written as a
// text that reads back to the same state.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/state_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto state = zintu::read_window_state(text);
  if (state) {
    if (state->width < 1 || state->height < 1) __builtin_trap();
    const auto again = zintu::read_window_state(zintu::write_window_state(*state));
    if (!again || *again != *state) __builtin_trap();
  }
  return 0;
}
