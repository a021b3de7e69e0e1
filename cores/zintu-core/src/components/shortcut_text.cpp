/*
 * Builds the text in two parts: shortcut_text writes the modifier prefixes in a fixed order, and
 * key_label adds the key's name from static tables.
 */
#include "components/shortcut_text.hpp"

#include <array>
#include <cstdint>

namespace zintu {

// The views returned point into static storage and stay valid after the call.
std::string_view key_label(Key key) noexcept {
  // The order must follow the first 15 Key values. The ranges tested further down need consecutive
  // values too: Key::C is offset 2 in the letters.
  static constexpr std::array<std::string_view, 15> kNamed = {
      "↓", "←", "→", "↑", "Escape", "Tab", "Backspace", "Enter", "Space", "Insert", "Delete", "Home", "End",
      "PageUp", "PageDown"};
  static constexpr std::string_view kDigits = "0123456789";
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr std::array<std::string_view, 12> kFunction = {"F1", "F2", "F3", "F4", "F5", "F6",
                                                                 "F7", "F8", "F9", "F10", "F11", "F12"};
  const auto n = static_cast<std::uint8_t>(key);
  if (n < kNamed.size()) return kNamed[n];
  if (key >= Key::Num0 && key <= Key::Num9) return kDigits.substr(n - static_cast<std::uint8_t>(Key::Num0), 1);
  if (key >= Key::A && key <= Key::Z) return kLetters.substr(n - static_cast<std::uint8_t>(Key::A), 1);
  if (key >= Key::F1 && key <= Key::F12) return kFunction[n - static_cast<std::uint8_t>(Key::F1)];
  return "?";
}

std::string shortcut_text(const KitContext&, const KeyboardShortcut& shortcut) {
  const Modifiers& m = shortcut.modifiers;
  std::string out;
  if (m.ctrl || m.command) out += "Ctrl+";
  if (m.shift) out += "Shift+";
  if (m.alt) out += "Alt+";
  out += key_label(shortcut.key);
  return out;
}

}  // namespace zintu
