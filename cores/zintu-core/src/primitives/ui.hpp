// Ui, the UI region: where a widget allocates its rectangle and what it paints and senses with. A region has an
// id, a max rectangle, a cursor (where the next allocation goes), a clip rectangle, a layout direction, an
// enabled flag, a style handle, a stack of named tags its child regions find by walking up (the scoped theme,
// the enclosing menu), and the painter slot. Child regions and disabled scopes run a content callback once.
//
// Allocation with a sense is built on Dear ImGui's ItemSize, ItemAdd and ButtonBehavior inside the current ImGui
// window, and adds what the kit keeps itself: the focus chain, keyboard activation, the frame's allocation list
// and the accessibility node.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"
#include "primitives/theme.hpp"

struct ImDrawList;

namespace zintu {

class KitContext;

enum class LayoutDir : std::uint8_t { TopDown, LeftToRight, RightToLeft };
enum class Align : std::uint8_t { Min, Center, Max };

// The main direction, and where items sit across it: aligned to the start, centred, at the end, or justified
// (stretched over the whole cross extent).
struct Layout {
  LayoutDir dir = LayoutDir::TopDown;
  Align cross_align = Align::Min;
  bool cross_justify = false;

  static constexpr Layout top_down() { return {}; }
  static constexpr Layout left_to_right() { return {LayoutDir::LeftToRight, Align::Min, false}; }
  static constexpr Layout right_to_left() { return {LayoutDir::RightToLeft, Align::Min, false}; }
  static constexpr Layout centered(LayoutDir dir) { return {dir, Align::Center, false}; }
  static constexpr Layout justified(LayoutDir dir) { return {dir, Align::Min, true}; }
};

// A named value on a region. The name is a literal that outlives every frame.
struct UiTag {
  std::string_view name;
  std::variant<WidgetId, InstalledTheme> value;
};

// The tag of the enclosing menu or popup (its id), which menu row registration reads.
inline constexpr std::string_view kMenuTag = "zintu-menu";

struct ShapeLog;

// Where a region paints (painter.hpp): the draw list of its ImGui window, the region's clip rectangle, an
// opacity, the disabled fading of the region (1 when enabled) and the context's shape log, if on.
struct Painter {
  ImDrawList* draw_list = nullptr;
  Rect clip_rect;
  float opacity = 1.0f;
  float fade = 1.0f;
  ShapeLog* log = nullptr;
  KitContext* ctx = nullptr;  // whose fonts texts are laid out with
};

struct Ui {
  KitContext* ctx = nullptr;
  WidgetId id = 0;
  Rect max_rect;
  Vec2 cursor;
  Rect used;              // union of what was allocated; meaningful once has_used is set
  bool has_used = false;
  Rect clip_rect;
  Layout layout;
  bool enabled = true;
  std::shared_ptr<const KitStyle> style;
  std::vector<UiTag> tags;  // this region's own tags; the parents' are found through `parent`
  const Ui* parent = nullptr;
  Painter painter;
  std::uint64_t auto_ids = 0;
};

// How a child region is built. Unset fields take the parent's values; max_rect defaults to the parent's
// remaining room at its cursor.
struct ChildSpec {
  std::optional<WidgetId> id;
  std::optional<Rect> max_rect;
  std::optional<Layout> layout;
  std::optional<Rect> clip_rect;  // intersected with the parent's
  bool disabled = false;
  std::vector<UiTag> tags;
};

// The region's next automatic widget id (parent id and a counter); stable while the drawing order is.
WidgetId ui_next_auto_id(Ui& ui);
// The automatic id of the `n`th widget (from 0) that takes one in the region of id `region`, as
// ui_next_auto_id gives it: for finding such a widget from outside the pass (a test, a caller's own lookup).
WidgetId auto_id_at(WidgetId region, std::uint64_t n) noexcept;

// The room left from the cursor to the max rectangle's far edges, in the layout's main direction.
Vec2 available_size(const Ui& ui);

// Whether any part of the rectangle lies inside the region's clip rectangle.
bool is_rect_visible(const Ui& ui, const Rect& rect);

// The nearest tag of that name on the region or its parents, or nullptr.
const UiTag* find_tag(const Ui& ui, std::string_view name);

// The region's style for changing: copied first, so the context's style and the parents' stay as they were.
KitStyle& ui_style_mut(Ui& ui);

// Allocates `size` at the cursor following the layout and senses it. A NaN, infinite or negative size counts as
// 0. The automatic id form takes ui_next_auto_id.
Response allocate(Ui& ui, Vec2 size, Sense sense);
Response allocate_with_id(Ui& ui, WidgetId id, Vec2 size, Sense sense);
// Senses a given rectangle (which also grows the region's used rectangle) without moving the cursor. A
// rectangle Dear ImGui clips away senses nothing; the response's `visible` also needs the region's clip
// rectangle. Either way the widget keeps its place in the focus chain and the accessibility tree.
Response allocate_rect(Ui& ui, WidgetId id, Rect rect, Sense sense);

// Runs `content` in a child region, then allocates what it used in the parent (no sense); returns that
// rectangle.
Rect ui_child(Ui& parent, ChildSpec spec, FnRef<void(Ui&)> content);

// The same child region, without allocating anything in the parent: what the content used, or nothing when it
// allocated nothing. Containers that wrap their content (frames) allocate their own rectangle afterwards.
std::optional<Rect> ui_child_content(Ui& parent, ChildSpec spec, FnRef<void(Ui&)> content);

// The part of the region's max rectangle that the cursor has not passed, in the layout's direction.
Rect ui_remaining_rect(const Ui& ui);

// A child region that is disabled when `disabled` (or when the parent is): its widgets are dimmed and sense no
// input, ImGui's own widgets included.
Rect disabled_scope(Ui& parent, bool disabled, FnRef<void(Ui&)> content);

// A region over the content area of the ImGui window that is current (a popup or layer opened by a container),
// with the context's style and `parent`'s tags above it.
Ui ui_for_current_window(KitContext& ctx, WidgetId id, const Ui* parent);

}  // namespace zintu
