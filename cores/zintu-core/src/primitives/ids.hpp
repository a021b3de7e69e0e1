// Widget ids: the four ways the kit forms the 64-bit id of a widget, a memory entry or a sub-widget from text
// salts and parent ids. The hash is fixed and seeded with a constant, so an id is the same in every frame, run
// and build (the window shell saves persisted memory entries keyed by id). An id is never 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace zintu {

using WidgetId = std::uint64_t;

// The id of a text salt alone: global entries ("zintu-theme", "zintu.language.active") and the child part of
// derived ids. Pure; never 0.
WidgetId hash_id_str(std::string_view text) noexcept;

// The id of the pair (text, n): per-item sub-widgets such as ("seg", i) or ("col-resize", i). Pure; never 0.
WidgetId id_of_text_and_index(std::string_view text, std::uint64_t n) noexcept;

// The id of the pair (parent id, text): child regions and inner editors ("performance", "cmd-scroll"). Pure.
WidgetId id_of_parent_and_text(WidgetId parent, std::string_view text) noexcept;

// The derived id of a child under a parent id, written parent / "salt" in the memory registry when the child
// is hash_id_str("salt"). Pure; never 0.
WidgetId derive_child_id(WidgetId parent, WidgetId child) noexcept;

// parent / "salt": derive_child_id(parent, hash_id_str(salt)), the key form of every per-widget memory entry.
inline WidgetId salted_id(WidgetId parent, std::string_view salt) noexcept {
  return derive_child_id(parent, hash_id_str(salt));
}

// The finaliser every form ends with: the hash state mixed by a 64-bit finaliser, 1 in place of a 0 result.
WidgetId finalise_id(std::uint64_t state) noexcept;

// The 32-bit id handed to Dear ImGui for a widget: the xor of the two halves, 1 in place of 0.
std::uint32_t to_imgui_id(WidgetId id) noexcept;

}  // namespace zintu
