// HeadlessKit: a kit context without a window for kit and screen tests, benchmarks and seed writers. It owns a
// KitContext of 1360 × 860 with no ini file and the process's one font atlas (built once), a settable clock and
// window flags, and a script builder for the next frame's input; frame(draw) runs the pass runner with that
// input and clears it. The readers return what the last frame produced.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/context.hpp"
#include "primitives/input.hpp"
#include "primitives/painter.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintutest {

// The next frame's input, built event by event in order.
class InputScript {
 public:
  // A key press and its release in this frame (as typing does); key_down and key_up for one half.
  InputScript& key(zintu::Key key, zintu::Modifiers modifiers = {});
  InputScript& key_down(zintu::Key key, zintu::Modifiers modifiers = {}, bool repeat = false);
  InputScript& key_up(zintu::Key key, zintu::Modifiers modifiers = {});
  InputScript& text(std::string_view utf8);
  InputScript& preedit(std::string_view utf8);
  InputScript& commit(std::string_view utf8);
  InputScript& ime_end();
  InputScript& pointer_move(zintu::Vec2 position);
  // `clicks` is the desktop's count of the press (2: the second press of a double click, whatever the frames).
  InputScript& press(zintu::PointerButton button = zintu::PointerButton::Primary, std::uint8_t clicks = 1);
  InputScript& release(zintu::PointerButton button = zintu::PointerButton::Primary);
  InputScript& wheel(zintu::Vec2 delta);
  InputScript& pointer_left();
  InputScript& focus_lost();
  // The modifiers held down from here on in this frame (a Shift held through a drag).
  InputScript& hold(zintu::Modifiers modifiers);

  zintu::InputLog take();

 private:
  zintu::InputLog log_;
  zintu::Vec2 pointer_;
};

class HeadlessKit {
 public:
  HeadlessKit();
  // With the theme installed, so that widgets see a kit theme (its delays, sizes and colours).
  explicit HeadlessKit(const zintu::Theme& theme);
  HeadlessKit(const HeadlessKit&) = delete;
  HeadlessKit& operator=(const HeadlessKit&) = delete;

  zintu::KitContext& ctx() { return ctx_; }
  InputScript& input() { return script_; }

  // Runs one frame with the scripted input; the clock stays where it is.
  void frame(zintu::FnRef<void(zintu::Ui&)> draw);
  // A frame that draws nothing.
  void idle_frame();
  // A primary click at `at` as a user makes it: the pointer moves there (two frames, since ImGui finds the
  // hovered window from the previous frame), the button goes down in one frame and up in the next.
  void click(zintu::Vec2 at, zintu::FnRef<void(zintu::Ui&)> draw);

  void set_time(double seconds) { now_ = seconds; }
  void advance(double seconds) { now_ += seconds; }
  double time() const { return now_; }
  void set_window(bool maximized, bool fullscreen);
  // Turns the in-process accessibility tree on (an assistive technology connected) or off.
  void set_accessibility(bool on);

  // What the last frame produced.
  std::span<const zintu::OutputEvent> events() const { return ctx_.events; }
  const zintu::A11yNode* node(zintu::WidgetId id) const { return zintu::a11y_node(ctx_, id); }
  std::optional<zintu::WidgetId> focused() const { return zintu::focused_id(ctx_); }
  std::optional<zintu::Rect> allocation(zintu::WidgetId id) const;
  std::span<const zintu::Allocation> allocations() const { return ctx_.allocations; }
  bool repaint_requested() const { return zintu::repaint_requested(ctx_); }
  std::optional<double> repaint_deadline() const { return ctx_.repaint.deadline; }
  zintu::CursorShape cursor() const { return ctx_.cursor; }
  std::span<const zintu::WindowCommand> commands() const { return ctx_.commands; }
  std::span<const std::string> discard_reasons() const { return ctx_.pass.reasons; }
  // The painted-shape log: what the last pass painted, in order.
  std::span<const zintu::Shape> shapes() const;
  // The shapes of one kind, in order.
  template <class T>
  std::vector<T> shapes_of() const {
    std::vector<T> out;
    for (const zintu::Shape& s : shapes()) {
      if (const T* t = std::get_if<T>(&s)) out.push_back(*t);
    }
    return out;
  }
  // Passes the last frame ran (1 or 2).
  std::uint32_t passes_run() const { return passes_run_; }

 private:
  double now_ = 0.0;
  zintu::KitContext ctx_;
  InputScript script_;
  std::uint32_t passes_run_ = 0;
};

// The one font atlas of the process: ImGui's default font, built on first use.
ImFontAtlas* shared_font_atlas();

}  // namespace zintutest
