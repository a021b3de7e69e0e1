// SDL events in the kit's form, and the kit key <-> SDL scancode tables.
#include "primitives/input.hpp"

#include <SDL2/SDL.h>

#include <array>
#include <utility>

#include "base/utf8.hpp"
#include "primitives/context.hpp"

namespace zintu {
namespace {

// Turns SDL events into entries of the frame's log, and maps kit keys to scancodes and back
// through one table. input_from_sdl takes one event at a time and appends at most one entry for
// it, so the log keeps the order of arrival. What must outlive a frame sits in ctx.carry: key
// events store the modifiers there and later button events read them. Pre-edit events pass through
// editing, which sets or clears the composing flag, and SDL_TEXTINPUT reads that flag to choose
// between a commit and plain text.
struct KeyScancode {
  Key key;
  SDL_Scancode scancode;
};

// Main scancodes first: scancode_of takes the first match, key_of_scancode any.
constexpr std::array<KeyScancode, 66> kKeys{{
    {Key::ArrowDown, SDL_SCANCODE_DOWN}, {Key::ArrowLeft, SDL_SCANCODE_LEFT},
    {Key::ArrowRight, SDL_SCANCODE_RIGHT}, {Key::ArrowUp, SDL_SCANCODE_UP},
    {Key::Escape, SDL_SCANCODE_ESCAPE}, {Key::Tab, SDL_SCANCODE_TAB},
    {Key::Backspace, SDL_SCANCODE_BACKSPACE}, {Key::Enter, SDL_SCANCODE_RETURN},
    {Key::Space, SDL_SCANCODE_SPACE}, {Key::Insert, SDL_SCANCODE_INSERT}, {Key::Delete, SDL_SCANCODE_DELETE},
    {Key::Home, SDL_SCANCODE_HOME}, {Key::End, SDL_SCANCODE_END}, {Key::PageUp, SDL_SCANCODE_PAGEUP},
    {Key::PageDown, SDL_SCANCODE_PAGEDOWN},
    {Key::Num0, SDL_SCANCODE_0}, {Key::Num1, SDL_SCANCODE_1}, {Key::Num2, SDL_SCANCODE_2},
    {Key::Num3, SDL_SCANCODE_3}, {Key::Num4, SDL_SCANCODE_4}, {Key::Num5, SDL_SCANCODE_5},
    {Key::Num6, SDL_SCANCODE_6}, {Key::Num7, SDL_SCANCODE_7}, {Key::Num8, SDL_SCANCODE_8},
    {Key::Num9, SDL_SCANCODE_9},
    {Key::A, SDL_SCANCODE_A}, {Key::B, SDL_SCANCODE_B}, {Key::C, SDL_SCANCODE_C}, {Key::D, SDL_SCANCODE_D},
    {Key::E, SDL_SCANCODE_E}, {Key::F, SDL_SCANCODE_F}, {Key::G, SDL_SCANCODE_G}, {Key::H, SDL_SCANCODE_H},
    {Key::I, SDL_SCANCODE_I}, {Key::J, SDL_SCANCODE_J}, {Key::K, SDL_SCANCODE_K}, {Key::L, SDL_SCANCODE_L},
    {Key::M, SDL_SCANCODE_M}, {Key::N, SDL_SCANCODE_N}, {Key::O, SDL_SCANCODE_O}, {Key::P, SDL_SCANCODE_P},
    {Key::Q, SDL_SCANCODE_Q}, {Key::R, SDL_SCANCODE_R}, {Key::S, SDL_SCANCODE_S}, {Key::T, SDL_SCANCODE_T},
    {Key::U, SDL_SCANCODE_U}, {Key::V, SDL_SCANCODE_V}, {Key::W, SDL_SCANCODE_W}, {Key::X, SDL_SCANCODE_X},
    {Key::Y, SDL_SCANCODE_Y}, {Key::Z, SDL_SCANCODE_Z},
    {Key::F1, SDL_SCANCODE_F1}, {Key::F2, SDL_SCANCODE_F2}, {Key::F3, SDL_SCANCODE_F3},
    {Key::F4, SDL_SCANCODE_F4}, {Key::F5, SDL_SCANCODE_F5}, {Key::F6, SDL_SCANCODE_F6},
    {Key::F7, SDL_SCANCODE_F7}, {Key::F8, SDL_SCANCODE_F8}, {Key::F9, SDL_SCANCODE_F9},
    {Key::F10, SDL_SCANCODE_F10}, {Key::F11, SDL_SCANCODE_F11}, {Key::F12, SDL_SCANCODE_F12},
    {Key::Enter, SDL_SCANCODE_KP_ENTER},
}};

// The KMOD masks used here join the left and right bits, so either Ctrl, Shift or Alt key sets its
// flag.
Modifiers modifiers_of(std::uint16_t mod) {
  Modifiers m;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.command = m.ctrl;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  return m;
}

// Decoding comes before the cut because a replacement character takes three bytes: text with
// invalid bytes can grow, and a cut made first could leave more than the limit. With 255 ASCII
// bytes followed by a three-byte character, the cut falls at 255.
std::string preedit_text(const char* text) {
  std::string clean = tindral::text::decode_utf8_lossy(std::string_view(text));
  return std::string(tindral::text::cut_at_utf8_boundary(clean, kPreeditLimit));
}

// Pre-edits of "k", "ka" and "" log Preedit, Preedit and End. A further "" logs nothing, because
// the flag is already clear.
void editing(KitContext& ctx, InputLog& log, const char* text) {
  // A null pointer is read as empty text, since a string_view cannot be built from null.
  std::string clean = preedit_text(text ? text : "");
  if (!clean.empty()) {
    ctx.carry.composing = true;
    log.events.push_back(ImeEvent{ImeKind::Preedit, std::move(clean)});
  } else if (ctx.carry.composing) {
    ctx.carry.composing = false;
    log.events.push_back(ImeEvent{ImeKind::End, {}});
  }
}

}  // namespace

// Key::Enter gives the Return scancode, because the keypad's row stands last in the table. The 0
// for a key without a row is SDL's unknown scancode.
std::uint16_t scancode_of(Key key) noexcept {
  for (const KeyScancode& k : kKeys) {
    if (k.key == key) return static_cast<std::uint16_t>(k.scancode);
  }
  return 0;
}

// Return and keypad Enter both give Key::Enter. On false, key is left as the caller had it.
bool key_of_scancode(std::uint16_t scancode, Key& key) noexcept {
  for (const KeyScancode& k : kKeys) {
    if (static_cast<std::uint16_t>(k.scancode) == scancode) {
      key = k.key;
      return true;
    }
  }
  return false;
}

void input_from_sdl(KitContext& ctx, InputLog& log, const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Stored before the key lookup: Shift, Ctrl and Alt have no Key of their own, so the early
      // return below would otherwise lose their change.
      ctx.carry.modifiers = modifiers_of(event.key.keysym.mod);
      log.modifiers = ctx.carry.modifiers;
      const auto scancode = static_cast<std::uint16_t>(event.key.keysym.scancode);
      Key key{};
      if (!key_of_scancode(scancode, key)) return;
      KeyEvent k;
      k.key = key;
      // The scancode as it arrived, not scancode_of(key): keypad Enter must keep its own, because
      // hide_from_imgui indexes Dear ImGui's key arrays with it.
      k.scancode = scancode;
      k.modifiers = ctx.carry.modifiers;
      k.pressed = event.type == SDL_KEYDOWN;
      // SDL reports the repeats of a held key as SDL_KEYDOWN, so they are logged as presses too
      // and differ in this flag alone.
      k.repeat = event.key.repeat != 0;
      log.events.push_back(k);
      return;
    }
    case SDL_TEXTINPUT: {
      std::string text = tindral::text::decode_utf8_lossy(std::string_view(event.text.text));
      if (ctx.carry.composing) {
        // Cleared here so that an empty pre-edit arriving after the commit does not log an End as
        // well.
        ctx.carry.composing = false;
        log.events.push_back(ImeEvent{ImeKind::Commit, std::move(text)});
      } else {
        log.events.push_back(TextEvent{std::move(text)});
      }
      return;
    }
    case SDL_TEXTEDITING:
      editing(ctx, log, event.edit.text);
      return;
    case SDL_TEXTEDITING_EXT:
      editing(ctx, log, event.editExt.text);
      return;
    case SDL_MOUSEMOTION:
      log.events.push_back(PointerMoveEvent{{static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)}});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      PointerButton button{};
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = PointerButton::Primary; break;
        case SDL_BUTTON_RIGHT: button = PointerButton::Secondary; break;
        case SDL_BUTTON_MIDDLE: button = PointerButton::Middle; break;
        // Further buttons, such as the side buttons, have no PointerButton and leave no entry.
        default: return;
      }
      // SDL's button event carries no modifiers, so the ones kept from the latest key event are
      // used.
      log.events.push_back(PointerButtonEvent{button, event.type == SDL_MOUSEBUTTONDOWN,
                                              {static_cast<float>(event.button.x), static_cast<float>(event.button.y)},
                                              ctx.carry.modifiers, event.button.clicks});
      return;
    }
    case SDL_MOUSEWHEEL: {
      float x = event.wheel.preciseX;
      float y = event.wheel.preciseY;
      // SDL negates both axes when the direction is flipped, so negating again restores the usual
      // sign: -1.5 becomes 1.5.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        x = -x;
        y = -y;
      }
      log.events.push_back(WheelEvent{{x, y}});
      return;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        log.events.push_back(PointerLeftEvent{});
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // The release of a modifier held now may go to another window; without this reset it would
        // seem held until the next key event.
        ctx.carry.modifiers = {};
        log.modifiers = {};
        log.events.push_back(FocusLostEvent{});
      }
      return;
    default:
      return;
  }
}

}  // namespace zintu
