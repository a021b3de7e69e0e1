// The window system's handles of a window and of its display connection: what the window shell reports for a
// frame and what native dialogs take as their parent. Kept light, so that the application's view of the
// toolkit can name them without the whole context.
#pragma once

#include <cstdint>

namespace zintu {

// Kind None: the shell has none (headless, or a driver SDL does not describe).
enum class WindowSystem : std::uint8_t { None, X11, Wayland };

struct RawWindowHandle {
  WindowSystem system = WindowSystem::None;
  std::uint64_t x11_window = 0;      // X11: the window's XID
  void* wayland_surface = nullptr;   // Wayland: the wl_surface
  friend bool operator==(const RawWindowHandle&, const RawWindowHandle&) = default;
};

struct RawDisplayHandle {
  WindowSystem system = WindowSystem::None;
  void* x11_display = nullptr;       // X11: the Display*
  void* wayland_display = nullptr;   // Wayland: the wl_display
  friend bool operator==(const RawDisplayHandle&, const RawDisplayHandle&) = default;
};

}  // namespace zintu
