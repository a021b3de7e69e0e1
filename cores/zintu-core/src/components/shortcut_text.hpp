// The display text of a keyboard shortcut, as buttons, menu rows, the palette and the shortcut list show it:
// the held modifiers as "Ctrl", "Shift" and "Alt" joined with "+", then the key's label ("Ctrl+Shift+H",
// "Shift+F3"). The four arrow keys read as their arrows ("↓", "←", "→", "↑"). Dear ImGui 1.86 has no shortcut
// formatter, so the kit writes its own; the application's key table (its labels) must read the same.
#pragma once

#include <string>
#include <string_view>

#include "primitives/input.hpp"

namespace zintu {

class KitContext;

// A key with the modifiers that must be held with it.
struct KeyboardShortcut {
  Modifiers modifiers;
  Key key = Key::Escape;
  friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

// The label of the key alone: "↓" "←" "→" "↑" for the arrows, "0".."9", "A".."Z", "F1".."F12", and the named
// keys' names ("Escape", "Enter", "PageDown" ...). Pure.
std::string_view key_label(Key key) noexcept;

// The shortcut's display text on this platform (Linux): "Ctrl" once when the ctrl or the command flag is set
// (Linux sets both for Ctrl), then "Shift", then "Alt", each followed by "+", then key_label. mac_cmd is not
// shown (it is never set here). The context is the GUI context the text is for; nothing of it is changed.
// Never fails.
std::string shortcut_text(const KitContext& ctx, const KeyboardShortcut& shortcut);

}  // namespace zintu
