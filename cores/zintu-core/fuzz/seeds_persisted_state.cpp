// Seeds of fuzz_persisted_state: state texts as the kit saves them, and a few refusals.
#include <string>
#include <vector>

#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/persisted.hpp"
#include "seed_registry.hpp"

namespace seeds_persisted_state {

namespace {

using tindralfuzz::Seed;

static tindralfuzz::RegisterSeeds persisted("fuzz_persisted_state", [] {
  std::vector<Seed> seeds;
  // The empty code adds a selection with no language text, and its seed is named just
  // "selection-".
  for (const char* code : {"de", "zh-Hant", ""}) {
    zintu::KitMemory memory;
    memory.write_persisted(zintu::language_selection_id(), zintu::LanguageSelection{code});
    // The text comes from the writer itself, so these seeds follow the saved format when it
    // changes.
    seeds.push_back({std::string("selection-") + code, zintu::persisted_snapshot(memory)});
  }
  zintu::KitMemory none;
  seeds.push_back({"empty", zintu::persisted_snapshot(none)});
  // Written by hand: one key twice with different values, then an array of objects where this line
  // has strings.
  seeds.push_back({"duplicate", R"({"0000000000000001":"a","0000000000000001":"b"})"});
  seeds.push_back({"nested", R"({"a":[{"b":{}}]})"});
  return seeds;
});

}  // namespace

}  // namespace seeds_persisted_state
