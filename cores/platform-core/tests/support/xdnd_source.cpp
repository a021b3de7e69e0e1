/*
 * Plays the source side of a drag and drop in the test's own thread. The constructor claims the
 * selection, hover() opens the drag, and leave() or drop() ends it. Messages go out through
 * State::send, and State::pump takes in the replies, sets the flags the public calls wait on and
 * serves the list when the target asks for it. Nothing is answered between calls, and hover() has
 * to come first because it sets the target and clears the flags of the previous drag.
 */
#include "support/xdnd_source.hpp"

#include <chrono>
#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platformtest {

struct XdndSource::State {
  Display* display = nullptr;
  Window source = 0;
  Window target = 0;
  std::string list;
  Time time = CurrentTime;
  // The atoms get their values only once the display is open, which is why the public calls check
  // display before using them.
  Atom enter, position, status, leave, drop, finished, selection, uri_list, action_copy;
  bool accepted = false;
  bool status_seen = false;
  bool finished_seen = false;
  bool finish_accepted = false;
  int lists_sent = 0;

  // The first data word of each message is the source window, which tells the target where to send
  // its replies; the callers fill the other four.
  void send(Atom type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
  }

  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // A property of None is the refusal. A reply goes out in either case, since the requestor
    // waits for one; only a request for the URI list with a property to write to is served and
    // counted.
    reply.xselection.property = None;
    if (request.selection == selection && request.target == uri_list && request.property != None) {
      XChangeProperty(display, request.requestor, request.property, uri_list, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
      reply.xselection.property = request.property;
      ++lists_sent;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
  }

  // Handles what has arrived, then waits up to 20 ms for more.
  void pump() {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest) {
        answer(event.xselectionrequest);
      } else if (event.type == ClientMessage && event.xclient.message_type == status) {
        status_seen = true;
        // Bit 0 of the second data word is the target's yes or no, in XdndStatus as in
        // XdndFinished.
        accepted = (event.xclient.data.l[1] & 1) != 0;
      } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
        finished_seen = true;
        finish_accepted = (event.xclient.data.l[1] & 1) != 0;
      }
    }
    // Polling the socket is right only after the loop above has emptied Xlib's own queue, because
    // events already read from the socket would not wake poll. The short sleep also keeps
    // pump_until from spinning.
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    (void)::poll(&fd, 1, 20);
  }

  template <class F>
  bool pump_until(F&& done, double seconds) {
    // Each round pumps before it asks, so even a wait of 0 seconds handles what has already
    // arrived.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }
};

XdndSource::XdndSource(std::string uri_list) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.list = std::move(uri_list);
  s.display = XOpenDisplay(nullptr);
  if (s.display == nullptr) return;
  s.enter = XInternAtom(s.display, "XdndEnter", False);
  s.position = XInternAtom(s.display, "XdndPosition", False);
  s.status = XInternAtom(s.display, "XdndStatus", False);
  s.leave = XInternAtom(s.display, "XdndLeave", False);
  s.drop = XInternAtom(s.display, "XdndDrop", False);
  s.finished = XInternAtom(s.display, "XdndFinished", False);
  s.selection = XInternAtom(s.display, "XdndSelection", False);
  s.uri_list = XInternAtom(s.display, "text/uri-list", False);
  s.action_copy = XInternAtom(s.display, "XdndActionCopy", False);
  // The window is never mapped: it only owns the selection and gives the target an address. Events
  // sent to it without a mask go to the client that created it, so the replies arrive without
  // XSelectInput.
  s.source = XCreateWindow(s.display, DefaultRootWindow(s.display), -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                           CopyFromParent, 0, nullptr);
  XSetSelectionOwner(s.display, s.selection, s.source, CurrentTime);
  XFlush(s.display);
}

XdndSource::~XdndSource() {
  if (state_->display == nullptr) return;
  XDestroyWindow(state_->display, state_->source);
  XCloseDisplay(state_->display);
}

bool XdndSource::connected() const { return state_->display != nullptr; }

bool XdndSource::hover(const std::string& window, double seconds) {
  State& s = *state_;
  if (s.display == nullptr) return false;
  s.target = static_cast<Window>(std::stoul(window));
  XWindowAttributes attributes;
  if (XGetWindowAttributes(s.display, s.target, &attributes) == 0) return false;
  int x = 0;
  int y = 0;
  Window child = 0;
  // XdndPosition carries root coordinates, so the centre of the window is translated to the root
  // first.
  XTranslateCoordinates(s.display, s.target, DefaultRootWindow(s.display), attributes.width / 2, attributes.height / 2,
                        &x, &y, &child);
  // Cleared before sending, so an answer left from an earlier hover or drop cannot satisfy this
  // one.
  s.status_seen = false;
  s.accepted = false;
  s.finished_seen = false;
  // Version 5 in the high byte; bit 0 clear: the types are the three that follow.
  s.send(s.enter, 5L << 24, static_cast<long>(s.uri_list), static_cast<long>(None), static_cast<long>(None));
  // x goes into the high 16 bits and y into the low ones: 680, 430 becomes 44564480 + 430 =
  // 44564910. The mask keeps the sign bits of a negative y out of x.
  s.send(s.position, 0, (static_cast<long>(x) << 16) | (y & 0xFFFF), static_cast<long>(s.time),
         static_cast<long>(s.action_copy));
  return s.pump_until([&] { return s.status_seen; }, seconds) && s.accepted;
}

void XdndSource::leave() {
  State& s = *state_;
  if (s.display == nullptr || s.target == 0) return;
  s.send(s.leave, 0, 0, 0, 0);
  s.pump();
}

bool XdndSource::drop(double seconds) {
  State& s = *state_;
  if (s.display == nullptr || s.target == 0) return false;
  s.send(s.drop, 0, static_cast<long>(s.time), 0, 0);
  // The target usually fetches the list before it sends XdndFinished; the pump inside this wait
  // serves that request.
  return s.pump_until([&] { return s.finished_seen; }, seconds) && s.finish_accepted;
}

bool XdndSource::serve_until(const std::function<bool()>& done, double seconds) {
  // Without a display there is nothing to serve, so done is asked just once.
  if (state_->display == nullptr) return done();
  return state_->pump_until(done, seconds);
}

int XdndSource::lists_sent() const { return state_->lists_sent; }

std::string file_uri_list(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path.string()) {
    // char may be signed; without the cast a byte such as 0xC3 would be negative and index outside
    // kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[byte >> 4]);
      uri.push_back(kHex[byte & 15]);
    }
  }
  return uri + "\r\n";
}

}  // namespace platformtest
