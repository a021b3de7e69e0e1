// The startup screen: the modal, its body (hero, action cards, recent captures), its footer, and the text
// fitting its cards and rows share.
//
// [SECTION] Text fitting
// [SECTION] Painting helpers
// [SECTION] Hero
// [SECTION] Action cards
// [SECTION] Recent captures
// [SECTION] Body and footer
// [SECTION] Screen
//
// Call flow: render_startup_screen → modal_show(startup_content, modal_footer_row(startup_footer)); the body
// and footer only note what was asked in a StartupRequests record, and the screen pushes the actions once the
// modal has been drawn, so their order does not depend on the drawing order.
#include "ui/startup/screen.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/ui_action.hpp"
#include "components/activation.hpp"
#include "components/button.hpp"
#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/modal.hpp"
#include "components/separator.hpp"
#include "components/tooltip.hpp"
#include "pcap/version.hpp"
#include "primitives/a11y.hpp"
#include "primitives/color.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/icons.hpp"
#include "primitives/painter.hpp"
#include "primitives/painting.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/shell/modal_footer.hpp"
#include "ui/common/drawing.hpp"
#include "ui/common/layout.hpp"

namespace tindral {

// [SECTION] Text fitting

// The screen's own pieces live in a namespace of their own, so that their short names meet no other file's in a
// unity batch.
namespace startup_screen {
namespace {

constexpr std::string_view kEllipsisText = "\u2026";

// The kit's one-row layout, elided with "…" past `max_width`.
std::shared_ptr<const zintu::TextLayout> elided_row(zintu::KitContext& ctx, std::string_view text,
                                                    const zintu::FontSelection& font, zintu::Color color,
                                                    float max_width) {
  const zintu::TextRun run{text, color};
  zintu::TextWrap wrap;
  wrap.elide_width = max_width;
  return zintu::layout_text_runs(ctx, {&run, 1}, font, wrap);
}

// One row of text: the kit's elided layout with no width limit never elides and reads line feeds as spaces,
// so a name holding control characters still stays on its line.
std::shared_ptr<const zintu::TextLayout> one_row_text(zintu::KitContext& ctx, std::string_view text,
                                                      const zintu::FontSelection& font, zintu::Color color) {
  return elided_row(ctx, text, font, color, INFINITY);
}

}  // namespace
}  // namespace startup_screen

std::string fit_text_with_ellipsis(zintu::KitContext& ctx, std::string_view text, const zintu::FontSelection& font,
                                   float max_width) {
  if (startup_screen::one_row_text(ctx, text, font, zintu::kPlaceholderColor)->width <= max_width)
    return std::string(text);
  // The kit keeps the longest prefix whose advances plus the ellipsis' stay within the width, summed in the
  // same order as the layout measures a prefix followed by "…": the binary search's answer, found in one walk.
  const std::shared_ptr<const zintu::TextLayout> elided =
      startup_screen::elided_row(ctx, text, font, zintu::kPlaceholderColor, max_width);
  if (!elided->elided || !elided->text.ends_with(startup_screen::kEllipsisText))
    return std::string(startup_screen::kEllipsisText);
  return elided->text;
}

zintu::WidgetId startup_button_id(std::string_view region) {
  return zintu::auto_id_at(zintu::hash_id_str(region), 0);
}

// [SECTION] Painting helpers

namespace startup_screen {
namespace {

using zintu::Color;
using zintu::FontSelection;
using zintu::Rect;
using zintu::Ui;
using zintu::Vec2;

constexpr std::string_view kModalId = "pcap-tindral-startup";
constexpr std::string_view kCaptureCardId = "pcap-tindral-startup-capture";
constexpr std::string_view kOpenCardId = "pcap-tindral-startup-open";
constexpr std::string_view kRecentRowId = "pcap-tindral-startup-recent";
constexpr std::string_view kSampleRegion = "pcap-tindral-startup-sample";
constexpr std::string_view kContinueRegion = "pcap-tindral-startup-continue";
constexpr std::string_view kClearRegion = "pcap-tindral-startup-clear";

constexpr std::size_t kRecentRows = 4;
constexpr float kCardHeight = 70.0f;
constexpr float kRecentRowHeight = 28.0f;

// What the body and footer asked for in this frame (all false at its start).
struct StartupRequests {
  bool capture = false;
  bool open = false;
  bool sample_requested = false;
  bool hide = false;         // by a card or a recent capture
  bool footer_hide = false;  // by the footer
};

// What the body draws: the frame's texts and the App it reads, with the requests it notes.
struct StartupScreen {
  const App& app;
  const zintu::Catalog& catalog;
  const zintu::Theme& theme;
  std::string_view capture_hint;
  StartupRequests& requests;
  UiActions& actions;
};

FontSelection proportional(float size) { return {std::string(zintu::kProportional), size}; }
FontSelection monospace(float size) { return {std::string(zintu::kMonospace), size}; }

zintu::LabelOptions text_style(FontSelection font, Color color, std::optional<float> wrap_width = std::nullopt) {
  zintu::LabelOptions o;
  o.font = std::move(font);
  o.color = color;
  o.wrap_width = wrap_width;
  return o;
}

Rect centred_square(Vec2 centre, float side) {
  return {{centre.x - side * 0.5f, centre.y - side * 0.5f}, {centre.x + side * 0.5f, centre.y + side * 0.5f}};
}

zintu::Painter clipped_painter(const zintu::Painter& painter, const Rect& clip) {
  zintu::Painter out = painter;
  out.clip_rect = zintu::rect_intersection(painter.clip_rect, clip);
  return out;
}

void paint_text(const zintu::Painter& painter, Vec2 pos, std::shared_ptr<const zintu::TextLayout> layout, Color color) {
  painter_add_shape(painter, zintu::TextShape{pos, std::move(layout), color, std::nullopt});
}

void paint_rect(const zintu::Painter& painter, const Rect& rect, std::uint8_t radius, Color fill,
                zintu::Stroke stroke) {
  painter_add_shape(painter, zintu::RectShape{rect, zintu::CornerRadius::same(radius), fill, stroke,
                                              zintu::StrokeKind::Inside, 0.0f});
}

void paint_icon_in(const zintu::Painter& painter, zintu::Icon icon, const Rect& square, Color color) {
  zintu::Painter p = painter;
  zintu::paint_icon(icon, p, square, color);
}

// The region counts `width` from its cursor as used, so a frame around it is at least that wide.
void take_width(Ui& ui, float width) {
  const Rect strip{ui.cursor, {ui.cursor.x + width, ui.cursor.y}};
  ui.used = ui.has_used ? zintu::rect_union(ui.used, strip) : strip;
  ui.has_used = true;
}

// A region of its own id around one button, so that the button's id is startup_button_id(region).
zintu::Response named_button(Ui& ui, std::string_view region, const zintu::Button& button) {
  zintu::Response r;
  zintu::ChildSpec spec;
  spec.id = zintu::hash_id_str(region);
  zintu::ui_child(ui, std::move(spec), [&](Ui& inner) { r = zintu::button_show(inner, button); });
  return r;
}

// A painted pressable rectangle (a card, a recent row): allocated with click and focus sense and published as a
// button named `label`. One that does not show has taken its activation keys already; the caller returns it.
zintu::Response allocate_pressable(Ui& ui, zintu::WidgetId id, Vec2 size, std::string_view label) {
  const zintu::Response r = zintu::allocate_with_id(ui, id, size, zintu::Sense::click_and_focus());
  zintu::publish_widget_info(*ui.ctx, r,
                             [&] { return zintu::labelled_info(zintu::WidgetKind::Button, r.enabled, label); });
  if (!r.visible) zintu::consume_activation_keys(ui, r);
  return r;
}

// The hover cursor, the kit's focus ring and the activation keys of a painted pressable rectangle.
void finish_pressable(Ui& ui, const zintu::Response& r, std::uint8_t radius, Color ring) {
  if (r.hovered && r.enabled) zintu::set_cursor(*ui.ctx, zintu::CursorShape::PointingHand);
  if (r.has_focus) zintu::paint_focus_ring(ui.painter, r.rect, zintu::CornerRadius::same(radius), ring);
  zintu::consume_activation_keys(ui, r);
}

// [SECTION] Hero

// A small rounded tag: monospace 9.5 pt text 5 px in from the left of a (text + 10) × 17 px fill.
void startup_pill(Ui& ui, std::string_view text, Color text_color, Color fill) {
  zintu::KitContext& ctx = *ui.ctx;
  const auto layout = zintu::layout_text_galley(ctx, text, monospace(9.5f), text_color);
  const zintu::Response r = zintu::allocate(ui, {layout->width + 10.0f, 17.0f}, zintu::Sense::hover());
  if (!r.visible) return;
  // Fully rounded ends: 9 px is more than half the height, and the largest whole radius within half (8) keeps
  // the two end arcs from meeting in one point at mid-height, where the anti-aliased fill draws a hairline.
  paint_rect(ui.painter, r.rect, 8, fill, {});
  paint_text(ui.painter, {r.rect.min.x + 5.0f, r.rect.center().y - layout->height * 0.5f}, layout, text_color);
}

void startup_name_row(Ui& ui, const StartupScreen& s) {
  const zintu::Theme& t = s.theme;
  const FontSelection name_font = zintu::font_family_lookup(ui, 15.0f);
  const float height = std::max(zintu::layout_text_galley(*ui.ctx, "PCAP Tindral", name_font, t.text)->height, 17.0f);
  const std::string version = fmt::format("v{}", pcap::kProductVersion);
  centred_row(ui, height, 8.0f, [&](Ui& row) {
    zintu::label(row, "PCAP Tindral", text_style(name_font, t.text));
    startup_pill(row, version, t.text_muted, t.surface);
    startup_pill(row, s.catalog.tr(app_key("startup.badge_offline")), t.success, zintu::color_scale(t.success, 0.14f));
  });
}

void startup_hero(Ui& ui, const StartupScreen& s) {
  const float width = std::max(zintu::available_size(ui).x, 200.0f);
  take_width(ui, width);
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::left_to_right();
  spec.max_rect = Rect{ui.cursor, {ui.cursor.x + width, ui.max_rect.max.y}};
  zintu::ui_child(ui, std::move(spec), [&](Ui& row) {
    const zintu::Response mark = zintu::allocate(row, {40.0f, 40.0f}, zintu::Sense::hover());
    if (mark.visible) paint_product_mark(row.painter, mark.rect);
    row.cursor.x += 10.0f;
    zintu::ChildSpec column;
    column.layout = zintu::Layout::top_down();
    column.max_rect = Rect{row.cursor, {std::max(row.cursor.x, row.max_rect.max.x), row.max_rect.max.y}};
    zintu::ui_child(row, std::move(column), [&](Ui& c) {
      zintu::ui_style_mut(c).spacing.item_spacing.y = 3.0f;
      startup_name_row(c, s);
      zintu::label(c, s.catalog.tr(app_key("startup.tagline")),
                   text_style(proportional(11.8f), s.theme.text_muted, zintu::available_size(c).x));
    });
  });
}

// [SECTION] Action cards

struct CardLook {
  Color fill;
  Color stroke;
};

CardLook card_look(const zintu::Theme& t, bool hovered, bool highlighted) {
  if (hovered) return {t.hover, t.accent};
  if (highlighted) return {zintu::rgb_hex(t.dark ? 0x111A26 : 0xF2F8FF), zintu::color_scale(t.accent, 0.55f)};
  return {zintu::rgb_hex(t.dark ? 0x141921 : 0xF8FAFC), t.border};
}

// A large pressable card: icon tile, title over hint, chevron. Both texts are fitted between the tile and the
// chevron and clipped 8 px inside the card's top and bottom.
zintu::Response startup_action_card(Ui& ui, const zintu::Theme& t, zintu::WidgetId id, zintu::Icon icon,
                                    std::string_view title, float width, std::string_view hint, bool highlighted) {
  zintu::KitContext& ctx = *ui.ctx;
  const zintu::Response r = allocate_pressable(ui, id, {width, kCardHeight}, title);
  if (!r.visible) return r;
  const Rect& card = r.rect;
  const zintu::Painter& p = ui.painter;
  const bool hovered = r.hovered;
  const CardLook look = card_look(t, hovered, highlighted);
  paint_rect(p, card, 10, look.fill, {1.0f, look.stroke});

  const float cy = card.center().y;
  const Rect tile = zintu::rect_from_min_size({card.min.x + 12.0f, cy - 18.0f}, {36.0f, 36.0f});
  const bool lit = hovered || highlighted;
  const Color tile_fill = lit ? zintu::color_scale(t.accent, t.dark ? 0.22f : 0.14f) : t.surface;
  const Color icon_color = lit ? (t.dark ? t.accent_strong : t.accent) : t.text;
  paint_rect(p, tile, 9, tile_fill, {});
  paint_icon_in(p, icon, centred_square(tile.center(), 17.0f), icon_color);

  const Rect chevron = centred_square({card.max.x - 16.0f, cy}, 13.0f);
  paint_icon_in(p, zintu::Icon::ChevronRight, chevron, hovered ? t.accent_strong : zintu::color_scale(t.text_muted, 0.55f));

  const float x0 = tile.max.x + 10.0f;
  const float right = std::max(chevron.min.x - 6.0f, x0 + 20.0f);
  const zintu::Painter texts = clipped_painter(p, {{x0, card.min.y + 8.0f}, {right, card.max.y - 8.0f}});
  const FontSelection title_font = zintu::font_family_lookup(ui, 13.0f);
  const auto title_layout =
      one_row_text(ctx, fit_text_with_ellipsis(ctx, title, title_font, right - x0), title_font, t.text);
  paint_text(texts, {x0, card.min.y + 14.0f}, title_layout, t.text);
  const FontSelection hint_font = monospace(10.0f);
  const auto hint_layout =
      one_row_text(ctx, fit_text_with_ellipsis(ctx, hint, hint_font, right - x0), hint_font, t.text_muted);
  paint_text(texts, {x0, card.max.y - 15.0f - hint_layout->height}, hint_layout, t.text_muted);

  finish_pressable(ui, r, 10, t.accent);
  return r;
}

void startup_cards_row(Ui& ui, const StartupScreen& s, float card_width) {
  const zintu::Catalog& c = s.catalog;
  centred_row(ui, kCardHeight, 10.0f, [&](Ui& row) {
    if (startup_action_card(row, s.theme, zintu::hash_id_str(kCaptureCardId), zintu::Icon::Record,
                            c.tr(app_key("startup.capture_title")), card_width, s.capture_hint, true)
            .clicked) {
      s.requests.capture = true;
      s.requests.hide = true;
    }
    if (startup_action_card(row, s.theme, zintu::hash_id_str(kOpenCardId), zintu::Icon::FolderOpen, c.tr(app_key("startup.open_title")),
                            card_width, c.tr(app_key("startup.open_hint")), false)
            .clicked) {
      s.requests.open = true;  // the core hides the screen once the dialog returns a file
    }
  });
}

// [SECTION] Recent captures

// One remembered capture: file icon, name fitted to end 10 px before the packet count, the full path as the
// tooltip.
zintu::Response recent_capture_row(Ui& ui, const zintu::Theme& t, zintu::WidgetId id, std::string_view name,
                                   std::string_view path, std::uint64_t packets) {
  zintu::KitContext& ctx = *ui.ctx;
  const float width = std::max(zintu::available_size(ui).x, 180.0f);
  const zintu::Response r = allocate_pressable(ui, id, {width, kRecentRowHeight}, name);
  if (!r.visible) return r;
  const Rect& row = r.rect;
  const zintu::Painter& p = ui.painter;
  if (r.hovered) paint_rect(p, row, 6, t.hover, {});
  const float cy = row.center().y;
  const Rect icon = centred_square({row.min.x + 14.0f, cy}, 14.0f);
  paint_icon_in(p, zintu::Icon::DocumentCode, icon, r.hovered ? t.accent_strong : t.text_muted);

  const auto count = zintu::layout_text_galley(ctx, fmt::format("{} pkts", packets), monospace(10.5f), t.text_muted);
  const float count_left = row.max.x - 10.0f - count->width;
  paint_text(p, {count_left, cy - count->height * 0.5f}, count, t.text_muted);

  const float x0 = icon.max.x + 8.0f;
  const float right = std::max(count_left - 10.0f, x0 + 24.0f);
  const FontSelection name_font = proportional(12.0f);
  const auto name_layout =
      one_row_text(ctx, fit_text_with_ellipsis(ctx, name, name_font, right - x0), name_font, t.text);
  paint_text(clipped_painter(p, {{x0, row.min.y}, {right, row.max.y}}), {x0, cy - name_layout->height * 0.5f},
             name_layout, t.text);

  finish_pressable(ui, r, 6, t.accent);
  zintu::kit_tooltip_show(ui, r, path);
  return r;
}

void recent_captures_list(Ui& ui, const StartupScreen& s) {
  const float width = std::max(zintu::available_size(ui).x, 200.0f);
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::top_down();
  spec.max_rect = Rect{ui.cursor, {ui.cursor.x + width, ui.max_rect.max.y}};
  zintu::ui_child(ui, std::move(spec), [&](Ui& list) {
    zintu::ui_style_mut(list).spacing.item_spacing.y = 2.0f;
    const std::vector<RecentCapture>& recent = s.app.settings.recent_captures;
    for (std::size_t i = 0; i < std::min(recent.size(), kRecentRows); ++i) {
      const RecentCapture& entry = recent[i];
      const zintu::WidgetId id = zintu::id_of_text_and_index(kRecentRowId, i);
      if (recent_capture_row(list, s.theme, id, entry.name, entry.path, entry.packets).clicked) {
        s.actions.push_back(actions::OpenRecentCapture{entry.path});
        s.requests.hide = true;
      }
    }
  });
}

void recents_header(Ui& ui, const StartupScreen& s) {
  const zintu::Theme& t = s.theme;
  const FontSelection title_font = zintu::font_family_lookup(ui, 11.5f);
  const std::string_view title = s.catalog.tr(app_key("startup.recents_title"));
  const float height =
      std::max({zintu::layout_text_galley(*ui.ctx, title, title_font, t.text_muted)->height,
                zintu::button_metrics(t, zintu::ButtonSize::Small).height, ui.style->spacing.interact_size.y});
  centred_row(ui, height, ui.style->spacing.item_spacing.x, [&](Ui& row) {
    zintu::label(row, title, text_style(title_font, t.text_muted));
    if (s.app.settings.recent_captures.empty()) return;
    right_to_left_rest(row, [&](Ui& rest) {
      zintu::Button clear;
      clear.label = s.catalog.tr(app_key("startup.recents_clear"));
      clear.variant = zintu::ButtonVariant::Ghost;
      clear.size = zintu::ButtonSize::Small;
      clear.leading_icon = zintu::Icon::Trash;
      if (named_button(rest, kClearRegion, clear).clicked) s.actions.push_back(actions::ClearRecentCaptures{});
    });
  });
}

void recents_empty_text(Ui& ui, const StartupScreen& s) {
  const float width = std::max(zintu::available_size(ui).x, 200.0f);
  take_width(ui, width);
  zintu::label(ui, s.catalog.tr(app_key("startup.recents_empty")),
               text_style(proportional(11.5f), s.theme.text_muted, width));
}

// [SECTION] Body and footer

zintu::FrameSettings panel_frame(Color fill, Color stroke, std::uint8_t radius, zintu::FrameMargin margin) {
  zintu::FrameSettings f;
  f.fill = fill;
  f.stroke = {1.0f, stroke};
  f.corner_radius = zintu::CornerRadius::same(radius);
  f.inner_margin = margin;
  return f;
}

void startup_content(Ui& ui, const StartupScreen& s) {
  const zintu::Theme& t = s.theme;
  const float width = zintu::available_size(ui).x;
  take_width(ui, width);
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 12.0f;

  zintu::frame_show(ui,
                    panel_frame(zintu::rgb_hex(t.dark ? 0x0D131D : 0xF0F6FE),
                                zintu::color_scale(t.accent, t.dark ? 0.42f : 0.35f), 10, {14, 14, 12, 12}),
                    [&](Ui& hero) { startup_hero(hero, s); });

  const float card_width = std::max(std::floor((zintu::available_size(ui).x - 10.0f) / 2.0f), 140.0f);
  startup_cards_row(ui, s, card_width);

  zintu::horizontal_separator(ui, zintu::available_size(ui).x, zintu::color_scale(t.border, 0.75f));
  recents_header(ui, s);

  if (!s.app.settings.recent_captures.empty()) {
    zintu::frame_show(
        ui,
        panel_frame(zintu::rgb_hex(t.dark ? 0x0D1118 : 0xF6F8FB), zintu::color_scale(t.border, 0.65f), 8, {6, 6, 5, 5}),
        [&](Ui& panel) { recent_captures_list(panel, s); });
  } else {
    zintu::frame_show(ui, panel_frame(t.surface, zintu::color_scale(t.border, 0.55f), 8, {12, 12, 9, 9}),
                      [&](Ui& panel) { recents_empty_text(panel, s); });
  }
}

void startup_footer(Ui& row, const StartupScreen& s) {
  zintu::ui_style_mut(row).spacing.item_spacing.x = 8.0f;
  zintu::Button sample;
  sample.label = s.catalog.tr(app_key("startup.sample_title"));
  sample.variant = zintu::ButtonVariant::Ghost;
  sample.leading_icon = zintu::Icon::DocumentCode;
  if (named_button(row, kSampleRegion, sample).clicked) {
    s.requests.sample_requested = true;
    s.requests.footer_hide = true;
  }
  right_to_left_rest(row, [&](Ui& rest) {
    zintu::Button open_editor;  // continue_button
    open_editor.label = s.catalog.tr(app_key("startup.continue"));
    open_editor.variant = zintu::ButtonVariant::Primary;
    open_editor.leading_icon = zintu::Icon::ArrowRight;
    if (named_button(rest, kContinueRegion, open_editor).clicked) s.requests.footer_hide = true;
  });
}

}  // namespace
}  // namespace startup_screen

// [SECTION] Screen

void render_startup_screen(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  namespace parts = startup_screen;
  const zintu::Theme theme = zintu::theme_for_context(*ui.ctx);
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  parts::StartupRequests requests;
  const std::string capture_hint =
      fmt::format("{} \u00b7 {}", frame.app.capture_interface, catalog.tr(app_key("startup.capture_hint")));
  const parts::StartupScreen screen{frame.app, catalog, theme, capture_hint, requests, actions};

  zintu::ModalOptions options;
  options.id = zintu::hash_id_str(parts::kModalId);
  options.title = "PCAP Tindral";
  options.close_label = catalog.tr(app_key("startup.continue"));
  options.width = 580.0f;
  options.icon_tone = zintu::Tone::None;
  options.show_close = true;
  options.close_on_scrim_click = true;
  options.close_on_escape = true;
  options.measure_first = true;
  const zintu::ModalResponse shown = zintu::modal_show(
      ui, options, [&](zintu::Ui& body) { parts::startup_content(body, screen); },
      [&](zintu::Ui& footer) {
        modal_footer_row(footer, [&](zintu::Ui& row) { parts::startup_footer(row, screen); });
      });

  if (requests.capture) run_command(Command::StartLiveCapture, frame.app, form, actions);
  if (requests.open) run_command(Command::OpenCapture, frame.app, form, actions);
  if (requests.sample_requested) run_command(Command::OpenExampleCapture, frame.app, form, actions);
  if (shown.closed || requests.hide || requests.footer_hide) form.startup_visible = false;
}

}  // namespace tindral
