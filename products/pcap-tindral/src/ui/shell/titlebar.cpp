/*
 * Draws the window's titlebar: brand, menus, capture title with its modified marker, a drag area
 * and the window controls. titlebar_row measures the texts, and titlebar_layout turns those
 * numbers into rectangles without drawing anything. The layout runs twice in a pass, because the
 * menu bar's real width is known only after its buttons have been placed, and the title and drag
 * area must start after it. A click on the close control travels back as a bool through
 * render_titlebar and render_menu_bar to render_shell, which pushes the CloseWindow action.
 */
#include "ui/shell/titlebar.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "app/app_state.hpp"
#include "base/utf8.hpp"
#include "components/panel.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/window_chrome.hpp"
#include "ui/shell/menus/menu_bar.hpp"
#include "ui/common/drawing.hpp"

namespace tindral {

namespace {

using zintu::Rect;
using zintu::Ui;
using zintu::Vec2;

constexpr float kTitlebarHeight = 44.0f;
// The panel's height less the 9 px margins above and below: 44 - 9 - 9 = 26. Change the three
// together, along with the 9 px in titlebar_layout.
constexpr float kRowHeight = 26.0f;
constexpr float kMarkSide = 20.0f;
// Reserved at the right end of the row whatever the controls really take up, so it must be wide
// enough for them.
constexpr float kControlsWidth = 55.0f;
constexpr float kMenusExtra = 12.0f;  // past the titles' measure
// The title is dropped altogether unless more than this is left beyond the menus.
constexpr float kTitleRoomBeyondMenus = 150.0f;
constexpr float kTitleGapAfterMenus = 16.0f;
constexpr float kTitlePadding = 6.0f;  // each side of the title inside its box
// Includes kMarkerGap, which leaves 12 px for the dot; a wider gap needs a wider room.
constexpr float kMarkerRoom = 16.0f;   // the marker's 4 px gap and its dot
constexpr float kMarkerGap = 4.0f;
constexpr float kTitleMinBox = 80.0f;
constexpr float kTitleEndGap = 8.0f;
constexpr float kTitleSize = 12.0f;
constexpr float kMarkerSize = 8.0f;
constexpr float kBrandNameSize = 13.0f;
constexpr std::string_view kProductName = "PCAP Tindral";
constexpr std::string_view kMarker = "●";

zintu::FontSelection proportional(float size) { return {std::string(zintu::kProportional), size}; }

// Works on a copy, so the caller's painter keeps its clip. Intersecting can only narrow the area,
// so the text cannot spill out of a region that is already clipped.
zintu::Painter clipped(const zintu::Painter& painter, const Rect& rect) {
  zintu::Painter p = painter;
  p.clip_rect = zintu::rect_intersection(p.clip_rect, rect);
  return p;
}

// A laid-out text at the left edge `x`, vertically centred on the row.
void paint_text_at(const zintu::Painter& painter, float x, const Rect& row,
                   std::shared_ptr<const zintu::TextLayout> layout, zintu::Color color) {
  // Reads the height before the layout is moved into the shape below. A text 14 px high in the 26
  // px row starts 6 px below the row's top.
  const Vec2 pos{x, row.center().y - layout->height * 0.5f};
  zintu::painter_add_shape(painter, zintu::TextShape{pos, std::move(layout), color, std::nullopt});
}

// The product mark in a 20 px square and the name after it, clipped to the brand's region.
void brand_paint(Ui& row, const Rect& region, float spacing, std::shared_ptr<const zintu::TextLayout> name,
                 zintu::Color color) {
  // In a very narrow window the layout leaves the brand no width, and there is nothing to paint.
  if (!region.is_positive()) return;
  const zintu::Painter painter = clipped(row.painter, region);
  const float cy = region.center().y;
  const Rect mark{{region.min.x, cy - kMarkSide * 0.5f}, {region.min.x + kMarkSide, cy + kMarkSide * 0.5f}};
  paint_product_mark(painter, mark);
  paint_text_at(painter, mark.max.x + spacing, region, std::move(name), color);
}

// The capture title, elided to its box, then the modified marker.
void title_paint(Ui& row, const Rect& box, std::string_view text, bool marker, zintu::Color text_color,
                 zintu::Color marker_color) {
  zintu::KitContext& ctx = *row.ctx;
  // The marker's room is taken off before the title is elided, so a long title cannot push the dot
  // out of the box. A 120 px box with a marker leaves 120 - 12 - 16 = 92 px for the text; a tiny
  // box gives 0, not a negative width.
  const float room = std::max(box.width() - 2.0f * kTitlePadding - (marker ? kMarkerRoom : 0.0f), 0.0f);
  const std::array<zintu::TextRun, 1> runs{{{text, zintu::kPlaceholderColor}}};
  auto title = zintu::layout_text_runs(ctx, runs, proportional(kTitleSize), zintu::TextWrap{INFINITY, room});
  // Kept because the layout is moved away before the marker is placed. The dot follows the elided
  // text, not the end of the box.
  const float title_width = title->width;
  const zintu::Painter painter = clipped(row.painter, box);
  const float x = box.min.x + kTitlePadding;
  paint_text_at(painter, x, box, std::move(title), text_color);
  if (marker) {
    auto dot = zintu::layout_text_galley(ctx, kMarker, proportional(kMarkerSize), zintu::kPlaceholderColor);
    paint_text_at(painter, x + title_width + kMarkerGap, box, std::move(dot), marker_color);
  }
}

// The drag area between the menus and the controls: a drag moves the window, a double click asks for the
// other maximised state.
void drag_area_show(Ui& row, const Rect& rect, bool maximized) {
  const zintu::Response r = zintu::window_drag_area(row, titlebar_drag_id(), rect);
  if (r.double_clicked) {
    zintu::send_window_command(*row.ctx,
                               {zintu::WindowCommandKind::SetMaximized, zintu::ResizeDirection::North, !maximized});
  }
}

// The content row: returns the close flag of the window controls.
bool titlebar_row(Ui& row, const FrameView& frame, EditorForm& form, UiActions& actions,
                  const zintu::WindowControlColors& colors) {
  zintu::KitContext& ctx = *row.ctx;
  const zintu::Language language = frame.ctx.current_language();
  const zintu::Theme theme = zintu::theme_for_ui(row);
  const bool maximized = zintu::viewport_maximized_fullscreen(ctx).maximized;
  const float spacing = row.style->spacing.item_spacing.x;

  const std::array<std::string_view, 5> titles = menu_titles(language);
  auto name = zintu::layout_text_galley(ctx, kProductName, zintu::font_family_lookup(row, kBrandNameSize),
                                        zintu::kPlaceholderColor);
  const std::string title = titlebar_title_text(frame.app.capture_title);
  // Laid out at full length only to learn the width the title would like; title_paint lays it out
  // again within the box it gets.
  auto title_full = zintu::layout_text_galley(ctx, title, proportional(kTitleSize), zintu::kPlaceholderColor);

  TitlebarMeasures m;
  m.row = row.max_rect;
  m.window_centre_x = zintu::window_screen_rect(ctx).center().x;
  m.item_spacing = spacing;
  m.brand_width = kMarkSide + spacing + name->width;
  m.menus_width = zintu::measure_texts_width(row, titles).first + kMenusExtra;
  m.title_width = title_full->width;
  m.marker = capture_modified(frame.app);
  // The brand's rectangle and the menus' left edge do not depend on the menus' width, so they hold
  // for the second layout too and the brand can be painted already.
  const TitlebarLayout first = titlebar_layout(m);
  brand_paint(row, first.brand, spacing, std::move(name), colors.text);

  // The kit's title buttons pad their titles more than the measure counts, so the bar may run past the
  // measured width: the menus' region then ends where the bar's last button does (never past the controls'
  // side of the row), and the title and the drag area start after it.
  zintu::ChildSpec menus;
  const Rect menus_room{first.menus.min, {std::max(first.drag.max.x, first.menus.min.x), first.menus.max.y}};
  menus.max_rect = menus_room;
  menus.clip_rect = menus_room;
  menus.layout = zintu::Layout::left_to_right();
  MenuEnv env{.app = frame.app, .form = form, .actions = actions, .language = language, .theme = theme};
  // Starts at the menus' left edge, so a bar without buttons counts as zero width and the measured
  // width stands.
  float bar_right = first.menus.min.x;
  zintu::ui_child_content(row, std::move(menus), [&](Ui& bar) {
    for (const zintu::MenuButtonResult& b : menu_bar_host(bar, env))
      bar_right = std::max(bar_right, b.button.rect.max.x);
  });
  // The width can only grow. With 300 px measured and a last button ending 312 px from the left
  // edge, the drag area starts 12 px further right and does not cover that button.
  m.menus_width = std::max(m.menus_width, bar_right - first.menus.min.x);
  const TitlebarLayout layout = titlebar_layout(m);

  drag_area_show(row, layout.drag, maximized);
  if (layout.title) title_paint(row, *layout.title, title, m.marker, colors.text, theme.accent_strong);

  bool closed = false;
  zintu::ChildSpec controls;
  controls.max_rect = layout.controls;
  controls.layout = zintu::Layout::left_to_right();
  zintu::ui_child_content(row, std::move(controls), [&](Ui& c) {
    closed = zintu::window_controls_show(c, colors, maximized, true, zintu::window_control_label(language));
  });
  return closed;
}

// The titlebar panel: 44 px, the chrome fill with the window's top corners rounded, the separator line in the
// chrome's border colour along its bottom edge, and the 26 px row inside its margins.
bool render_titlebar(Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions,
                     const zintu::WindowControlColors& colors) {
  const auto radius = static_cast<std::uint8_t>(zintu::window_corner_radius(*ui.ctx));
  zintu::PanelSettings panel;
  panel.id = titlebar_panel_id();
  panel.side = zintu::PanelSide::Top;
  panel.size = kTitlebarHeight;
  panel.inner_margin = {14, 12, 9, 9};
  panel.fill = colors.background;
  panel.corner_radius = {radius, radius, 0, 0};
  panel.separator = zintu::Stroke{1.0f, colors.border};
  bool closed = false;
  zintu::panel_show(ui, panel, [&](Ui& inner) {
    // Sets the height for interactive widgets in this panel, so the menus and controls fit the
    // row.
    zintu::ui_style_mut(inner).spacing.interact_size.y = kRowHeight;
    closed = titlebar_row(inner, frame, form, actions, colors);
  });
  return closed;
}

}  // namespace

// Both ids come from fixed strings and stay the same from pass to pass; they must differ from each
// other.
zintu::WidgetId titlebar_panel_id() noexcept { return zintu::hash_id_str("korvel-window-titlebar"); }
zintu::WidgetId titlebar_drag_id() noexcept { return zintu::hash_id_str("korvel-titlebar-drag"); }

// For a row from 0 to 1000, spacing 8, brand 120 and menus 300, the regions end at 937, the menus
// span 128 to 428 and the drag area 428 to 937. A 200 px title with a marker needs a box of 228.
// Centred on 500 it would start at 386, inside the menus, so it moves to 444.
TitlebarLayout titlebar_layout(const TitlebarMeasures& m) {
  const Rect& row = m.row;
  const float x0 = row.min.x;
  const float w = std::max(row.width(), 0.0f);
  const float top = row.min.y;
  const float bottom = row.max.y;
  // The right limit for brand, menus and drag area. Each edge below is capped by it, so a
  // shrinking window squeezes them to empty rectangles here instead of sliding them under the
  // controls.
  const float region_right = x0 + std::max(w - kControlsWidth - m.item_spacing, 0.0f);

  TitlebarLayout out;
  const float brand_right = std::min(x0 + std::max(m.brand_width, 0.0f), region_right);
  // Reaches 9 px past the row on both sides, which covers the panel's full height.
  out.brand = {{x0, top - 9.0f}, {brand_right, bottom + 9.0f}};
  // The gap is added only after a brand that has some width.
  const float menus_left = std::min(brand_right + (brand_right > x0 ? m.item_spacing : 0.0f), region_right);
  const float menus_right = std::min(menus_left + std::max(m.menus_width, 0.0f), region_right);
  out.menus = {{menus_left, top}, {menus_right, bottom}};
  // In a row narrower than 55 px the controls start at the row's left edge instead of before it.
  out.controls = {{std::max(x0 + w - kControlsWidth, x0), top}, {x0 + w, bottom}};
  out.drag = {{menus_right, top}, {region_right, bottom}};

  if (region_right - menus_left > m.menus_width + kTitleRoomBeyondMenus) {
    const float left = menus_left + m.menus_width + kTitleGapAfterMenus;
    const float right = region_right;
    const float box = std::min(m.title_width + (m.marker ? kMarkerRoom : 0.0f) + 2.0f * kTitlePadding,
                               std::max(right - left, kTitleMinBox));
    // Centres the title on the window, not on the free space, then shifts it just enough to clear
    // the menus and the controls. The inner max keeps the upper bound from falling below `left`,
    // which std::clamp requires; a box that fills the room therefore starts at `left` and gives up
    // the end gap.
    const float x = std::clamp(m.window_centre_x - box * 0.5f, left, std::max(left, right - box - kTitleEndGap));
    out.title = Rect{{x, top}, {x + box, bottom}};
  }
  return out;
}

// Rules that are present but disabled do not count. Without a summary the answer rests on the
// rules alone, and the test of `s` comes first so that an empty optional is not read.
bool capture_modified(const App& app) noexcept {
  if (std::any_of(app.rules.begin(), app.rules.end(), [](const pcap::PcapEditRule& r) { return r.enabled; }))
    return true;
  const std::optional<pcap::CaptureSummary>& s = app.summary;
  return s && (s->dropped_packets != 0 || s->payload_edited_packets != 0 || s->reordered_packets != 0);
}

// Keeps the title on one line: control characters and the Unicode line and paragraph separators
// become spaces, one for one, so a line feed inside "a b" gives a single space and a CR LF pair
// gives two. White space at the ends is trimmed first.
std::string titlebar_title_text(std::string_view title) {
  const std::string_view trimmed = text::trim_white_space(title);
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size();) {
    // Advances `i` past the character it reads, which is why the loop has no step of its own.
    const char32_t c = text::next_code_point(trimmed, i);
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
    text::append_utf8(out, control ? U' ' : c);
  }
  return out;
}

// Fetches the control colours anew on each call, so the bar follows a theme that render_shell has
// just applied.
bool render_menu_bar(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  return render_titlebar(ui, frame, form, actions, zintu::window_control_colors(*ui.ctx));
}

}  // namespace tindral
