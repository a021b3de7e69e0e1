// The kit's own keyboard focus: at most one widget id has it. Focusable widgets register in drawing order in
// every pass (the chain); at the end of a pass an unconsumed Tab or Shift+Tab walks the chain, and an unconsumed
// arrow press moves the focus to the nearest focusable rectangle in its direction while a widget has focus and
// no text edit is active (the pending directional move). Dear ImGui's own keyboard navigation stays off.
//
// A modal dialog on top traps the keyboard: while a trap is set in a pass, the Tab walk and the directional
// move at its end run over the trap's part of the chain only (the widgets registered inside the dialog), so
// Tab never reaches a widget behind the dialog and wraps inside it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace zintu {

class KitContext;

struct FocusEntry {
  WidgetId id = 0;
  Rect rect;
};

struct FocusState {
  std::optional<WidgetId> focused;
  std::optional<WidgetId> previous_frame;  // the focus at the end of the previous frame
  // The widget that saw itself focused when it was drawn, in this frame and in the previous one: a widget
  // gains the focus in the first frame it is drawn with it, also when the focus moved at a pass's end.
  std::optional<WidgetId> observed;
  std::optional<WidgetId> observed_previous_frame;
  std::vector<FocusEntry> chain;           // this pass's focusable widgets in drawing order
  // The part [first, end) of this pass's chain the Tab walk and the directional move are limited to.
  struct Trap {
    std::size_t first = 0;
    std::size_t end = 0;
  };
  std::optional<Trap> trap;
  bool move_cancelled = false;             // a focus request in this pass cancelled the directional move
  bool text_edit_active = false;           // a text edit holds the keyboard in this pass
};

// Gives the id the keyboard focus and cancels a pending directional focus move.
void focus_request(KitContext& ctx, WidgetId id);
// The id of a segmented control's segment: (control / "segments") / ("seg", index). Pure.
WidgetId segment_item_id(WidgetId control, std::size_t index) noexcept;
// focus_request for segment_item_id(control, index).
void segment_focus(KitContext& ctx, WidgetId control, std::size_t index);
// Gives the focus to ids[index] and leaves a pending directional move in place. An index outside the list
// asserts in debug builds and does nothing otherwise.
void tab_focus_at(KitContext& ctx, std::span<const WidgetId> ids, std::size_t index);
// No widget has the focus afterwards.
void focus_drop(KitContext& ctx);
// Cancels a pending directional focus move of this pass.
void focus_cancel_pending_move(KitContext& ctx);

bool focus_is(const KitContext& ctx, WidgetId id);
std::optional<WidgetId> focused_id(const KitContext& ctx);
// True when the id has the focus, or when no widget has it and the id had it at the end of the previous frame.
bool focus_is_or_was(const KitContext& ctx, WidgetId id);
// The id of the command palette's query edit: palette / "query-input". Pure.
WidgetId palette_query_id(WidgetId palette_id) noexcept;
// Drops the focus when it is on palette_query_id(palette_id).
void palette_query_release_focus(KitContext& ctx, WidgetId palette_id);

// The pass runner's and the allocation's side: a focusable widget joins this pass's chain; the end of a pass
// applies the Tab walk and the directional move.
void focus_register(KitContext& ctx, WidgetId id, const Rect& rect);
// Limits this pass's Tab walk and directional move to the chain entries [first, end) (the last call wins; the
// pass runner clears it with the chain). An empty part leaves the walk with nothing to reach.
void focus_trap(KitContext& ctx, std::size_t first, std::size_t end);
void focus_end_pass(KitContext& ctx);
void focus_end_frame(KitContext& ctx);
// A widget drawn now: whether it has the focus, and whether it gained it (was not the focused widget drawn in
// the previous frame).
struct FocusSeen {
  bool has_focus = false;
  bool gained = false;
};
FocusSeen focus_observe(KitContext& ctx, WidgetId id);

}  // namespace zintu
