#include "shell/native_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace zintu {

NativeWindow native_window_of(SDL_Window* window) {
  NativeWindow native;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return native;
  switch (info.subsystem) {
    case SDL_SYSWM_X11:
      native.window = {WindowSystem::X11, static_cast<std::uint64_t>(info.info.x11.window), nullptr};
      native.display = {WindowSystem::X11, info.info.x11.display, nullptr};
      break;
    case SDL_SYSWM_WAYLAND:
      native.window = {WindowSystem::Wayland, 0, info.info.wl.surface};
      native.display = {WindowSystem::Wayland, nullptr, info.info.wl.display};
      break;
    default:
      break;
  }
  return native;
}

bool x11_start_move_resize(const NativeWindow& native, int direction, int root_x, int root_y, int x, int y) {
  if (native.window.system != WindowSystem::X11 || native.display.x11_display == nullptr) return false;
  auto* display = static_cast<Display*>(native.display.x11_display);
  const auto window = static_cast<Window>(native.window.x11_window);
  // The window manager grabs the pointer itself; it cannot while SDL (or the implicit grab of the press)
  // holds it.
  SDL_CaptureMouse(SDL_FALSE);
  XUngrabPointer(display, CurrentTime);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = root_x;
  event.xclient.data.l[1] = root_y;
  event.xclient.data.l[2] = direction;
  event.xclient.data.l[3] = Button1;
  event.xclient.data.l[4] = 1;  // a normal application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  // The window manager keeps the real release. SDL, which never sees it, would go on counting the button as
  // held and drop the next press as a repeat, so a release is put in front of SDL's own event queue: SDL and
  // the kit both see the button come up.
  XEvent release{};
  release.xbutton.type = ButtonRelease;
  release.xbutton.display = display;
  release.xbutton.window = window;
  release.xbutton.root = DefaultRootWindow(display);
  release.xbutton.time = CurrentTime;
  release.xbutton.x = x;
  release.xbutton.y = y;
  release.xbutton.x_root = root_x;
  release.xbutton.y_root = root_y;
  release.xbutton.state = Button1Mask;
  release.xbutton.button = Button1;
  release.xbutton.same_screen = True;
  XPutBackEvent(display, &release);
  return true;
}

}  // namespace zintu
