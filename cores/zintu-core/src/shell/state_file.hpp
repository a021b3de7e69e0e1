// The window shell's state file: the window's size, its position where the window system has one, the
// maximised flag and the kit's persisted memory, as one small JSON object:
//   {"width": 1360, "height": 860, "x": 40, "y": 40, "maximized": false, "memory": {"5d2f0c7a91e4b3a8": "de"}}
// The file comes from disk, so reading is strict and all or nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zintu {

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x;  // absent where the window system has no global positions (Wayland)
  std::optional<int> y;
  bool maximized = false;
  std::string memory = "{}";  // persisted_snapshot's text
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

// The largest state file the shell reads; a bigger one is ignored unread.
inline constexpr std::size_t kStateFileLimit = 2u << 20;

// The state as the file's text. Never fails (a memory text that is not a JSON object is written as {}).
std::string write_window_state(const WindowState& state);

// Reads a state file's text: nothing when it is over kStateFileLimit, not JSON, not an object, or holds a size
// that is not a positive integer up to 65535, a position outside ±1,000,000, a flag that is not a boolean or a
// memory that is not an object. Unknown keys are ignored. Never throws.
std::optional<WindowState> read_window_state(std::string_view text);

// Where the state file of an application lives: <data>/<folder>/window-state.json, where <data> is
// XDG_DATA_HOME when it is absolute, else ".local/share" in HOME. Nothing without a usable folder.
std::optional<std::filesystem::path> window_state_path(std::string_view folder);

}  // namespace zintu
