// The kit's queries on the current pass's input: consuming and testing key presses, the list-navigation steps,
// the input-method scan, and the window and pointer reads. To consume a key is to remove every press of it
// made without Ctrl and without Command (Alt and Shift do not matter) from the frame's input, so that no widget
// drawn later sees it; the press is hidden from Dear ImGui too, so its IsKeyPressed does not see it either.
// Shortcuts consume a key with an exact set of modifiers instead (consume_key_with).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"
#include "primitives/input.hpp"

namespace zintu {

class KitContext;

template <class T>
struct KeyStep {
  bool handled = false;
  T value{};
  friend bool operator==(const KeyStep&, const KeyStep&) = default;
};

// Consumes the presses of `key`; true when there was one.
bool consume_key(KitContext& ctx, Key key);
// True when an unconsumed press of `key` (without Ctrl or Command) is in the input; consumes nothing.
bool key_pressed(const KitContext& ctx, Key key);

// Whether a press made with `pressed` counts as one made with exactly `wanted`: Alt and Shift as given, and the
// command modifier as given (Ctrl or Command, which Linux sets together, count as one); mac_cmd is not compared.
bool modifiers_match(const Modifiers& pressed, const Modifiers& wanted);
// Consumes the unconsumed presses of `key` made with exactly `modifiers` (modifiers_match; {} for a plain key),
// hiding them from Dear ImGui as consume_key does; true when there was one.
bool consume_key_with(KitContext& ctx, Key key, const Modifiers& modifiers);

bool consume_escape(KitContext& ctx);
bool consume_enter(KitContext& ctx);
// Consumes Space and then Enter (the keys that activate a focused widget).
void consume_space_and_enter(KitContext& ctx);

// Each step consumes at most one of its keys, trying them in order.
// ArrowRight, ArrowLeft (both wrap), Home, End over n >= 1 segments.
KeyStep<std::size_t> segmented_key_step(KitContext& ctx, std::size_t index, std::size_t count);
// The same over tab ids; an unknown current id counts as position 0.
KeyStep<WidgetId> tab_key_step(KitContext& ctx, std::span<const WidgetId> ids, WidgetId current);
// ArrowDown +1, ArrowUp -1, Home -10000, End +10000.
KeyStep<std::int16_t> palette_key_step(KitContext& ctx);
// ArrowDown +1, ArrowUp -1.
KeyStep<std::int8_t> select_key_step(KitContext& ctx);
// Tests for ArrowLeft or ArrowRight; consumes nothing.
bool arrow_left_or_right_pressed(const KitContext& ctx);

struct ImeScan {
  bool found = false;      // the frame holds an input-method event
  bool composing = false;  // the last one was a pre-edit with text
  friend bool operator==(const ImeScan&, const ImeScan&) = default;
};
ImeScan ime_composition_active(const KitContext& ctx);

// The pointer moved in this frame (the toolkit's pointer delta is not zero on either axis).
bool pointer_moved(const KitContext& ctx);

// True when the input holds a press of any pointer button or of Tab.
bool pointer_press_or_tab(const KitContext& ctx);

struct PointerRecord {
  bool primary_pressed = false;
  bool primary_released = false;
  std::optional<Vec2> position;
};

struct ViewportInfo {
  std::optional<Vec2> pointer;
  bool maximized = false;
  bool fullscreen = false;
  bool primary_pressed = false;
};

struct ViewportState {
  bool maximized = false;
  bool fullscreen = false;
  friend bool operator==(const ViewportState&, const ViewportState&) = default;
};

ViewportState viewport_maximized_fullscreen(const KitContext& ctx);
ViewportInfo viewport_info_read(const KitContext& ctx);
PointerRecord scrim_pointer_read(const KitContext& ctx);

}  // namespace zintu
