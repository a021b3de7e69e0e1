/*
 * Keeps a table's column widths, runs its header (sorting and resizing), paints rows and cells,
 * and lays out the message of an empty body. Widths come from data_table_widths, are changed in
 * place by a drag in data_table_header, and become the cells' horizontal extents in
 * data_table_spans. A drag stores them in the context's memory and a double click on a handle
 * removes that record; without a usable record the defaults are computed from the columns. A cell
 * call takes the next span of its TableRow, so cells must be issued in column order.
 */
#include "components/data_table.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <string>

#include "components/badge.hpp"
#include "components/frame.hpp"
#include "components/label.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/icons.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

namespace {

constexpr float kBaseFloor = 24.0f;
// The range a dragged column is held to; the lower end is also the least floor of a flexible
// column that gives space back.
constexpr float kDragMin = 44.0f;
constexpr float kDragMax = 960.0f;

// A length a column definition gives: an unusable one (NaN, infinite) counts as the floor.
float column_length(float v) { return std::isfinite(v) ? std::max(v, kBaseFloor) : kBaseFloor; }
// A negative, infinite or NaN weight counts as 0, so that column gets no share of the spare width
// and cannot spoil the sum.
float column_weight(float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

const ColumnFlex* flex_of(const TableColumn& c) { return std::get_if<ColumnFlex>(&c.sizing); }

// The floor a flexible column gives back space down to, and a width that fell below it or is NaN raised to it.
float flex_floor(const ColumnFlex& f) { return std::isfinite(f.min_width) ? std::max(f.min_width, kDragMin) : kDragMin; }
float at_least(float v, float floor) { return std::isfinite(v) && v >= floor ? v : floor; }

// The last flexible column, scanning from the right, other than `skip`.
std::optional<std::size_t> last_flex(std::span<const TableColumn> columns, std::optional<std::size_t> skip = {}) {
  // The test comes before the decrement, so the unsigned index ends at 0 instead of wrapping, and
  // an empty span runs no pass.
  for (std::size_t j = columns.size(); j-- > 0;) {
    if (skip && *skip == j) continue;
    if (flex_of(columns[j])) return j;
  }
  return std::nullopt;
}

// One line cut with "…" at `width`, laid out in the placeholder colour so one layout serves every colour.
std::shared_ptr<const TextLayout> elided_line(KitContext& ctx, std::string_view text, const FontSelection& font,
                                              float width) {
  const TextRun run{text, kPlaceholderColor};
  TextWrap wrap;
  wrap.elide_width = std::max(width, 0.0f);
  return layout_text_runs(ctx, std::span(&run, 1), font, wrap);
}

void paint_text(const Painter& painter, Vec2 pos, std::shared_ptr<const TextLayout> layout, Color color) {
  TextShape shape;
  shape.pos = pos;
  shape.layout = std::move(layout);
  // Stands in for the placeholder colour that elided_line lays its text out with.
  shape.fallback_color = color;
  painter_add_shape(painter, std::move(shape));
}

void paint_line(const Painter& painter, Vec2 from, Vec2 to, float width, Color color) {
  LineSegmentShape line;
  line.from = from;
  line.to = to;
  line.stroke = {width, color};
  painter_add_shape(painter, line);
}

// Takes the row's next span, or nothing past the last one.
std::optional<CellSpan> take_span(TableRow& row) {
  // Past the last span the counter stays put, so surplus cells are ignored.
  if (row.next_column >= row.spans.size()) return std::nullopt;
  return row.spans[row.next_column++];
}

}  // namespace

// [SECTION] Widths

std::vector<float> data_table_default_widths(std::span<const TableColumn> columns, float available_width) {
  // Columns start at their floors and the flexible ones share what is left by weight. A fixed
  // column of 100 and two flexible ones with floor 60 and weights 1 and 3, at 420: the floors sum
  // to 220, the spare is 200, and the widths become 100, 110 and 210.
  const float a = sanitize_length(available_width);
  std::vector<float> out(columns.size());
  double total = 0.0;
  double weights = 0.0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (const auto* f = flex_of(columns[i])) {
      out[i] = column_length(f->min_width);
      weights += column_weight(f->weight);
    } else {
      out[i] = column_length(std::get<ColumnFixed>(columns[i].sizing).width);
    }
    total += out[i];
  }
  if (a > total && weights > 0.0) {
    const double spare = a - total;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (const auto* f = flex_of(columns[i])) out[i] += static_cast<float>(column_weight(f->weight) / weights * spare);
    }
  } else {
    // Too little room shrinks the columns by one factor, below their floors if need be: 100, 60
    // and 60 at 110 become 50, 30 and 30. When there is room but no weight, the cap at 1 keeps the
    // lengths and the rest stays unused. The floor of 1 under the total avoids a division by zero.
    const double factor = std::min(a / std::max(total, 1.0), 1.0);
    for (float& w : out) w = static_cast<float>(w * factor);
  }
  return out;
}

std::vector<float> data_table_widths(KitMemory& memory, WidgetId table, std::span<const TableColumn> columns,
                                     float available_width) {
  if (columns.empty()) return {};
  const float a = sanitize_length(available_width);
  std::optional<std::vector<float>> stored;
  memory.modify<ColumnWidths>(column_widths_id(table), [&](ColumnWidths& record) {
    // A record with another number of columns, as after a column was added, does not fit: it is
    // left alone and the defaults are returned.
    if (record.widths.size() != columns.size()) return;
    // Differences up to half a unit are ignored. Beyond that the last flexible column absorbs the
    // whole change and the others keep their widths: stored for 800 and now at 700, a width of 250
    // becomes 150, while 120 stops at its floor, 44 or more. Without a flexible column just the
    // reference width moves.
    if (std::fabs(a - record.available_width) > 0.5f) {
      if (const auto j = last_flex(columns)) {
        record.widths[*j] = at_least(record.widths[*j] + (a - record.available_width), flex_floor(*flex_of(columns[*j])));
      }
      record.available_width = a;
    }
    stored = record.widths;
  });
  if (stored) return std::move(*stored);
  return data_table_default_widths(columns, a);
}

// [SECTION] Header

Response data_table_header(Ui& ui, WidgetId table, const Theme& theme, std::span<const TableColumn> columns,
                           std::span<float> widths, float header_width, float available_width, float header_height,
                           std::optional<SortKey> current_sort, std::optional<SortKey>& sort_request) {
  KitContext& ctx = *ui.ctx;
  const Response header = allocate(ui, {sanitize_length(header_width), sanitize_length(header_height)}, Sense::hover());
  const Rect hr = header.rect;
  if (header.visible) {
    RectShape plate;
    plate.rect = hr;
    plate.corner_radius = {10, 10, 0, 0};
    plate.fill = theme.surface;
    painter_add_shape(ui.painter, plate);
    paint_line(ui.painter, {hr.min.x, hr.max.y - 0.5f}, {hr.max.x, hr.max.y - 0.5f}, 1.0f, theme.border);
  }
  assert(widths.size() == columns.size() && "one width per column");
  // The assertion is gone in builds with NDEBUG, so a mismatch is tested here as well; the header
  // then shows its plate without columns.
  if (columns.empty() || widths.size() != columns.size()) return header;

  const std::size_t n = columns.size();
  const float top = hr.min.y;
  const float bottom = hr.max.y;
  const float centre_y = (top + bottom) * 0.5f;
  // Both flags are collected over the loop and acted on after it, so the memory is touched once,
  // with the final widths.
  bool reset = false;
  bool changed = false;
  float x = hr.min.x;
  const FontSelection title_font{std::string(kProportional), 11.5f};
  for (std::size_t i = 0; i < n; ++i) {
    const TableColumn& column = columns[i];
    // Taken before a drag changes `widths[i]`, so in this pass the column and its handle are still
    // placed at the old boundary.
    const float x_end = x + widths[i];
    const bool last = i + 1 == n;

    // The resize handle on the column's right boundary.
    bool handle_hovered = false;
    bool handle_dragged = false;
    if (!last) {
      // Reaches 4 to either side of the boundary. The last column has no handle.
      const Rect handle{{x_end - 4.0f, top}, {x_end + 4.0f, bottom}};
      const Response h = allocate_rect(ui, derive_child_id(table, id_of_text_and_index("col-resize", i)), handle,
                                       {true, true, true});
      handle_hovered = h.hovered;
      handle_dragged = h.pressed;
      if (ui.enabled) {
        if (handle_hovered || handle_dragged) set_cursor(ctx, CursorShape::ResizeHorizontal);
        // A double click takes precedence over a drag reported by the same handle in this frame.
        if (h.double_clicked) {
          reset = true;
        } else if (handle_dragged && std::fabs(h.drag_delta.x) > 0.01f) {
          const float before = widths[i];
          const float now = std::clamp(before + h.drag_delta.x, kDragMin, kDragMax);
          // What the clamp let through, not what the pointer moved, is taken from the flexible
          // column. From 100 a drag of -80 stops at 44, so the other column grows by 56, not 80.
          const float applied = now - before;
          widths[i] = now;
          // The dragged column is skipped, or it would cancel its own change. Once the flexible
          // column is at its floor, or when there is none, the sum of the widths changes instead.
          if (const auto j = last_flex(columns, i)) {
            widths[*j] = at_least(widths[*j] - applied, flex_floor(*flex_of(columns[*j])));
          }
          changed = true;
        }
      }
    }

    // The title cell.
    const bool sortable = column.sortable && ui.enabled;
    // Pulled in by 4 on a side that borders a handle, so the title and the handles do not overlap
    // and a press belongs to one of them.
    const Rect cell{{i == 0 ? x : x + 4.0f, top}, {last ? x_end : x_end - 4.0f, bottom}};
    const Response t = allocate_rect(ui, derive_child_id(table, id_of_text_and_index("hdr", i)), cell,
                                     sortable ? Sense::click_and_focus() : Sense::hover());
    publish_widget_info(ctx, t, [&] {
      WidgetInfo info;
      // Follows the column and not the region's state: a sortable title in a disabled region is
      // still published as a button.
      info.kind = column.sortable ? WidgetKind::Button : WidgetKind::Label;
      info.enabled = t.enabled;
      info.label = std::string(column.title);
      return info;
    });
    if (sortable && t.clicked && !handle_dragged) {
      // A click on the sorted column flips its direction; a click on another column starts
      // ascending. Without a click `sort_request` keeps what the caller put in it.
      const bool descending = current_sort && current_sort->column == i ? !current_sort->descending : false;
      sort_request = SortKey{i, descending};
    }

    if (is_rect_visible(ui, {{x, top}, {x_end, bottom}})) {
      const bool title_hovered = t.hovered && !handle_hovered;
      if (sortable && title_hovered) {
        RectShape plate;
        plate.rect = {{x + 2.0f, top + 2.0f}, {x_end - 2.0f, bottom - 2.0f}};
        plate.corner_radius = CornerRadius::same(5);
        plate.fill = color_fade_linear(theme.accent_soft, 0.55f);
        painter_add_shape(ui.painter, plate);
        set_cursor(ctx, CursorShape::PointingHand);
      }
      const bool sorted = current_sort && current_sort->column == i;
      const bool indicator = column.sortable && (sorted || title_hovered);
      // Room for the indicator is taken from the title before it is cut: a column 120 wide leaves
      // 104 for the text, or 90 with the indicator. Hovering a sortable title can therefore
      // shorten it.
      const float s = indicator ? 14.0f : 0.0f;
      auto title = elided_line(ctx, column.title, title_font, std::max(widths[i] - 16.0f - s, 8.0f));
      const float tw = title->width;
      float tx = x + 8.0f;
      // Title and indicator are centred as one block: in a column from 0 to 120, a title 40 wide
      // with the indicator starts at (120 - 54) / 2 = 33. Aligned right it starts at 58.
      if (column.align == CellAlign::Center) tx = ((x + x_end) - (tw + s)) * 0.5f;
      if (column.align == CellAlign::Right) tx = std::max(x + 8.0f, x_end - 8.0f - s - tw);
      const float ty = centre_y - title->height * 0.5f;
      paint_text(ui.painter, {tx, ty}, std::move(title), sorted ? theme.text : theme.text_muted);
      if (indicator) {
        // Centred 8 past the title's end, but held 7 inside the column's right edge, so that its
        // half width of 6 does not cross the boundary.
        const float cx = std::min(x_end - 7.0f, tx + tw + 8.0f);
        const Rect icon{{cx - 6.0f, centre_y - 6.0f}, {cx + 6.0f, centre_y + 6.0f}};
        if (sorted) {
          paint_icon(current_sort->descending ? Icon::ChevronDown : Icon::ChevronUp, ui.painter, icon, theme.accent_strong);
        } else {
          paint_icon(Icon::Sort, ui.painter, icon, theme.text_muted);
        }
      }
      if (!last) {
        if (handle_hovered || handle_dragged) {
          paint_line(ui.painter, {x_end, top + 4.0f}, {x_end, bottom - 4.0f}, 2.0f, theme.accent);
        } else {
          paint_line(ui.painter, {x_end, top + 7.0f}, {x_end, bottom - 7.0f}, 1.0f,
                     color_fade_linear(theme.border, 0.65f));
        }
      }
    }
    x = x_end;
  }

  const WidgetId record = column_widths_id(table);
  // A reset overrides a drag made in the same pass. The defaults go into the caller's `widths`,
  // which are thus current right after this call, and removing the record lets data_table_widths
  // compute from the columns again.
  if (reset) {
    const std::vector<float> defaults = data_table_default_widths(columns, available_width);
    std::copy(defaults.begin(), defaults.end(), widths.begin());
    ctx.memory.remove<ColumnWidths>(record);
  } else if (changed) {
    ctx.memory.update<ColumnWidths>(record, [&](ColumnWidths& r) {
      r.widths.assign(widths.begin(), widths.end());
      // Stored with the widths as the reference that data_table_widths compares a later available
      // width with.
      r.available_width = sanitize_length(available_width);
    });
  }
  return header;
}

// [SECTION] Rows

void data_table_spans(float left, std::span<const float> widths, std::span<const TableColumn> columns,
                      std::vector<CellSpan>& out) {
  assert(widths.size() == columns.size() && "one width per column");
  // Where the assertion is compiled out, a mismatch falls back to the shorter length instead of
  // reading past an end.
  const std::size_t n = std::min(widths.size(), columns.size());
  // Resizing keeps the vector's capacity, so a caller that passes the same one again usually
  // avoids an allocation.
  out.resize(n);
  float x = left;
  for (std::size_t i = 0; i < n; ++i) {
    // Neighbours share their boundary: from 10, widths of 100 and 50 give 10 to 110 and 110 to
    // 160.
    out[i] = {x, x + widths[i], columns[i].align};
    x += widths[i];
  }
}

void data_table_row_background(Ui& ui, const Rect& rect, std::size_t row_index, std::size_t row_count, bool selected,
                               bool hovered, bool focused, bool striped, const Theme& theme) {
  if (!is_rect_visible(ui, rect)) return;
  // The row's state in widget_state's terms, from what the caller's row reports (a row may sense the hover
  // alone, which widget_state counts as not interactive): disabled, hovered or at rest.
  const WidgetState state =
      !ui.enabled ? WidgetState::Noninteractive : (hovered ? WidgetState::Hovered : WidgetState::Inactive);
  RectShape fill;
  fill.rect = rect;
  // Selection replaces both the stripe and the hover tint, and adds a bar at the left edge.
  if (selected) {
    fill.fill = color_scale(theme.accent_soft, theme.dark ? 0.85f : 0.92f);
    painter_add_shape(ui.painter, fill);
    RectShape bar;
    bar.rect = {{rect.min.x, rect.min.y + 3.0f}, {rect.min.x + 2.5f, rect.max.y - 3.0f}};
    bar.corner_radius = CornerRadius::same(1);
    bar.fill = theme.accent;
    painter_add_shape(ui.painter, bar);
  } else {
    // Hovered: the accent tint; otherwise the stripe on odd rows; else nothing.
    const Color rest = striped && row_index % 2 == 1 ? color_mix(theme.background, theme.surface, 0.45f) : kTransparent;
    fill.fill = state_color({rest, color_fade_linear(theme.accent_soft, 0.45f), {}, {}}, state);
    if (fill.fill.a != 0) painter_add_shape(ui.painter, fill);
  }
  // The last row gets no line under it. Adding 1 to the index, rather than subtracting it from the
  // count, avoids unsigned wrap for a count of 0.
  if (row_index + 1 != row_count) {
    paint_line(ui.painter, {rect.min.x, rect.max.y - 0.5f}, {rect.max.x, rect.max.y - 0.5f}, 1.0f,
               color_fade_linear(theme.border, 0.44f));
  }
  if (focused) {
    RectShape ring;
    ring.rect = {{rect.min.x + 1.0f, rect.min.y + 1.0f}, {rect.max.x - 1.0f, rect.max.y - 1.0f}};
    ring.corner_radius = CornerRadius::same(3);
    ring.stroke = {1.25f, theme.accent};
    ring.stroke_kind = StrokeKind::Inside;
    painter_add_shape(ui.painter, ring);
  }
}

void data_table_cell(TableRow& row, std::string_view text, bool monospace, Color color) {
  // Taken before the early returns below: a cell that is too narrow or out of sight still uses up
  // its column, and the cells after it stay in place.
  const std::optional<CellSpan> span = take_span(row);
  if (!span || row.ui == nullptr) return;
  // A padding of 8 at both sides that cannot turn negative. A column from 100 to 110 gives left
  // 108 and right 108, hence an inner width of 0 and no text.
  const float left = std::min(span->left + 8.0f, span->right);
  const float right = std::max(span->right - 8.0f, left);
  const float inner = right - left;
  // Negated so that a NaN width returns as well.
  if (!(inner > 2.0f)) return;
  Ui& ui = *row.ui;
  if (!is_rect_visible(ui, row.rect)) return;
  // Static, so the family strings are built once and not for every cell.
  static const FontSelection mono{std::string(kMonospace), 12.0f};
  static const FontSelection prop{std::string(kProportional), 12.5f};
  auto layout = elided_line(*ui.ctx, text, monospace ? mono : prop, inner);
  const float tw = layout->width;
  float x = left;
  if (span->align == CellAlign::Center) x = left + std::max((inner - tw) * 0.5f, 0.0f);
  if (span->align == CellAlign::Right) x = std::max(left, right - tw);
  const float y = row.rect.center().y - layout->height * 0.5f;
  // A copy, so the cell's clip does not affect what is painted after it.
  Painter painter = ui.painter;
  painter.clip_rect = rect_intersection(painter.clip_rect, {{left, row.rect.min.y}, {right, row.rect.max.y}});
  paint_text(painter, {x, y}, std::move(layout), color);
}

void data_table_cell_mono(TableRow& row, std::string_view text) { data_table_cell(row, text, true, row.text_color); }
void data_table_cell_text(TableRow& row, std::string_view text) { data_table_cell(row, text, false, row.text_color); }

void data_table_cell_badge(TableRow& row, std::string_view text, Tone tone) {
  // Read before take_span advances it, since the child's id is built from it.
  const std::size_t column = row.next_column;
  const std::optional<CellSpan> span = take_span(row);
  if (!span || row.ui == nullptr) return;
  const float left = std::min(span->left + 8.0f, span->right);
  const float right = std::max(span->right - 8.0f, span->left);
  if (!(right - left > 1.0f)) return;
  Ui& ui = *row.ui;
  const Rect cell{{left, row.rect.min.y}, {right, row.rect.max.y}};
  ChildSpec spec;
  // Derived from the row region's id and the column, so badges of one column in different rows
  // have distinct ids as long as their regions do.
  spec.id = derive_child_id(ui.id, id_of_text_and_index("cell", column + 1));
  spec.max_rect = cell;
  spec.clip_rect = cell;
  // Vertically centred in every alignment; a centred badge also starts half its spare width in (the kit's
  // layouts align across their direction only), measured as the badge lays its text out.
  spec.layout = Layout::centered(span->align == CellAlign::Right ? LayoutDir::RightToLeft : LayoutDir::LeftToRight);
  float indent = 0.0f;
  if (span->align == CellAlign::Center) {
    const auto measured = layout_text_galley(*ui.ctx, text, {std::string(kProportional), 11.0f}, kPlaceholderColor);
    // Half of the space that the text and 14 more leave over: 100 of room and a text 36 wide give
    // (100 - 50) / 2 = 25. A badge wider than the cell starts at the left.
    indent = std::max((right - left - (measured->width + 14.0f)) * 0.5f, 0.0f);
  }
  // The cell cut down to the region's own clip, so a badge in a partly scrolled row does not paint
  // outside the visible area.
  const Rect clip = rect_intersection(ui.clip_rect, cell);
  ui_child_content(ui, std::move(spec), [&](Ui& child) {
    child.cursor.x += indent;
    data_table_badge_cell_body(child, clip, text, tone);
  });
}

void data_table_badge_cell_body(Ui& ui, const Rect& clip, std::string_view text, Tone tone) {
  ui.clip_rect = clip;
  // The painter carries a clip of its own, so setting the region's alone would not limit the
  // painting.
  ui.painter.clip_rect = clip;
  badge_show(ui, {text, tone});
}

// [SECTION] Empty body and follow state

void data_table_empty_message(Ui& ui, Color text_color, Color muted, std::string_view title, std::string_view detail) {
  ui_style_mut(ui).spacing.item_spacing.y = 4.0f;
  const Response icon = allocate(ui, {22.0f, 22.0f}, Sense::hover());
  if (icon.visible) {
    Painter painter = ui.painter;
    paint_icon(Icon::Funnel, painter, icon.rect, muted);
  }
  // Read once, so title and detail wrap at the same width.
  const float width = available_size(ui).x;
  LabelOptions t;
  t.font = font_family_lookup(ui, 13.0f);
  t.color = text_color;
  t.wrap_width = width;
  label(ui, title, t);
  LabelOptions d;
  d.font = FontSelection{std::string(kProportional), 12.0f};
  d.color = muted;
  d.wrap_width = width;
  label(ui, detail, d);
}

Response data_table_body_frame(Ui& ui, std::string_view title, std::string_view detail, const Theme& theme, float width) {
  FrameSettings frame;
  frame.inner_margin = FrameMargin::symmetric(20, 26);
  // Takes off the two side margins of 20: 600 leaves 560, while 100 is raised to 80 so the message
  // keeps a workable width.
  const float content = std::max(sanitize_length(width) - 40.0f, 80.0f);
  return frame_show(ui, frame, [&](Ui& inner) {
    // The content width: the region is as wide as `content`, used or not.
    inner.max_rect.max.x = inner.max_rect.min.x + content;
    ui_grow_used(inner, {inner.cursor, {inner.cursor.x + content, inner.cursor.y}});
    ChildSpec body;
    body.layout = Layout::centered(LayoutDir::TopDown);
    ui_child(inner, std::move(body), [&](Ui& b) { data_table_empty_message(b, theme.text, theme.text_muted, title, detail); });
  });
}

// Replaces the whole record, so the current state and the remembered option agree afterwards,
// whatever was stored before.
void data_table_auto_follow(KitMemory& memory, WidgetId table, bool value) {
  AutoFollowState state;
  state.follow = value;
  state.follow_option = value;
  memory.write(auto_follow_id(table), state);
}

}  // namespace zintu
