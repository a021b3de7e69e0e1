/*
 * Draws the ranked matches as rows in a scroll area, with the footer as a separate call, and turns
 * pointer input on a row into changes of the caller's PaletteRowsState. palette_list_show walks
 * the ranked list, puts in group headers and calls palette_row, which moves `active` on hover and
 * records a click in `chosen`. Two kinds of index meet here: `active` is a position in the ranked
 * list, while `chosen` and the row ids use the index in the command list. The caller reads the
 * state back after the call.
 */
#include "components/command_palette/rows.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "components/command_palette/palette_pieces.hpp"
#include "components/frame.hpp"
#include "components/item_scopes.hpp"
#include "components/key_caps.hpp"
#include "components/label.hpp"
#include "components/scroll_area.hpp"
#include "components/tabs/segments.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/icons.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

namespace {

constexpr float kRowHeight = 34.0f;
constexpr float kDetailRowHeight = 44.0f;
constexpr float kHeaderHeight = 22.0f;
constexpr float kRowGap = 2.0f;
constexpr float kEmptyStrip = 74.0f;
constexpr float kDisabledOpacity = 0.45f;

// Maps single bytes, so in the "C" locale the non-ASCII letters of a UTF-8 name stay as they are.
// The cast to unsigned char is required: toupper is undefined for a negative char.
std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A laid-out text at its top-left corner (pieces without a colour of their own in `color`).
void paint_text(const Painter& painter, std::shared_ptr<const TextLayout> layout, Vec2 pos, Color color) {
  paint_segment_label(painter, std::move(layout), color, pos);
}

void group_header(Ui& ui, const Theme& t, std::string_view group, bool first) {
  // A header that follows rows gets 4 of extra room above it; the first one sits at the top of the
  // list.
  if (!first) ui.cursor.y += 4.0f;
  const Response r = allocate(ui, {available_size(ui).x, kHeaderHeight}, Sense::hover());
  if (!r.visible) return;
  auto text = layout_text_galley(*ui.ctx, upper_ascii(group), {std::string(kProportional), 10.0f}, t.text_muted);
  // Read before the move: inside the call below, the order in which the arguments are evaluated
  // would decide whether `text` is still set.
  const float h = text->height;
  paint_text(ui.painter, std::move(text), {r.rect.min.x + 10.0f, r.rect.center().y - h * 0.5f}, t.text_muted);
}

// One row; returns its rectangle.
Rect palette_row(Ui& ui, const PaletteOptions& o, const Theme& t, const PaletteCommand& command,
                 const PaletteMatch& match, std::size_t position, PaletteRowsState& state) {
  KitContext& ctx = *ui.ctx;
  const float height = command.detail ? kDetailRowHeight : kRowHeight;
  // Built from the command's index, not from its position, so a row keeps its identity while
  // typing reorders the list.
  const WidgetId row_id = derive_child_id(id_of_parent_and_text(o.id, "cmd-row"), match.command);
  const RowScope scope = palette_row_scope(ui, row_id, {available_size(ui).x, height}, !command.enabled);
  const Response& r = scope.response;
  if (command.enabled) {
    // Hover takes the highlight just in a frame where the pointer moved. Otherwise a pointer
    // resting on the list would pull the highlight back after an arrow key or a scroll.
    if (r.hovered && pointer_moved(ctx))
      state.active = position;
    if (r.clicked) state.chosen = match.command;
  }
  // Tested after the hover above, so a row that has just taken the highlight is already painted
  // and published with it in this pass.
  const bool active = command.enabled && state.active == position;
  publish_widget_info(ctx, r, [&] {
    WidgetInfo info;
    info.kind = WidgetKind::Button;
    info.enabled = command.enabled;
    info.label = command.title;
    info.selected = active;
    return info;
  });
  const Rect rect = scope.rect;
  // A row scrolled out of sight has been allocated and published by now, and skips the painting
  // alone. Its rectangle is still returned, because the list scrolls to an active row that is out
  // of view.
  if (!is_rect_visible(ui, rect)) return rect;

  // A copy, so the lowered opacity of a disabled row does not carry over to the next one.
  Painter painter = ui.painter;
  if (!command.enabled) painter.opacity *= kDisabledOpacity;
  if (active) {
    painter_add_shape(painter, RectShape{rect, CornerRadius::same(7), t.accent_soft, {}});
    painter_add_shape(painter, RectShape{Rect{{rect.min.x + 2.0f, rect.min.y + 7.0f}, {rect.min.x + 4.5f, rect.max.y - 7.0f}},
                                         CornerRadius::same(2), t.accent, {}});
  }
  const float cy = rect.center().y;
  float x = rect.min.x + 12.0f;
  if (command.icon != kNoIcon) {
    paint_icon(command.icon, painter, Rect{{x, cy - 8.0f}, {x + 16.0f, cy + 8.0f}}, active ? t.accent_strong : t.text_muted);
    x += 26.0f;
  }
  // Room kept at the right for the key cap and its gaps. A row 628 wide with an icon and a cap 40
  // wide reserves 60 and starts its title at 38, which leaves 530 for the text; a very narrow row
  // still gets 30.
  const float reserve = command.shortcut ? key_cap_measure(ctx, *command.shortcut).width + 20.0f : 10.0f;
  const float title_width = std::max(rect.max.x - reserve - x, 30.0f);
  auto title = palette_row_title_layout(ctx, command.title, match.positions, t.text, title_width, t.accent_strong);
  if (command.detail) {
    paint_text(painter, title, {x, rect.min.y + 5.5f}, t.text);
    TextRun run{*command.detail, t.text_muted};
    TextWrap wrap;
    // Cut at the title's width, so the second line stays clear of the key cap too.
    wrap.elide_width = title_width;
    auto detail = layout_text_runs(ctx, std::span<const TextRun>(&run, 1), {std::string(kProportional), 11.0f}, wrap);
    paint_text(painter, std::move(detail), {x, rect.min.y + 24.0f}, t.text_muted);
  } else if (title) {
    paint_text(painter, title, {x, cy - title->height * 0.5f}, t.text);
  }
  if (command.shortcut) paint_key_cap(painter, t, *command.shortcut, rect.max.x - 10.0f, cy);
  return rect;
}

}  // namespace

void palette_list_show(Ui& ui, const PaletteOptions& o, const Theme& t, std::span<const PaletteCommand> commands,
                       std::span<const PaletteMatch> ranked, bool query_empty, float width, float list_height,
                       PaletteRowsState& state) {
  FrameSettings margins;
  margins.inner_margin = FrameMargin::same(6);
  // Takes off the margin of 6 on both sides: a palette 640 wide leaves 628 for the rows.
  const float content = std::max(width - 12.0f, 0.0f);
  frame_show(ui, margins, [&](Ui& list) {
    list.max_rect.max.x = list.max_rect.min.x + content;
    if (ranked.empty()) {
      const Response strip = allocate(list, {content, kEmptyStrip}, Sense::hover());
      if (strip.visible) paint_centred_text(list.painter, strip.rect.center(), o.empty_text, 13.0f, t.text_muted);
      return;
    }
    ScrollAreaSettings scroll;
    scroll.id = id_of_parent_and_text(o.id, "cmd-scroll");
    scroll.max_size = {content, list_height};
    scroll.shrink_to_content = true;
    scroll.min_scrolled_size = {64.0f, 64.0f};
    scroll_area_show(list, scroll, [&](Ui& rows) {
      rows.max_rect.max.x = rows.max_rect.min.x + content;
      ui_style_mut(rows).spacing.item_spacing.y = kRowGap;
      // Points into `commands`, which outlives the loop, so no name is copied. The comparison is
      // with the last header shown: groups A, A, B, A give the headers A, B, A. A command without
      // a group gets no header and leaves this pointer unchanged.
      const std::string* last_group = nullptr;
      bool first_header = true;
      for (std::size_t p = 0; p < ranked.size(); ++p) {
        const PaletteMatch& match = ranked[p];
        // `p` still counts a skipped match, so it stays an index into `ranked`, as `active` is.
        if (match.command >= commands.size()) continue;
        const PaletteCommand& command = commands[match.command];
        if (query_empty && command.group && (last_group == nullptr || *last_group != *command.group)) {
          group_header(rows, t, *command.group, first_header);
          first_header = false;
          last_group = &*command.group;
        }
        const Rect rect = palette_row(rows, o, t, command, match, p, state);
        // Done on request alone, since scrolling to the active row in every frame would undo the
        // user's own scrolling.
        if (state.scroll_to_active && p == state.active) scroll_into_view(rows, rect);
      }
    });
  });
}

void palette_footer_show(Ui& ui, const PaletteOptions& o, const Theme& t, float width, std::size_t count) {
  const Response line = allocate(ui, {width, 1.0f}, Sense::hover());
  if (line.visible) {
    const float y = line.rect.center().y;
    painter_add_shape(ui.painter, LineSegmentShape{{line.rect.min.x, y}, {line.rect.max.x, y}, {1.0f, t.border}});
  }
  FrameSettings frame;
  frame.fill = t.surface;
  frame.inner_margin = {14, 14, 6, 6};
  frame.corner_radius = {0, 0, 12, 12};
  // The two side margins of 14 come off: 640 leaves 612 for the hints and the count.
  const float content = std::max(width - 28.0f, 0.0f);
  frame_show(ui, frame, [&](Ui& inner) {
    ChildSpec row;
    row.layout = Layout::centered(LayoutDir::LeftToRight);
    // As tall as the key caps' allocation: the items are centred across it.
    row.max_rect = Rect{inner.cursor, {inner.cursor.x + content, inner.cursor.y + 20.0f}};
    ui_child(inner, std::move(row), [&](Ui& r) {
      ui_style_mut(r).spacing.item_spacing.x = 6.0f;
      LabelOptions small;
      small.font = FontSelection{std::string(kProportional), 11.0f};
      small.color = t.text_muted;
      static constexpr std::string_view kArrows = "↑↓";
      shortcut_hint_show(KeyHint{kArrows, {}}, r);
      label(r, o.navigate_label, small);
      r.cursor.x += 8.0f;
      shortcut_hint_show(KeyHint{o.enter_key_label, {}}, r);
      label(r, o.run_label, small);
      // Laid out from the right in what the hints leave of the row, so the count ends at the right
      // edge however long the labels are.
      ChildSpec right;
      right.layout = Layout::centered(LayoutDir::RightToLeft);
      ui_child(r, std::move(right), [&](Ui& end) { palette_footer_count(end, palette_count_text(count, o.count_label), t.text_muted); });
    });
  });
}

}  // namespace zintu
