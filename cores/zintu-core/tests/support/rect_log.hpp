// Finding and driving widgets of a real window from outside, for the window tests of the kit and of the
// product: the rectangle log the window shell writes when ZINTU_RECT_LOG names a file (the window's place on
// the root window and every allocation of the last rendered frame, by widget id), and real pointer input at
// those places through xdotool under the shared desktop session.
//
// A widget is looked up by the id the kit gives it: a text id (zintu::hash_id_str), a derived one
// (zintu::salted_id, zintu::derive_child_id) or an automatic one (zintu::auto_id_at), all computed by the
// kit's own functions, so the lookup hashes exactly as the widget does. Widgets that only have automatic ids
// deep inside a popup are found by what appeared in the log since an earlier frame (appeared_since).
//
// Every wait uses platformtest::wait_seconds() (TINDRAL_TEST_WAIT_SECONDS), as the shell's other tests do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"
#include "support/wait.hpp"

namespace zintutest {

struct LoggedRect {
  zintu::WidgetId id = 0;
  zintu::Rect rect;  // in the window's coordinates
};

// One frame's log as the shell wrote it.
struct RectLog {
  std::uint64_t frame = 0;             // the frame's number, counted by the shell from 1
  zintu::Vec2 window;                  // the window's inner corner on the root window
  std::vector<LoggedRect> allocations;  // in the frame's allocation order

  // The widget's rectangle in the window's coordinates, or nothing when the frame did not allocate it.
  std::optional<zintu::Rect> find(zintu::WidgetId id) const;
  // The same rectangle on the root window (what xdotool and import take).
  std::optional<zintu::Rect> on_screen(zintu::WidgetId id) const;
  // The rectangle moved onto the root window.
  zintu::Rect to_screen(const zintu::Rect& rect) const;
  // The allocations whose id this older log does not hold, in allocation order: the rows of a popup that
  // opened in between, for example.
  std::vector<LoggedRect> appeared_since(const RectLog& older) const;
};

// The log at `path`, or nothing when there is none yet or it is not the shell's form. The shell replaces the
// file whole, so a read never sees half a frame.
std::optional<RectLog> read_rect_log(const std::filesystem::path& path);

// The id as the log writes it (16 lower-case hex digits), for failure messages.
std::string id_text(zintu::WidgetId id);

// Reads the log at `path` as frames come, until `found` gives a rectangle (in the log's window coordinates)
// or the deadline passes; that rectangle moved onto the root window. With `window` (an X window id as xdotool
// prints it), only a log whose window corner is where xwininfo shows the window counts: a frame drawn before
// the window manager moved or resized the window would send the pointer to the old place. `poke`, when
// given, runs before each new read that did not count yet (a test asks the window for a frame there).
std::optional<zintu::Rect> wait_for_rect(const std::filesystem::path& path,
                                         const std::function<std::optional<zintu::Rect>(const RectLog&)>& found,
                                         const std::string& window = {}, const std::function<void()>& poke = {},
                                         double seconds = platformtest::wait_seconds());
// The widget's rectangle on the root window once a frame has allocated it (`window` and `poke` as for
// wait_for_rect).
std::optional<zintu::Rect> wait_for_widget(const std::filesystem::path& path, zintu::WidgetId id,
                                           const std::string& window = {}, const std::function<void()>& poke = {},
                                           double seconds = platformtest::wait_seconds());
// Reads the log until `done` holds for it; that log, or nothing when the deadline passed first.
std::optional<RectLog> wait_for_log(const std::filesystem::path& path, const std::function<bool(const RectLog&)>& done,
                                    double seconds = platformtest::wait_seconds());

// [SECTION] Pointer and keys, through xdotool on the session's display (false when xdotool failed)

bool move_pointer(zintu::Vec2 at);
bool click_at(zintu::Vec2 at, int button = 1);
// Two clicks 60 ms apart: one double click for the kit (its double-click time is longer).
bool double_click_at(zintu::Vec2 at);
// Press at `from`, move to `to` in `steps` equal steps, release there. `after_first_step`, when given, runs
// once the button is down and the pointer has made its first step: a window that hands the move to the
// window manager does so only after the frame that saw the drag begin, and steps made before would be lost, so
// a test waits there for that frame.
bool drag(zintu::Vec2 from, zintu::Vec2 to, int steps = 10, const std::function<void()>& after_first_step = {});
// A key combination in xdotool's names ("ctrl+k", "Escape") to the focused window.
bool press_keys(const std::string& combo);
// Text typed as key presses to the focused window.
bool type_text(const std::string& text);

}  // namespace zintutest
