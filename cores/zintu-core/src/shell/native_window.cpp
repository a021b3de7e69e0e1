/*
 * Bridges SDL to the raw window system: it extracts the native handles, passes pointer moves and
 * resizes to the X11 window manager, and finds out which file a drag holds before the drop. The
 * handles that native_window_of returns feed the other entry points, which send no X11 request
 * unless they name an X11 window and display. Drag tracking is a state machine fed one message at
 * a time: an enter records the source and its offer, the first position requests the list, and a
 * later SelectionNotify delivers it. That answer is asynchronous, so the hover's state lives in
 * members between calls.
 */
#include "shell/native_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include "shell/uri_list.hpp"

namespace zintu {

NativeWindow native_window_of(SDL_Window* window) {
  NativeWindow native;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // SDL reads info.version to learn which struct layout the caller was built with, so it has to be
  // filled in before this call.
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
  // The request goes through the same connection before the message below, so the server has
  // dropped the grab by the time the window manager hears of the move.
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
  // Window managers listen on the root window with the substructure masks; sent with them, the
  // message reaches the manager rather than our own window.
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
  // X reports the button state as it was just before an event, so a release of button 1 still
  // carries its mask.
  release.xbutton.state = Button1Mask;
  release.xbutton.button = Button1;
  release.xbutton.same_screen = True;
  XPutBackEvent(display, &release);
  return true;
}

namespace {

// The longest list read from a drag, in 32-bit units as XGetWindowProperty counts: 1 MiB.
constexpr long kUriListLimit = 1 << 18;

}  // namespace

bool X11DragHover::offers_uri_list(void* display_pointer, const void* client_message) const {
  auto* display = static_cast<Display*>(display_pointer);
  const auto& message = *static_cast<const XClientMessageEvent*>(client_message);
  // Bit 0 of the flags: more than three types, listed in the source's XdndTypeList property.
  if ((message.data.l[1] & 1) == 0) {
    // With at most three types, the message carries them itself in data.l[2] to data.l[4]; unused
    // slots are None and match nothing.
    for (int i = 2; i < 5; ++i) {
      if (static_cast<Atom>(message.data.l[i]) == atoms_.uri_list) return true;
    }
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  bool found = false;
  // Reads at most 1024 atoms. Xlib returns format 32 items as an array of long whatever the
  // machine's word size, which is why the data can be read as Atom below.
  if (XGetWindowProperty(display, static_cast<Window>(message.data.l[0]), atoms_.type_list, 0, 1024, False, XA_ATOM,
                         &type, &format, &count, &remaining, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* types = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = types[i] == atoms_.uri_list;
  }
  if (data != nullptr) XFree(data);
  return found;
}

bool X11DragHover::take(const NativeWindow& native, const SDL_SysWMmsg* message, std::optional<std::string>& hovered) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11 || native.window.system != WindowSystem::X11 ||
      native.display.x11_display == nullptr) {
    return false;
  }
  auto* display = static_cast<Display*>(native.display.x11_display);
  const XEvent& event = message->msg.x11.event;
  // Interning needs a round trip to the server, so it happens once, on the first X11 message; a
  // nonzero enter atom marks the whole set as ready.
  if (atoms_.enter == 0) {
    atoms_.enter = XInternAtom(display, "XdndEnter", False);
    atoms_.position = XInternAtom(display, "XdndPosition", False);
    atoms_.leave = XInternAtom(display, "XdndLeave", False);
    atoms_.drop = XInternAtom(display, "XdndDrop", False);
    atoms_.selection = XInternAtom(display, "XdndSelection", False);
    atoms_.uri_list = XInternAtom(display, "text/uri-list", False);
    atoms_.type_list = XInternAtom(display, "XdndTypeList", False);
    atoms_.property = XInternAtom(display, "ZINTU_DRAG_HOVER", False);
  }
  // Ends the hover and tells whether a file was showing, which is what take reports as a change.
  // The hidden window and the atoms are kept for the next drag.
  const auto clear = [&] {
    source_ = 0;
    offered_ = false;
    asked_ = false;
    const bool had = hovered.has_value();
    hovered.reset();
    return had;
  };

  if (event.type == ClientMessage && event.xclient.window == static_cast<Window>(native.window.x11_window)) {
    const Atom kind = event.xclient.message_type;
    const auto from = static_cast<unsigned long>(event.xclient.data.l[0]);
    if (kind == atoms_.enter) {
      // A new enter replaces the previous hover even if no leave came for it.
      const bool changed = clear();
      source_ = from;
      offered_ = offers_uri_list(display, &event.xclient);
      return changed;
    }
    // Positions arrive repeatedly while the pointer moves; asked_ limits the drag to one
    // conversion, and the source check skips messages of another drag.
    if (kind == atoms_.position && from == source_ && offered_ && !asked_) {
      if (requestor_ == 0) {
        // Never mapped, so it stays invisible; it only serves as the address for the answer and is
        // reused by later drags.
        requestor_ = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                   CopyFromParent, 0, nullptr);
      }
      // The position's time stamp, as the protocol asks of a conversion during the drag.
      XConvertSelection(display, atoms_.selection, atoms_.uri_list, atoms_.property, requestor_,
                        static_cast<Time>(event.xclient.data.l[3]));
      XFlush(display);
      asked_ = true;
      // Nothing to show yet: the path is known only once the SelectionNotify arrives.
      return false;
    }
    if ((kind == atoms_.leave || kind == atoms_.drop) && from == source_) return clear();
    return false;
  }

  // The requestor tells our answer from those to SDL's own conversions.
  if (event.type == SelectionNotify && requestor_ != 0 && event.xselection.requestor == requestor_) {
    std::string list;
    // A property of None means the source refused the conversion; the list then stays empty.
    if (event.xselection.property != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0;
      unsigned long remaining = 0;
      unsigned char* data = nullptr;
      // Passing True deletes the property once it has been read to its end, so this runs even if
      // the hover is already over. A list beyond the limit leaves remaining above 0 and is dropped
      // whole, since its last entry could be cut off.
      if (XGetWindowProperty(display, requestor_, event.xselection.property, 0, kUriListLimit, True, AnyPropertyType,
                             &type, &format, &count, &remaining, &data) == Success &&
          data != nullptr && format == 8 && remaining == 0) {
        list.assign(reinterpret_cast<const char*>(data), count);
      }
      if (data != nullptr) XFree(data);
    }
    // An answer that comes after the drag left belongs to no hover.
    if (source_ == 0) return false;
    auto path = first_file_of_uri_list(list);
    // An unchanged path reports no change, which spares the shell a redraw.
    if (path == hovered) return false;
    hovered = std::move(path);
    return true;
  }
  return false;
}

void X11DragHover::close(const NativeWindow& native) {
  if (requestor_ != 0 && native.display.x11_display != nullptr) {
    XDestroyWindow(static_cast<Display*>(native.display.x11_display), requestor_);
  }
  // Cleared so that a second close destroys nothing and a later drag would create a new window.
  requestor_ = 0;
}

}  // namespace zintu
