// The persisted memory entries as a small JSON text, which the window shell keeps in its state file, and back.
// The text is one object whose keys are entry ids in 16 lower-case hex digits and whose values are the entry's
// record in its JSON form, for example {"5d2f0c7a91e4b3a8":"de","0c1d2e3f40516273":240.5}. Two kinds are
// known: the entry "zintu.language.selection" (a text) by its fixed id, and panel sizes (PanelSize, a finite
// 32-bit float) by their type, under any id.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zintu {

class KitMemory;

// The largest state text restore_persisted reads.
inline constexpr std::size_t kPersistedTextLimit = 1 << 20;

// The persisted entries of `memory` as JSON text ("{}" when there are none). Never fails.
std::string persisted_snapshot(const KitMemory& memory);

// Reads a text written by persisted_snapshot and writes its entries as persisted records. The text comes from
// disk, so it is all or nothing: malformed JSON, a value of the wrong type, an unknown id whose value is not a
// panel size (a number that is not a finite 32-bit float included), a duplicate id, or a text over
// kPersistedTextLimit restores nothing and returns false. Never throws.
bool restore_persisted(KitMemory& memory, std::string_view text);

}  // namespace zintu
