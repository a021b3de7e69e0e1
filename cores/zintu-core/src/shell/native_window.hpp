// The window-system calls of the shell that SDL2 does not offer, kept apart because the X11 headers it needs
// define macros (None, Status, Bool) that clash with ordinary names.
#pragma once

#include "primitives/context.hpp"

struct SDL_Window;

namespace zintu {

struct NativeWindow {
  RawWindowHandle window;
  RawDisplayHandle display;
};

// The window's handles as SDL_GetWindowWMInfo reports them; kind None for other drivers or on failure.
NativeWindow native_window_of(SDL_Window* window);

// X11: releases SDL's pointer grab and asks the window manager to move (direction 8) or resize the window from
// the pointer's root position with the primary button held (_NET_WM_MOVERESIZE, sent to the root window). For a move or resize it then queues a release of the button
// at (x, y) in the window for SDL, since the window manager keeps the real one. False when the window is not
// an X11 window.
bool x11_start_move_resize(const NativeWindow& native, int direction, int root_x, int root_y, int x, int y);

}  // namespace zintu
