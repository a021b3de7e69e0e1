// The window-system calls of the shell that SDL2 does not offer, kept apart because the X11 headers it needs
// define macros (None, Status, Bool) that clash with ordinary names.
#pragma once

#include <optional>
#include <string>

#include "primitives/context.hpp"

struct SDL_Window;
struct SDL_SysWMmsg;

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

// X11: the file dragged over the window, read from the drag's XDND messages as SDL passes them on (SDL answers
// the drag itself and delivers the drop). While a drag that offers text/uri-list hovers, its list is asked for
// once, into a property of a hidden window of our own: SDL takes every text/uri-list answer that reaches its
// own window for a drop. A leave or a drop ends the hover.
class X11DragHover {
 public:
  X11DragHover() = default;
  ~X11DragHover() = default;
  X11DragHover(const X11DragHover&) = delete;
  X11DragHover& operator=(const X11DragHover&) = delete;

  // Takes one window-system message; true when `hovered` changed (the first local file of the list, or
  // nothing). Messages of other windows, other drags and other systems, and a null message, are left alone.
  bool take(const NativeWindow& native, const SDL_SysWMmsg* message, std::optional<std::string>& hovered);
  // Destroys the hidden window; called while the display is still open.
  void close(const NativeWindow& native);

 private:
  struct Atoms {
    unsigned long enter = 0, position = 0, leave = 0, drop = 0, selection = 0, uri_list = 0, type_list = 0,
                  property = 0;
  };
  bool offers_uri_list(void* display, const void* client_message) const;

  Atoms atoms_;
  unsigned long requestor_ = 0;  // the hidden window the list is converted to
  unsigned long source_ = 0;     // the window of the drag that hovers now; 0 when none
  bool offered_ = false;         // that drag offers text/uri-list
  bool asked_ = false;           // its list has been asked for
};

}  // namespace zintu
