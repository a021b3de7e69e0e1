// Sections: Shell pass · Tag colours · Section header · Product mark.
#include "ui/shell/shell.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "app/app_catalog.hpp"
#include "app/app_theme.hpp"
#include "app/shortcuts.hpp"
#include "app/ui_action.hpp"
#include "components/activation.hpp"
#include "components/drop_overlay.hpp"
#include "components/label.hpp"
#include "components/layer_area.hpp"
#include "components/panel.hpp"
#include "components/status_bar/timeout.hpp"
#include "primitives/color.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/icons.hpp"
#include "primitives/layers.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/window_chrome.hpp"
#include "ui/shell/overlays.hpp"
#include "ui/shell/palette_commands.hpp"
#include "ui/shell/titlebar.hpp"
#include "ui/shell/toolbar.hpp"

namespace tindral {

// [SECTION] Shell pass

namespace {

// The status notice while it may dismiss itself (Info and Success); Warning and Error notices stay.
std::optional<zintu::StatusMessage> self_dismissing_notice(const App& app) {
  if (!app.notice || (app.notice->kind != NoticeKind::Info && app.notice->kind != NoticeKind::Success)) {
    return std::nullopt;
  }
  return zintu::StatusMessage{app.notice->title, app.notice->detail};
}

// The kit's timeout over the draft's timer, which carries it from pass to pass; true once the notice expired.
bool notice_expired(zintu::KitContext& ctx, const App& app, EditorForm& form) {
  zintu::StatusTimeout timeout;
  if (form.notice_timer) {
    timeout.last_text = std::move(form.notice_timer->title);
    timeout.last_detail = std::move(form.notice_timer->detail);
    timeout.deadline = form.notice_timer->deadline;
  }
  const bool expired = zintu::status_timeout_check(timeout, ctx, self_dismissing_notice(app));
  if (timeout.last_text) {
    form.notice_timer = NoticeTimer{std::move(*timeout.last_text), std::move(timeout.last_detail), timeout.deadline};
  } else {
    form.notice_timer.reset();
  }
  return expired;
}

// Step 4: the status message becomes a button that dismisses the notice, only while there is one.
void status_dismiss_area(zintu::Ui& ui, const App& app, const zintu::Response& message, UiActions& actions) {
  if (!app.notice) return;
  const zintu::Response r = zintu::allocate_rect(ui, zintu::hash_id_str("pcap-tindral-status-dismiss"), message.rect,
                                                 zintu::Sense::click_and_focus());
  zintu::consume_activation_keys(ui, r);
  if (r.clicked) actions.push_back(tindral::actions::DismissNotice{});
}

// The workspace: the central panel in `background`, showing the page of App's workspace. Returns its rectangle.
zintu::Rect workspace_panel(zintu::Ui& ui, const FrameView& frame, const zintu::Theme& theme) {
  zintu::PanelSettings settings;
  settings.id = zintu::hash_id_str("pcap-tindral-workspace");
  settings.side = zintu::PanelSide::Central;
  settings.fill = theme.background;
  const zintu::PanelResult panel = zintu::panel_show(ui, settings, [&](zintu::Ui&) {
    switch (frame.app.workspace) {
      case Workspace::Deliver: break;    // the Deliver page draws here once it exists
      case Workspace::Workbench: break;  // the workbench draws here once it exists
    }
  });
  return panel.rect;
}

// The name the overlay shows: the last part of the dragged path (the whole text when that part is empty).
std::string_view dragged_file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.empty() ? path : name;
}

// Step 11: over the workspace while a file is dragged over the window, unless a modal window or the palette
// is up (the startup screen does not hide it: dropping the file there opens it). It is moved above the other
// foreground layers in every pass it shows, so the startup screen's scrim and dialog, raised when they appeared,
// never cover its text.
void drop_overlay(zintu::Ui& ui, const FrameView& frame, const EditorForm& form, const zintu::Theme& theme,
                  const zintu::Rect& workspace) {
  if (!frame.hovered_file_text || form.overlay != Overlay::None || form.palette_open) return;
  const std::string message =
      app_catalog(frame.ctx.current_language())
          .tr_args(app_key("drop.overlay"), {{"file", dragged_file_name(*frame.hovered_file_text)}});
  zintu::LayerSettings layer;
  layer.id = zintu::hash_id_str("pcap-tindral-drop-overlay");
  zintu::layer_move_to_top(*ui.ctx, layer.id);
  layer.order = zintu::LayerOrder::Foreground;
  layer.interactable = false;
  layer.pos = workspace.min;
  zintu::layer_area_show(ui, layer, [&](zintu::Ui& area) {
    zintu::paint_drop_overlay(area.painter, workspace, zintu::CornerRadius::same(10), theme.dark, theme.accent,
                              message);
  });
}

}  // namespace

void render_shell(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const App& app = frame.app;
  // 1. The theme of the settings, asked again every pass so that System follows the desktop.
  const zintu::Theme theme = apply_theme(frame.ctx, app.settings.theme);
  ui.style = zintu::current_style(*ui.ctx);
  // 2-6. Titlebar, status bar with its dismissal, toolbar.
  if (render_menu_bar(ui, frame, form, actions)) actions.push_back(tindral::actions::CloseWindow{});
  const zintu::Response message = render_status_bar(ui, frame);
  status_dismiss_area(ui, app, message, actions);
  if (notice_expired(*ui.ctx, app, form)) actions.push_back(tindral::actions::DismissNotice{});
  render_toolbar(ui, frame, form, actions);
  // 7. The keyboard shortcuts, silent while something modal is up.
  const bool blocked = form.overlay != Overlay::None || form.palette_open || form.startup_visible;
  handle_shortcuts(frame.ctx, app, form, blocked, actions);
  // 8-11. Workspace, modal layers, palette, drop overlay.
  const zintu::Rect workspace = workspace_panel(ui, frame, theme);
  render_overlays(ui, frame, form, actions);
  render_command_palette(ui, frame, form, actions);
  drop_overlay(ui, frame, form, theme, workspace);
  // 12. The borderless window's edges.
  zintu::handle_window_resize_edges(*ui.ctx);
  zintu::paint_root_hairline(ui);
}

// [SECTION] Tag colours

namespace {

struct TagColorRow {
  std::string_view name;  // upper case
  zintu::Color dark;
  zintu::Color light;
};

constexpr std::array<TagColorRow, 7> kTagColors{{
    {"TLS", zintu::rgb_hex(0xC084FC), zintu::rgb_hex(0x7E22CE)},
    {"DNS", zintu::rgb_hex(0x38BDF8), zintu::rgb_hex(0x0369A1)},
    {"TCP", zintu::rgb_hex(0x34D399), zintu::rgb_hex(0x047857)},
    {"UDP", zintu::rgb_hex(0xFBBF24), zintu::rgb_hex(0xB45309)},
    {"ARP", zintu::rgb_hex(0xF87171), zintu::rgb_hex(0xB91C1C)},
    {"HTTP", zintu::rgb_hex(0x60A5FA), zintu::rgb_hex(0x1D4ED8)},
    {"ICMP", zintu::rgb_hex(0xF87171), zintu::rgb_hex(0xB91C1C)},
}};

constexpr zintu::Color kTagDefaultDark = zintu::rgb_hex(0x94A3B8);
constexpr zintu::Color kTagDefaultLight = zintu::rgb_hex(0x475569);

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ascii_upper(std::string_view name, std::string_view upper) {
  return name.size() == upper.size() &&
         std::equal(name.begin(), name.end(), upper.begin(), [](char a, char b) { return ascii_upper(a) == b; });
}

}  // namespace

zintu::Color tag_color(std::string_view name, bool dark) {
  for (const TagColorRow& row : kTagColors) {
    if (equals_ascii_upper(name, row.name)) return dark ? row.dark : row.light;
  }
  return dark ? kTagDefaultDark : kTagDefaultLight;
}

// [SECTION] Section header

namespace {

constexpr float kHeaderTile = 28.0f;
constexpr float kHeaderTitleSize = 13.5f;
constexpr float kHeaderSubtitleSize = 12.0f;
constexpr float kHeaderColumnGap = 2.0f;

}  // namespace

void section_header(zintu::Ui& ui, const zintu::Theme& theme, zintu::Icon icon, bool emphasised,
                    std::string_view title, std::optional<std::string_view> subtitle,
                    zintu::FnRef<void(zintu::Ui&)>* right_content) {
  if (ui.ctx == nullptr) return;
  const zintu::FontSelection title_font = zintu::font_family_lookup(ui, kHeaderTitleSize);
  const zintu::FontSelection subtitle_font{std::string(zintu::kProportional), kHeaderSubtitleSize};
  // The row is as high as its tallest piece, so that centring works inside it rather than in the whole
  // remaining height of the parent.
  float column_height = zintu::layout_text_galley(*ui.ctx, title, title_font, theme.text)->height;
  if (subtitle) {
    column_height +=
        kHeaderColumnGap + zintu::layout_text_galley(*ui.ctx, *subtitle, subtitle_font, theme.text_muted)->height;
  }
  const float row_height = std::max(icon != zintu::kNoIcon ? kHeaderTile : 0.0f, column_height);
  const zintu::Rect room = zintu::ui_remaining_rect(ui);

  zintu::ChildSpec row;
  row.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  row.max_rect = zintu::Rect{room.min, {room.max.x, room.min.y + row_height}};
  zintu::ui_child(ui, std::move(row), [&](zintu::Ui& r) {
    zintu::ui_style_mut(r).spacing.item_spacing.x = 0.0f;
    if (icon != zintu::kNoIcon) {
      const zintu::Response tile = zintu::allocate(r, {kHeaderTile, kHeaderTile}, zintu::Sense::hover());
      if (tile.visible) {
        zintu::RectShape fill;
        fill.rect = tile.rect;
        fill.corner_radius = zintu::CornerRadius::same(7);
        fill.fill = zintu::color_mix(theme.surface, theme.accent, emphasised ? 0.14f : 0.09f);
        zintu::painter_add_shape(r.painter, std::move(fill));
        const zintu::Vec2 c = tile.rect.center();
        zintu::paint_icon(icon, r.painter, {{c.x - 7.25f, c.y - 7.25f}, {c.x + 7.25f, c.y + 7.25f}},
                          zintu::color_mix(theme.accent_strong, theme.text, 0.28f));
      }
      r.cursor.x += 5.0f;
    }
    // The right end first, so the title is cut to the room it leaves.
    zintu::Rect column_room = zintu::ui_remaining_rect(r);
    if (right_content != nullptr) {
      zintu::ChildSpec end;
      end.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
      end.max_rect = column_room;
      if (const auto used = zintu::ui_child_content(r, std::move(end), *right_content)) {
        column_room.max.x = std::max(column_room.min.x, used->min.x - 8.0f);
      }
    }
    zintu::ChildSpec column;
    column.layout = zintu::Layout::top_down();
    const float top = column_room.min.y + (column_room.height() - column_height) * 0.5f;
    column.max_rect = zintu::Rect{{column_room.min.x, top}, {column_room.max.x, top + column_height}};
    zintu::ui_child(r, std::move(column), [&](zintu::Ui& col) {
      zintu::ui_style_mut(col).spacing.item_spacing.y = kHeaderColumnGap;
      const float width = zintu::available_size(col).x;
      zintu::LabelOptions line;
      line.font = title_font;
      line.color = theme.text;
      line.elide_width = width;
      zintu::label(col, title, line);
      if (subtitle) {
        line.font = subtitle_font;
        line.color = theme.text_muted;
        zintu::label(col, *subtitle, line);
      }
    });
  });
  ui.cursor.y += 10.0f;
}

// [SECTION] Product mark

namespace {

void mark_rect(const zintu::Painter& painter, const zintu::Rect& rect, std::uint8_t radius, zintu::Color fill,
               zintu::Stroke stroke = {}) {
  zintu::RectShape shape;
  shape.rect = rect;
  shape.corner_radius = zintu::CornerRadius::same(radius);
  shape.fill = fill;
  shape.stroke = stroke;
  zintu::painter_add_shape(painter, std::move(shape));
}

}  // namespace

void paint_product_mark(const zintu::Painter& painter, const zintu::Rect& rect) {
  const float w = rect.width();
  const float h = rect.height();
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0.0f || h <= 0.0f) return;
  // The tile, then its faint outline.
  const auto radius = static_cast<std::uint8_t>(std::lround(std::clamp(0.24f * w, 3.0f, 12.0f)));
  mark_rect(painter, rect, radius, zintu::rgb_hex(0x111622));
  mark_rect(painter, rect, radius, {}, {1.0f, zintu::color_from_straight(255, 255, 255, 28)});
  // The sheet, tinted and outlined in sky blue.
  const float d = 0.18f * w;
  const float iw = w - 2.0f * d;
  const float ih = h - 2.0f * d;
  const zintu::Rect sheet{{rect.min.x + d, rect.min.y + d + 0.06f * ih},
                          {rect.max.x - d - 0.14f * iw, rect.max.y - d - 0.08f * ih}};
  constexpr zintu::Color kSheet = zintu::rgb_hex(0x38BDF8);
  mark_rect(painter, sheet, 2, zintu::color_from_straight(kSheet.r, kSheet.g, kSheet.b, 38));
  mark_rect(painter, sheet, 2, {}, {1.2f, kSheet});
  // The rising stroke and the dot.
  const zintu::Vec2 from{rect.min.x + 0.2f * w, rect.max.y - 0.22f * h};
  const zintu::Vec2 to{rect.max.x - d, rect.min.y + 0.2f * h};
  zintu::painter_add_shape(painter,
                           zintu::LineSegmentShape{from, to, {std::max(0.12f * w, 2.0f), zintu::rgb_hex(0xFB7185)}});
  const zintu::Vec2 dot{rect.min.x + 0.34f * w, rect.min.y + 0.36f * h};
  zintu::painter_add_shape(painter, zintu::CircleShape{dot, std::max(0.08f * w, 1.4f), zintu::rgb_hex(0xFACC15), {}});
}

}  // namespace tindral
