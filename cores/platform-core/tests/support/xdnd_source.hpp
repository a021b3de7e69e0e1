// A drag source of our own for tests of a real window: it drags a URI list over a window of the session's
// display as a file manager does (XDND version 5 over Xlib, on a connection of its own). It owns XdndSelection,
// sends XdndEnter (offering text/uri-list), XdndPosition, XdndLeave and XdndDrop, hears XdndStatus and
// XdndFinished, and answers every request for text/uri-list with its list. Xlib work happens only inside its
// calls, so a test keeps the source answering by waiting through serve_until.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/wait.hpp"

namespace platformtest {

class XdndSource {
 public:
  // Connects to $DISPLAY; `uri_list` is the text/uri-list the drag holds (see file_uri_list).
  explicit XdndSource(std::string uri_list);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  // False when the display could not be opened.
  bool connected() const;

  // Enters `window` (an X window id as xdotool prints it) and moves to its centre; true once the window's
  // XdndStatus accepts the drag within `seconds`.
  bool hover(const std::string& window, double seconds = wait_seconds());
  // Leaves the window without a drop.
  void leave();
  // Drops at the last position; true once XdndFinished says the window took it within `seconds`.
  bool drop(double seconds = wait_seconds());
  // Answers requests until `done` returns true or `seconds` have passed; returns its last answer.
  bool serve_until(const std::function<bool()>& done, double seconds = wait_seconds());
  // How many requests for the list were answered so far.
  int lists_sent() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The text/uri-list of one local file: "file://" and the path with every byte outside A-Z a-z 0-9 - . _ ~ /
// percent-encoded, then CR LF.
std::string file_uri_list(const std::filesystem::path& path);

}  // namespace platformtest
