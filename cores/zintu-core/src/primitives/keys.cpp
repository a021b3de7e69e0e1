// Key consumption and tests, the navigation steps, and the input-method, pointer and window reads.
#include "primitives/keys.hpp"

#include <variant>

#include "primitives/context.hpp"
#include "primitives/imgui_glue.hpp"

namespace zintu {
namespace {

// A press that consumption and tests count: not yet consumed, made without Ctrl and without Command.
bool counts(const KeyEvent& k, Key key) {
  // repeat is not tested, so the repeats of a held key count as presses.
  return k.pressed && !k.consumed && k.key == key && !k.modifiers.ctrl && !k.modifiers.command;
}

// The consumed press stays hidden from ImGui for the rest of the frame: a small positive down duration is
// neither a fresh press nor due for a repeat.
void hide_from_imgui(const KitContext& ctx, std::uint16_t scancode) {
  // GetIO returns the current context's state, so with another context current the write below
  // would change the wrong keys. The press is still marked consumed in the log.
  if (ImGui::GetCurrentContext() != ctx.imgui) return;
  ImGuiIO& io = ImGui::GetIO();
  // The bound check keeps the scancode inside ImGui's arrays. While the key stays down, ImGui adds
  // frame time to this value, so its own repeat delay counts from here.
  if (scancode < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[scancode]) io.KeysDownDuration[scancode] = 1e-4f;
}

// Marks the value as handled. Callers need the flag because 0 is also a real result, such as Home
// in segmented_key_step.
template <class T>
KeyStep<T> step(T value) {
  return {true, value};
}

}  // namespace

// Runs through the whole log instead of stopping at the first match, so two ArrowDown presses in
// one frame give one true, hence one step, and a later query finds neither.
bool consume_key(KitContext& ctx, Key key) {
  bool any = false;
  for (InputEvent& event : ctx.input.events) {
    auto* k = std::get_if<KeyEvent>(&event);
    if (!k || !counts(*k, key)) continue;
    k->consumed = true;
    hide_from_imgui(ctx, k->scancode);
    any = true;
  }
  return any;
}

bool modifiers_match(const Modifiers& pressed, const Modifiers& wanted) {
  // A Ctrl press from SDL has ctrl and command set, so it matches a wanted set that names just one
  // of them.
  return pressed.alt == wanted.alt && pressed.shift == wanted.shift &&
         (pressed.ctrl || pressed.command) == (wanted.ctrl || wanted.command);
}

// Does not use counts, which refuses Ctrl. With {} it leaves Shift+Tab alone, while consume_key
// would take it.
bool consume_key_with(KitContext& ctx, Key key, const Modifiers& modifiers) {
  bool any = false;
  for (InputEvent& event : ctx.input.events) {
    auto* k = std::get_if<KeyEvent>(&event);
    if (!k || !k->pressed || k->consumed || k->key != key || !modifiers_match(k->modifiers, modifiers)) continue;
    k->consumed = true;
    hide_from_imgui(ctx, k->scancode);
    any = true;
  }
  return any;
}

bool key_pressed(const KitContext& ctx, Key key) {
  for (const InputEvent& event : ctx.input.events) {
    const auto* k = std::get_if<KeyEvent>(&event);
    if (k && counts(*k, key)) return true;
  }
  return false;
}

bool consume_escape(KitContext& ctx) { return consume_key(ctx, Key::Escape); }
bool consume_enter(KitContext& ctx) { return consume_key(ctx, Key::Enter); }

// Two separate calls, so that Enter is consumed even when Space was found.
void consume_space_and_enter(KitContext& ctx) {
  consume_key(ctx, Key::Space);
  consume_key(ctx, Key::Enter);
}

KeyStep<std::size_t> segmented_key_step(KitContext& ctx, std::size_t index, std::size_t count) {
  // Returns before any key is consumed, which also keeps the modulo below from dividing by zero.
  if (count == 0) return {};
  if (consume_key(ctx, Key::ArrowRight)) return step((index + 1) % count);
  // The inner modulo brings a stale index into range, and adding count - 1 avoids going below
  // zero. With count 3, index 0 gives 2 and index 5 gives 1.
  if (consume_key(ctx, Key::ArrowLeft)) return step((index % count + count - 1) % count);
  if (consume_key(ctx, Key::Home)) return step<std::size_t>(0);
  if (consume_key(ctx, Key::End)) return step(count - 1);
  return {};
}

KeyStep<WidgetId> tab_key_step(KitContext& ctx, std::span<const WidgetId> ids, WidgetId current) {
  const std::size_t n = ids.size();
  if (n == 0) return {};
  // Stays 0 when current is not among the ids, so ArrowRight then goes to the second tab and
  // ArrowLeft to the last.
  std::size_t p = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (ids[i] == current) {
      p = i;
      break;
    }
  }
  if (consume_key(ctx, Key::ArrowRight)) return step(ids[(p + 1) % n]);
  if (consume_key(ctx, Key::ArrowLeft)) return step(ids[(p + n - 1) % n]);
  if (consume_key(ctx, Key::Home)) return step(ids[0]);
  if (consume_key(ctx, Key::End)) return step(ids[n - 1]);
  return {};
}

// The result is a signed offset, not a position: the list's length is unknown here, so nothing is
// clamped.
KeyStep<std::int16_t> palette_key_step(KitContext& ctx) {
  if (consume_key(ctx, Key::ArrowDown)) return step<std::int16_t>(1);
  if (consume_key(ctx, Key::ArrowUp)) return step<std::int16_t>(-1);
  if (consume_key(ctx, Key::Home)) return step<std::int16_t>(-10000);
  if (consume_key(ctx, Key::End)) return step<std::int16_t>(10000);
  return {};
}

KeyStep<std::int8_t> select_key_step(KitContext& ctx) {
  if (consume_key(ctx, Key::ArrowDown)) return step<std::int8_t>(1);
  if (consume_key(ctx, Key::ArrowUp)) return step<std::int8_t>(-1);
  return {};
}

bool arrow_left_or_right_pressed(const KitContext& ctx) {
  return key_pressed(ctx, Key::ArrowLeft) || key_pressed(ctx, Key::ArrowRight);
}

ImeScan ime_composition_active(const KitContext& ctx) {
  ImeScan scan;
  for (const InputEvent& event : ctx.input.events) {
    if (const auto* ime = std::get_if<ImeEvent>(&event)) {
      scan.found = true;
      // Later events overwrite earlier ones: a pre-edit of "ka" and then its commit give found
      // true and composing false.
      scan.composing = ime->kind == ImeKind::Preedit && !ime->text.empty();
    }
  }
  return scan;
}

bool pointer_press_or_tab(const KitContext& ctx) {
  for (const InputEvent& event : ctx.input.events) {
    if (const auto* b = std::get_if<PointerButtonEvent>(&event); b && b->pressed) return true;
    // Tested without counts, so Tab with any modifiers qualifies, Ctrl included, as long as no
    // widget consumed it.
    if (const auto* k = std::get_if<KeyEvent>(&event); k && k->pressed && !k->consumed && k->key == Key::Tab) {
      return true;
    }
  }
  return false;
}

ViewportState viewport_maximized_fullscreen(const KitContext& ctx) {
  return {ctx.window.maximized, ctx.window.fullscreen};
}

ViewportInfo viewport_info_read(const KitContext& ctx) {
  // The values are matched to the fields by position. Three of them are bools, so a swapped pair
  // would still compile.
  return {ctx.pointer.position, ctx.window.maximized, ctx.window.fullscreen, ctx.pointer.primary_pressed};
}

PointerRecord scrim_pointer_read(const KitContext& ctx) {
  return {ctx.pointer.primary_pressed, ctx.pointer.primary_released, ctx.pointer.position};
}

bool pointer_moved(const KitContext& ctx) {
  if (ctx.imgui == nullptr) return false;
  // Read through the context's own pointer, so the answer does not depend on which ImGui context
  // is current.
  const ImVec2 d = ctx.imgui->IO.MouseDelta;
  return d.x != 0.0f || d.y != 0.0f;
}

}  // namespace zintu
