// The kit's focus chain: requests, queries, and the end-of-pass Tab walk and directional move.
#include "primitives/focus.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <variant>

#include "primitives/context.hpp"

namespace zintu {
namespace {

// The first unconsumed press of a key without Ctrl or Command in the pass's input, marked consumed.
KeyEvent* take_press(KitContext& ctx, bool (*wanted)(Key)) {
  for (InputEvent& event : ctx.input.events) {
    auto* k = std::get_if<KeyEvent>(&event);
    // Shift is let through because focus_end_pass reads it to choose the direction of the Tab
    // walk.
    if (k && k->pressed && !k->consumed && !k->modifiers.ctrl && !k->modifiers.command && wanted(k->key)) {
      // Consuming the press keeps a later search of this input from acting on it again. The
      // returned pointer refers into ctx.input.events and is valid only while that vector is
      // unchanged.
      k->consumed = true;
      return k;
    }
  }
  return nullptr;
}

// The part of the chain the walk and the move reach: the trap's, else the whole chain.
std::span<const FocusEntry> reachable(const FocusState& focus) {
  std::span<const FocusEntry> all(focus.chain);
  if (!focus.trap) return all;
  // Both bounds are clamped so that subspan stays in range. With 5 entries, a trap [3, 9) yields
  // entries 3 and 4, and a trap [7, 9) yields an empty span.
  const std::size_t end = std::min(focus.trap->end, all.size());
  const std::size_t first = std::min(focus.trap->first, end);
  return all.subspan(first, end - first);
}

// The position is relative to the given part of the chain. It is empty when nothing has the focus,
// and also when the focused widget was not registered in this pass or lies outside the trap.
std::optional<std::size_t> chain_position(const FocusState& focus, std::span<const FocusEntry> chain) {
  if (!focus.focused) return std::nullopt;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (chain[i].id == *focus.focused) return i;
  }
  return std::nullopt;
}

void tab_walk(KitContext& ctx, bool backwards) {
  FocusState& focus = ctx.focus;
  const std::span<const FocusEntry> chain = reachable(focus);
  const std::size_t n = chain.size();
  // An empty chain would make n - 1 wrap around and the modulo below divide by zero.
  if (n == 0) return;
  const std::optional<std::size_t> at = chain_position(focus, chain);
  std::size_t next = 0;
  if (!at) {
    // With no starting point the walk enters at the end it would come from: the first entry for
    // Tab, the last for Shift+Tab.
    next = backwards ? n - 1 : 0;
  } else {
    // Adding n before subtracting 1 keeps the unsigned value from wrapping. With n = 4, going back
    // from 0 gives 3 % 4 = 3, and going forward from 3 gives 4 % 4 = 0.
    next = backwards ? (*at + n - 1) % n : (*at + 1) % n;
  }
  focus.focused = chain[next].id;
  // The widgets of this pass were already drawn with the old focus, so another frame is needed to
  // show the new one.
  request_repaint(ctx);
}

// The nearest focusable rectangle whose centre lies beyond the focused one's in the arrow's direction;
// misalignment across the direction weighs twice.
void directional_move(KitContext& ctx, Key arrow) {
  FocusState& focus = ctx.focus;
  const std::span<const FocusEntry> chain = reachable(focus);
  const std::optional<std::size_t> at = chain_position(focus, chain);
  if (!at) return;
  const Vec2 from = chain[*at].rect.center();
  float best_score = std::numeric_limits<float>::infinity();
  std::optional<WidgetId> best;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (i == *at) continue;
    const Vec2 to = chain[i].rect.center();
    float along = 0.0f;
    // Along is positive in the arrow's direction, with y growing downwards. The sign of across
    // doesn't matter, as it is squared below.
    float across = 0.0f;
    switch (arrow) {
      case Key::ArrowDown: along = to.y - from.y; across = to.x - from.x; break;
      case Key::ArrowUp: along = from.y - to.y; across = to.x - from.x; break;
      case Key::ArrowRight: along = to.x - from.x; across = to.y - from.y; break;
      // Only ArrowLeft gets here, since the caller passes nothing but arrow keys.
      default: along = from.x - to.x; across = to.y - from.y; break;
    }
    // Centres level with the focused one or behind it are no candidates; the half unit absorbs
    // small rounding differences.
    if (!(along > 0.5f)) continue;
    // The factor 4 is the double weight squared. A widget 100 along and 0 across scores 10000 and
    // beats one 40 along and 50 across, which scores 1600 + 10000 = 11600 although its centre is
    // closer.
    const float score = along * along + 4.0f * across * across;
    // The strict comparison lets the widget drawn earlier win a tie.
    if (score < best_score) {
      best_score = score;
      best = chain[i].id;
    }
  }
  // Without a candidate the focus stays where it is; unlike the Tab walk, arrows don't wrap.
  if (best) {
    focus.focused = best;
    request_repaint(ctx);
  }
}

bool is_arrow(Key k) {
  return k == Key::ArrowDown || k == Key::ArrowUp || k == Key::ArrowLeft || k == Key::ArrowRight;
}

}  // namespace

// The id is not checked against the chain, so a widget can be given the focus before it is
// registered. Only the arrow move is cancelled: an unconsumed Tab still walks on from this id at
// the pass's end.
void focus_request(KitContext& ctx, WidgetId id) {
  ctx.focus.focused = id;
  ctx.focus.move_cancelled = true;
}

WidgetId segment_item_id(WidgetId control, std::size_t index) noexcept {
  return derive_child_id(salted_id(control, "segments"), id_of_text_and_index("seg", index));
}

void segment_focus(KitContext& ctx, WidgetId control, std::size_t index) {
  focus_request(ctx, segment_item_id(control, index));
}

void tab_focus_at(KitContext& ctx, std::span<const WidgetId> ids, std::size_t index) {
  assert(index < ids.size() && "tab_focus_at: index outside the tab list");
  if (index >= ids.size()) return;
  ctx.focus.focused = ids[index];
}

void focus_drop(KitContext& ctx) { ctx.focus.focused.reset(); }

void focus_cancel_pending_move(KitContext& ctx) { ctx.focus.move_cancelled = true; }

bool focus_is(const KitContext& ctx, WidgetId id) { return ctx.focus.focused == id; }

std::optional<WidgetId> focused_id(const KitContext& ctx) { return ctx.focus.focused; }

bool focus_is_or_was(const KitContext& ctx, WidgetId id) {
  if (ctx.focus.focused) return *ctx.focus.focused == id;
  // The previous holder counts only while the focus is empty, so it stops matching as soon as
  // another widget takes the focus.
  return ctx.focus.previous_frame == id;
}

WidgetId palette_query_id(WidgetId palette_id) noexcept { return salted_id(palette_id, "query-input"); }

void palette_query_release_focus(KitContext& ctx, WidgetId palette_id) {
  if (ctx.focus.focused == palette_query_id(palette_id)) ctx.focus.focused.reset();
}

// The order of calls is the Tab order, and the positions it produces are the indices focus_trap
// takes.
void focus_register(KitContext& ctx, WidgetId id, const Rect& rect) { ctx.focus.chain.push_back({id, rect}); }

void focus_trap(KitContext& ctx, std::size_t first, std::size_t end) { ctx.focus.trap = FocusState::Trap{first, end}; }

FocusSeen focus_observe(KitContext& ctx, WidgetId id) {
  FocusState& focus = ctx.focus;
  if (focus.focused != id) return {};
  focus.observed = id;
  // If the focus moves from A to B at the end of frame 1, B gains it in frame 2 and no longer in
  // frame 3. A second pass of frame 2 still reports the gain, because observed_previous_frame
  // changes only in focus_end_frame.
  return {true, focus.observed_previous_frame != id};
}

void focus_end_frame(KitContext& ctx) {
  FocusState& focus = ctx.focus;
  focus.previous_frame = focus.focused;
  // The copy must come before the reset, or every focused widget would seem to gain the focus in
  // each frame.
  focus.observed_previous_frame = focus.observed;
  focus.observed.reset();
}

void focus_end_pass(KitContext& ctx) {
  // Tab is handled before the checks below, so it also works with no focus or during a text edit.
  // A pass that walks Tab makes no arrow move.
  if (const KeyEvent* tab = take_press(ctx, [](Key k) { return k == Key::Tab; })) {
    tab_walk(ctx, tab->modifiers.shift);
    return;
  }
  // Checked before take_press, so an arrow press that may not move the focus is left unconsumed.
  if (!ctx.focus.focused || ctx.focus.text_edit_active || ctx.focus.move_cancelled) return;
  if (const KeyEvent* arrow = take_press(ctx, is_arrow)) directional_move(ctx, arrow->key);
}

}  // namespace zintu
