// The window shell's persisted state text over any bytes: restoring never throws and is all or nothing, and
// what was restored is saved as a text that restores to the same memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/persisted.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zintu::KitMemory memory;
  const bool restored = zintu::restore_persisted(memory, text);
  if (!restored && memory.size() != 0) __builtin_trap();
  if (restored) {
    const std::string saved = zintu::persisted_snapshot(memory);
    zintu::KitMemory again;
    if (!zintu::restore_persisted(again, saved)) __builtin_trap();
    if (again.size() != memory.size()) __builtin_trap();
    if (again.read<zintu::LanguageSelection>(zintu::language_selection_id()) !=
        memory.read<zintu::LanguageSelection>(zintu::language_selection_id())) {
      __builtin_trap();
    }
  }
  return 0;
}
