// The frame's input: InputLog holds the events of one frame in order, as input_from_sdl translated them from
// SDL (or a test script wrote them). The kit's key queries (input_queries.hpp) read and consume from the log
// of the context's current pass; the pass runner hands the events to Dear ImGui.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "primitives/geometry.hpp"

union SDL_Event;

namespace zintu {

class KitContext;

// The kit's key numbering (the shortcut records use it too): the named keys 0..14, digits 36..45, letters
// 46..71, F1.. from 72.
enum class Key : std::uint8_t {
  ArrowDown = 0, ArrowLeft = 1, ArrowRight = 2, ArrowUp = 3, Escape = 4, Tab = 5, Backspace = 6, Enter = 7,
  Space = 8, Insert = 9, Delete = 10, Home = 11, End = 12, PageUp = 13, PageDown = 14,
  Num0 = 36, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  A = 46, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1 = 72, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// On Linux the command modifier is Ctrl (both flags set together); Super sets neither; mac_cmd stays false.
struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class PointerButton : std::uint8_t { Primary = 0, Secondary = 1, Middle = 2 };

// A key press (or release). `scancode` is the SDL scancode the press arrived with, which is how Dear ImGui 1.86
// indexes its keys; `consumed` marks a press that a widget took, which later queries no longer see.
struct KeyEvent {
  Key key = Key::Escape;
  std::uint16_t scancode = 0;
  Modifiers modifiers;
  bool pressed = true;
  bool repeat = false;
  bool consumed = false;
};

struct TextEvent {
  std::string text;  // valid UTF-8
};

// Input-method events: a pre-edit update (the text being composed, possibly empty), a commit of composed text
// (which also reaches text edits as typed text), or the end of a composition.
enum class ImeKind : std::uint8_t { Preedit, Commit, End };
struct ImeEvent {
  ImeKind kind = ImeKind::Preedit;
  std::string text;  // valid UTF-8, at most kPreeditLimit bytes for a pre-edit
};

struct PointerMoveEvent {
  Vec2 position;
};

struct PointerButtonEvent {
  PointerButton button = PointerButton::Primary;
  bool pressed = true;
  Vec2 position;
  Modifiers modifiers;
  // The desktop's count of a press: 2 for the second press of a double click. The windowing layer times it by
  // the events themselves, so a double click holds however long the frames between its presses take.
  std::uint8_t clicks = 1;
};

struct WheelEvent {
  Vec2 delta;  // in lines; positive y scrolls up
};

struct PointerLeftEvent {};

// The window lost the keyboard focus: every held key and button counts as released.
struct FocusLostEvent {};

using InputEvent = std::variant<KeyEvent, TextEvent, ImeEvent, PointerMoveEvent, PointerButtonEvent, WheelEvent,
                                PointerLeftEvent, FocusLostEvent>;

struct InputLog {
  std::vector<InputEvent> events;
  Modifiers modifiers;  // the modifier state at the end of the frame's events
};

// Pre-edit text longer than this is cut at a character boundary.
inline constexpr std::size_t kPreeditLimit = 256;

// Appends the kit's form of one SDL event to `log`: key presses and releases (keys outside Key are dropped, but
// their modifier state is kept), text and input-method events (invalid UTF-8 becomes U+FFFD), pointer motion,
// buttons and wheel, the pointer leaving the window and the window losing focus. Events of other kinds are
// ignored. It keeps what spans frames (the modifiers, an open composition) in the context. Never fails.
// SDL_TEXTEDITING_EXT text stays the caller's to free.
void input_from_sdl(KitContext& ctx, InputLog& log, const SDL_Event& event);

// The SDL scancode of a kit key (its main one), and the key of a scancode (none: unknown).
std::uint16_t scancode_of(Key key) noexcept;
bool key_of_scancode(std::uint16_t scancode, Key& key) noexcept;

}  // namespace zintu
