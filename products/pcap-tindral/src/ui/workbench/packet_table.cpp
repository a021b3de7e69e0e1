// Sections: Columns · Rows · Table · Area.
#include "ui/workbench/packet_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "components/data_table.hpp"
#include "components/frame.hpp"
#include "components/scroll_area.hpp"
#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/painter.hpp"
#include "primitives/row_clipper.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/common/drawing.hpp"
#include "ui/workbench/auto_follow.hpp"
#include "ui/workbench/cards.hpp"
#include "ui/workbench/find_bar.hpp"
#include "ui/workbench/table_text.hpp"
#include "ui/workbench/text_paint.hpp"
#include "ui/workbench/workbench.hpp"
#include "ui/common/drawing.hpp"

namespace tindral {

// Draws the table area once per frame, reading App without changing it. Control runs from
// render_table_area, which picks a card or the table, through packet_table and packet_datatable to
// rows_body, which scrolls and clips the rows. What the user did comes back up in a TableResult,
// and packet_table turns it into UiActions once the drawing is done. The follow state outlives the
// frame in kit memory, keyed by the table id, so a changed id would lose it.
zintu::WidgetId packet_table_id() { return zintu::hash_id_str("pcap-packet-datatable"); }
zintu::WidgetId packet_row_id(std::size_t index) { return zintu::id_of_text_and_index("pcap-packet-row", index); }

// [SECTION] Columns

namespace {

// Also the number of cells packet_row emits. The cells are written in the order of packet_columns,
// so a new column needs its cell at the same position.
constexpr std::size_t kColumns = 8;
// Width withheld from the columns so that the bar does not cover the last one. It is the sum of
// the values in rows_scroll_bars: 8 for the bar, 3 inside and 2 outside make 13.
constexpr float kScrollBarRoom = 13.0f;

std::array<zintu::TableColumn, kColumns> packet_columns(const zintu::Catalog& catalog) {
  using zintu::CellAlign;
  using zintu::ColumnFixed;
  // Info is the one flexible column. The other seven take 64 + 86 + 74 + 196 + 196 + 76 + 74 = 766
  // px, and Info stretches over what is left.
  return {{
      {catalog.tr(app_key("table.col_num")), ColumnFixed{64}, true, CellAlign::Right},
      {catalog.tr(app_key("table.col_time")), ColumnFixed{86}, true, CellAlign::Right},
      {catalog.tr(app_key("table.col_proto")), ColumnFixed{74}, true, CellAlign::Left},
      {catalog.tr(app_key("table.col_src")), ColumnFixed{196}, true, CellAlign::Left},
      {catalog.tr(app_key("table.col_dst")), ColumnFixed{196}, true, CellAlign::Left},
      {catalog.tr(app_key("table.col_len")), ColumnFixed{76}, true, CellAlign::Right},
      {catalog.tr(app_key("table.col_info")), zintu::ColumnFlex{1.0f, 220.0f}, false, CellAlign::Left},
      {catalog.tr(app_key("table.col_state")), ColumnFixed{74}, false, CellAlign::Left},
  }};
}

zintu::ScrollStyle rows_scroll_bars() {
  zintu::ScrollStyle bars = zintu::solid_scroll_bars();
  bars.bar_width = 8.0f;
  bars.handle_min_length = 12.0f;
  bars.bar_inner_margin = 3.0f;
  bars.bar_outer_margin = 2.0f;
  return bars;
}

// The rows' bar colours: the track between background and surface, the handle towards the muted text, brighter
// under the pointer, the accent while dragged.
zintu::ScrollBarColours rows_bar_colours(const zintu::Theme& theme) {
  zintu::ScrollBarColours colours;
  colours.track = zintu::color_mix(theme.background, theme.surface, 0.35f);
  colours.handle = zintu::color_mix(theme.surface, theme.text_muted, theme.dark ? 0.45f : 0.5f);
  colours.hovered = zintu::color_mix(theme.surface, theme.text, 0.58f);
  colours.dragged = theme.accent;
  return colours;
}

}  // namespace

// [SECTION] Rows

namespace {

// What the rows body draws from, for one frame.
struct RowsPass {
  // app, theme, columns and spans are borrowed, so their owners must outlive the pass;
  // packet_datatable keeps them alive across the rows_body call.
  const App& app;
  const zintu::Theme& theme;
  std::span<const zintu::TableColumn> columns;
  std::span<const zintu::CellSpan> spans;
  TimeBase time;
  float width = 0.0f;
  // The one field the rows write: the index in page.rows of a row clicked this frame, empty
  // without a click.
  std::optional<std::size_t> clicked;
};

// The protocol in its tag colour, 11 pt strong, inside the cell less 8 px at each side.
void protocol_cell(zintu::TableRow& row, std::string_view protocol, const zintu::Theme& theme) {
  if (row.next_column >= row.spans.size()) return;
  // The cell is taken before the width test below, so a column too narrow to paint still uses up
  // its position and the next cell stays in its own column. At 74 px wide, the text gets 58 px.
  const zintu::CellSpan span = row.spans[row.next_column++];
  const zintu::Rect cell{{span.left + 8.0f, row.rect.min.y}, {span.right - 8.0f, row.rect.max.y}};
  if (cell.width() <= 1.0f) return;
  zintu::Ui& ui = *row.ui;
  TextPlacement place;
  place.elide_width = cell.width();
  place.clip = cell;
  float x = cell.min.x;
  // The x position and the anchor must change together: a right anchor at the left edge would push
  // the text out of the cell.
  if (span.align == zintu::CellAlign::Center) {
    x = cell.center().x;
    place.horizontal = TextAnchor::Center;
  } else if (span.align == zintu::CellAlign::Right) {
    x = cell.max.x;
    place.horizontal = TextAnchor::Right;
  }
  paint_text_at(ui, {x, cell.center().y}, protocol, workbench_font(ui, 11.0f, false, true),
                tag_color(protocol, theme.dark), place);
}

void packet_state_cell(zintu::TableRow& row, const PacketRowView& packet) {
  const StateBadge state = row_state_badge(packet.dropped, packet.payload_edited);
  zintu::data_table_cell_badge(row, state.text, state.tone);
}

void packet_row(zintu::Ui& body, RowsPass& pass, std::size_t i, std::size_t count) {
  const PacketRowView packet = pass.app.page.rows[i];
  // The height must equal the one given to RowClipper and used for content_height, otherwise rows
  // drift away from the scroll range. Row 100 starts 2700 px below the top.
  const zintu::Response r = zintu::allocate_with_id(body, packet_row_id(i), {pass.width, kPacketRowHeight},
                                                    zintu::Sense::click_and_focus());
  const bool selected = row_is_selected(packet.packet_number, pass.app.selected_packet);
  // Published before the visibility test, so a row laid out just beyond the view still has its
  // label. Index 0 reads "Row 1".
  zintu::publish_widget_info(*body.ctx, r, [&] {
    return zintu::labelled_info(zintu::WidgetKind::SelectableLabel, true, fmt::format("Row {}", i + 1), selected);
  });
  if (r.clicked) pass.clicked = i;
  if (!r.visible) return;
  zintu::data_table_row_background(body, r.rect, i, count, selected, r.hovered, r.has_focus, true, pass.theme);
  // The 0 is next_column: cells start at the first span and move right, which makes the order of
  // the calls below the column order.
  zintu::TableRow row{&body, pass.spans, 0, r.rect, pass.theme.text};
  const bool matched = packet_has_match(pass.app.search_hits, packet.packet_number);
  zintu::data_table_cell_mono(row, number_cell_text(packet.packet_number, matched));
  zintu::data_table_cell_mono(row, row_time_text(pass.time, packet.timestamp_sec, packet.timestamp_usec));
  protocol_cell(row, packet.protocol, pass.theme);
  const EndpointTexts ends = row_endpoint_texts(packet);
  zintu::data_table_cell_mono(row, ends.source);
  zintu::data_table_cell_mono(row, ends.destination);
  zintu::data_table_cell_mono(row, fmt::format("{}", packet.length));
  // A packet without info still emits an empty cell; skipping it would put the state badge into
  // the Info column.
  zintu::data_table_cell_text(row, packet.info ? std::string_view(*packet.info) : std::string_view());
  packet_state_cell(row, packet);
}

}  // namespace

// [SECTION] Table

namespace {

struct TableResult {
  std::optional<std::size_t> clicked_row;
  std::optional<std::size_t> clicked_header;
  std::size_t first_visible = 0;
  // Inclusive, unlike the clipper's end. It is 0 both for no rows and for the first row alone, so
  // it has to be read together with the row count.
  std::size_t last_visible = 0;
  bool load_more = false;
};

// The rows body with its scroll area, the follow machine around it and the load-more test.
void rows_body(zintu::Ui& ui, RowsPass& pass, float max_height, TableResult& result) {
  zintu::KitContext& kit = *ui.ctx;
  const zintu::WidgetId table = packet_table_id();
  const std::size_t count = pass.app.page.rows.size();
  const bool option = pass.app.live.running;
  const std::optional<zintu::AutoFollowState> stored = kit.memory.read<zintu::AutoFollowState>(zintu::auto_follow_id(table));
  // Taken from the cursor before the scroll area uses the space. It spans the full allowed height,
  // even when few rows make the area shorter.
  const zintu::Rect area{ui.cursor, {ui.cursor.x + pass.width, ui.cursor.y + max_height}};
  FollowInput input;
  const std::optional<zintu::Vec2> pointer = kit.pointer.position;
  input.pointer_over = pointer && area.contains(*pointer);
  input.wheel_y = kit.pointer.wheel_delta.y;
  input.dragged = kit.pointer.drag_id;
  // The strip is 24 px wide against the 13 px kept for the bar, so a press slightly to the left of
  // the bar counts as well.
  input.button_in_bar_strip = pointer && kit.pointer.primary_down && pointer->x >= area.max.x - 24.0f;
  const FollowStart start = auto_follow_start(stored, option, input);
  // Multiplied in double and rounded to float once, which keeps the error small for long captures.
  // 1000 rows give 27000 px.
  const float content_height = static_cast<float>(static_cast<double>(count) * kPacketRowHeight);

  zintu::ScrollAreaSettings scroll;
  scroll.id = zintu::salted_id(table, "rows-scroll");
  scroll.max_size = {pass.width, max_height};
  scroll.shrink_to_content = true;
  scroll.bars = rows_scroll_bars();
  scroll.always_show_vertical_bar = true;
  scroll.vertical_only = true;
  scroll.bar_colours = rows_bar_colours(pass.theme);
  // While following, the view stays on the newest rows: at the end, unless the user holds the bar.
  scroll.stick_to_end = start.following;
  // Infinity asks for the end without working out the offset here. While the bar is grabbed no
  // offset is set, so the view is not pulled from under the pointer.
  if (start.following && !start.bar_grabbed) scroll.vertical_offset = INFINITY;
  const zintu::ScrollOutput out = zintu::scroll_area_show(ui, scroll, [&](zintu::Ui& body) {
    // RowClipper counts on rows lying exactly 27 px apart. With a spacing of 3 px, row 100 would
    // sit at 3000 instead of 2700.
    zintu::ui_style_mut(body).spacing.item_spacing.y = 0.0f;
    zintu::RowClipOptions clip;
    clip.margin_before = 0;
    clip.margin_after = 1;
    clip.keep_length_at_end = true;
    zintu::RowClipper rows(body, count, kPacketRowHeight, clip);
    for (std::size_t i = rows.first(); i < rows.end(); ++i) packet_row(body, pass, i, count);
    result.first_visible = rows.first();
    // end is exclusive, so 25 gives 24. The test keeps the unsigned subtraction from wrapping when
    // no row was laid out.
    result.last_visible = rows.end() > 0 ? rows.end() - 1 : 0;
    rows.finish();
  });
  result.clicked_row = pass.clicked;
  FollowView view;
  view.offset = out.offset.y;
  view.viewport_height = out.inner_rect.height();
  // Stays at 0 when all rows fit: 10 rows need 270 px, which in a 400 px view would otherwise give
  // -130.
  view.max_offset = std::max(content_height - view.viewport_height, 0.0f);
  view.row_count = count;
  view.scroll_bar_id = out.bar_id;
  view.bar_dragged = out.bar_dragged;
  const zintu::AutoFollowState next = auto_follow_finish(stored, option, start, view);
  // Written on the first frame and after that only when the state differs from the stored one.
  if (!stored || *stored != next) kit.memory.write(zintu::auto_follow_id(table), next);
  // Uses the last row laid out in this frame. With 500 rows loaded, the margin is reached around
  // row 380, well before the user runs out of rows.
  result.load_more = load_more_due(result.last_visible, count, table_total(count, pass.app.page.total),
                                   kLoadMoreMargin);
}

TableResult packet_datatable(zintu::Ui& ui, const App& app, const EditorForm& form, const zintu::Theme& theme,
                             const zintu::Catalog& catalog, float available_height) {
  TableResult result;
  const zintu::WidgetId table = packet_table_id();
  const std::array<zintu::TableColumn, kColumns> columns = packet_columns(catalog);
  const float width = std::max(zintu::available_size(ui).x, 160.0f);
  // The columns share the width without the bar's room, while the header and rows span all of it:
  // 1000 px leave 987 for the columns.
  std::vector<float> widths =
      zintu::data_table_widths(ui.ctx->memory, table, columns, std::max(width - kScrollBarRoom, 120.0f));
  const zintu::SortKey current{sort_indicator_column(app.sort_column), app.descending};
  std::optional<zintu::SortKey> sort_request;
  zintu::data_table_header(ui, table, theme, columns, widths, width, width, theme.comfortable ? 32.0f : 28.0f,
                           current, sort_request);
  // Recorded before the test for an empty page, so a header click is reported without rows too.
  if (sort_request) result.clicked_header = sort_request->column;
  const zintu::Response line = zintu::allocate(ui, {width, 1.0f}, zintu::Sense::hover());
  // Half a pixel down puts the 1 px stroke on one pixel row instead of spreading it over two.
  zintu::painter_add_shape(ui.painter, zintu::LineSegmentShape{{line.rect.min.x, line.rect.min.y + 0.5f},
                                                               {line.rect.max.x, line.rect.min.y + 0.5f},
                                                               {1.0f, theme.border}});
  if (app.page.rows.empty()) {
    const EmptyTexts texts = table_empty_texts(app.search, form.find_mode, form.find_text);
    zintu::data_table_body_frame(ui, catalog.tr(texts.title_key), catalog.tr(texts.hint_key), theme, width);
    // rows_body, which otherwise updates the follow state, is not reached without rows, so the
    // state is handled here.
    zintu::data_table_auto_follow(ui.ctx->memory, table, app.live.running);
    return result;
  }
  std::vector<zintu::CellSpan> spans;
  // The spans are absolute x positions measured from the cursor, and the cells use them without
  // adding an offset. They have to be computed where the rows will start.
  zintu::data_table_spans(ui.cursor.x, widths, columns, spans);
  RowsPass pass{app, theme, columns, spans, table_time_base(app.capture_info), width, std::nullopt};
  rows_body(ui, pass, table_max_height(available_height), result);
  return result;
}

void packet_table(zintu::Ui& ui, const zintu::Theme& theme, const App& app, EditorForm& form, UiActions& actions,
                  const zintu::Catalog& catalog) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 0.0f;
  find_bar_frame(ui, theme, form, app, actions, catalog);
  // Read after the find bar has taken its space, so the table gets only the height below it.
  const float available_height = zintu::available_size(ui).y;
  zintu::FrameSettings settings;
  settings.fill = theme.surface_raised;
  settings.corner_radius = zintu::CornerRadius::same(10);
  // Leaves 1 px around the content for the border stroke painted below.
  settings.inner_margin = zintu::FrameMargin::same(1);
  settings.shadow = theme.dark ? zintu::Shadow{zintu::color_from_straight(0, 0, 0, 72), 0, 4, 14, 0}
                               : zintu::Shadow{zintu::color_from_straight(0, 0, 0, 12), 0, 2, 10, 0};
  TableResult result;
  const zintu::Response framed = zintu::frame_show(ui, settings, [&](zintu::Ui& inner) {
    result = packet_datatable(inner, app, form, theme, catalog, available_height);
  });
  // Painted after the frame because its rect is known only once the content is laid out, and so
  // that row backgrounds do not cover the stroke.
  zintu::RectShape border;
  border.rect = framed.rect;
  border.corner_radius = zintu::CornerRadius::same(10);
  border.stroke = {1.0f, zintu::color_mix(theme.surface_raised, theme.border, theme.dark ? 0.44f : 0.36f)};
  zintu::painter_add_shape(ui.painter, std::move(border));
  if (result.clicked_header) {
    // A column that does not map to a sort key yields no value, and its click is dropped.
    if (auto column = sort_request_for_column(*result.clicked_header)) actions.push_back(actions::SortBy{*column});
  }
  if (result.clicked_row && *result.clicked_row < app.page.rows.size()) {
    const std::int64_t n = app.page.rows.packet_number(*result.clicked_row);
    // A negative number selects nothing; cast to unsigned, -1 would become 18446744073709551615.
    if (n >= 0) actions.push_back(actions::SelectPacket{static_cast<std::uint64_t>(n)});
  }
  if (result.load_more) actions.push_back(actions::LoadMorePackets{});
}

}  // namespace

// [SECTION] Area

void render_table_area(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const App& app = frame.app;
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  const zintu::Rect area = zintu::ui_remaining_rect(ui);
  zintu::ChildSpec child;
  child.max_rect = area;
  // Without a capture to show, a card takes the whole area: the waiting card if a live capture
  // runs, else the ready card. The cards are centred, whereas the table starts at the top.
  const bool card = !capture_shown(app);
  child.layout = card ? zintu::Layout::centered(zintu::LayoutDir::TopDown) : zintu::Layout::top_down();
  zintu::ui_child(ui, std::move(child), [&](zintu::Ui& inner) {
    if (!card) {
      packet_table(inner, theme, app, form, actions, catalog);
    } else if (app.live.running) {
      live_waiting_card(inner, area.height(), catalog, app, theme, form, actions);
    } else {
      ready_card(inner, area.height(), catalog, theme, app, form, actions);
    }
  });
}

}  // namespace tindral
