/*
 * Draws the status strip and the fixed-height bottom panel that holds it. status_bar_show works
 * out the theme and the corner radius, then has the panel run status_bar_contents, which allocates
 * its rectangle first and places the pieces from it. The right-hand text is measured before the
 * message, because its share fixes where the marker and message must stop. Nothing is kept between
 * calls: widths and colours are derived again from the StatusBar and the theme.
 */
#include "components/status_bar/status_bar.hpp"

#include <algorithm>
#include <memory>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "components/item_scopes.hpp"
#include "components/panel.hpp"
#include "components/status_pieces.hpp"
#include "components/tooltip.hpp"
#include "primitives/a11y.hpp"
#include "primitives/fonts.hpp"
#include "primitives/icons.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

// Serves as the panel's size, minimum and maximum alike, which pins the height, and as the cap on
// what the contents allocate.
constexpr float kStatusBarHeight = 29.0f;

// The two factors say how far theme.text moves toward the tone's colour in a dark or a light
// theme; 0 would leave the text colour as it is.
struct StatusToneStyle {
  float mix_dark = 0.35f;
  float mix_light = 0.35f;
  Icon icon = kNoIcon;
};

StatusToneStyle status_tone_style(Tone tone) {
  switch (tone) {
    case Tone::Accent: return {0.35f, 0.65f, Icon::Info};
    case Tone::Success: return {0.32f, 0.62f, Icon::CheckCircle};
    case Tone::Warning: return {0.38f, 0.68f, Icon::Warning};
    case Tone::Danger: return {0.36f, 0.72f, Icon::Alert};
    default: return {0.35f, 0.35f, kNoIcon};
  }
}

// A tone accepted here gets the pill, which paints the icon from status_tone_style without
// checking it, so a new tone needs a case there too.
bool status_marked(Tone tone) { return tone != Tone::Neutral && tone != Tone::None; }

// A message is painted on one line: line feeds, tabs and other control characters become spaces (UTF-8 never
// uses these bytes inside a character). Copies only when there is one.
std::string_view status_one_line(std::string_view text, std::string& buffer) {
  // The cast matters where char is signed: bytes of a multi-byte character would be negative,
  // compare below 0x20 and be replaced by spaces.
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; };
  // The result views either `text` or `buffer`, so both must outlive it.
  if (std::none_of(text.begin(), text.end(), control)) return text;
  buffer.assign(text);
  std::replace_if(buffer.begin(), buffer.end(), control, ' ');
  return buffer;
}

// The right-hand text: `trailing`, else the non-empty segments joined with " · ".
std::string_view status_right_text(const StatusBar& bar, std::string& buffer) {
  // A `trailing` that is present but empty still wins, so the segments are then not shown.
  if (bar.trailing) return *bar.trailing;
  const std::vector<std::string_view> parts = non_empty_texts(bar.trailing_segments);
  if (parts.size() == 1) return parts.front();
  // With no parts left the join is empty, and the caller reserves no room on the right.
  buffer = fmt::format("{}", fmt::join(parts, " · "));
  return buffer;
}

}  // namespace

Color status_tone_color(const Theme& theme, Tone tone) {
  switch (tone) {
    case Tone::Accent: return theme.accent_strong;
    case Tone::Success: return theme.success;
    case Tone::Warning: return theme.warning;
    case Tone::Danger: return theme.danger;
    default: return theme.text_muted;
  }
}

Color status_message_color(const Theme& theme, Tone tone) {
  // For example, Warning moves the text 0.38 of the way to theme.warning in a dark theme and 0.68
  // in a light one.
  const StatusToneStyle s = status_tone_style(tone);
  return color_mix(theme.text, status_tone_color(theme, tone), theme.dark ? s.mix_dark : s.mix_light);
}

Response status_bar_contents(Ui& ui, const StatusBar& bar, const Theme& theme) {
  KitContext& ctx = *ui.ctx;
  const Vec2 room = available_size(ui);
  const Response r =
      allocate(ui, {sanitize_length(room.x), std::min(sanitize_length(room.y), kStatusBarHeight)}, Sense::hover());
  publish_widget_info(ctx, r, [&] { return labelled_info(WidgetKind::Label, r.enabled, bar.message); });
  // Painting and layout are skipped out of view; only a tooltip with detail is attached, since
  // whether the message would be cut has not been measured.
  if (!r.visible) {
    if (bar.detail) kit_tooltip_show_status(ui, r, fmt::format("{}\n{}", bar.message, *bar.detail));
    return r;
  }

  const float x0 = r.rect.min.x;
  const float x1 = r.rect.max.x;
  const float w_bar = sanitize_length(r.rect.width());
  const float c = r.rect.center().y;

  // The right-hand text takes at most half of the bar, with an 8 px gap before it.
  std::string joined;
  // `right` may view `joined`, so `joined` has to stay alive until the label has been shown.
  const std::string_view right = status_right_text(bar, joined);
  const FontSelection mono{std::string(kMonospace), 11.0f};
  const float t = right.empty() ? 0.0f : layout_text_galley(ctx, right, mono, theme.text_muted)->width;
  // In a bar 400 wide, a text of 250 gets 200 and one of 90 keeps 90; with the gap of 8 the
  // message side ends 208 or 98 before the right edge.
  const float share = std::min(w_bar * 0.5f, std::max(t, 0.0f));
  // No text means no gap. In a very narrow bar the gap shrinks to what the share leaves, so the
  // message side never ends left of x0.
  const float gap = share > 0.0f ? std::min(w_bar - share, 8.0f) : 0.0f;
  if (share > 0.0f) {
    const Rect right_rect{{x1 - share, r.rect.min.y}, {x1, r.rect.max.y}};
    ChildSpec spec;
    spec.id = id_of_parent_and_text(bar.id, "performance");
    spec.max_rect = right_rect;
    // Centred across (a label paints at the top of its rectangle, so it is not stretched over the height).
    spec.layout = Layout::centered(LayoutDir::RightToLeft);
    status_scope(ui, std::move(spec), [&](Ui& child) {
      status_bar_trailing_label(child, right_rect, right, mono, theme.text_muted);
    });
  }
  const float m = x1 - share - gap;

  // The message's room and colour by tone.
  const Tone tone = bar.tone;
  const bool pill = status_marked(tone);
  // The pill's icon ends at x0 + 19.5 and the dot at x0 + 6.7, so both starts leave clear space
  // before the text.
  const float start = x0 + (pill ? 26.0f : 14.0f);
  const float limit = pill ? std::min(x1, m) - 8.0f : std::min(x1, m);
  const float avail = std::max(limit - start, 0.0f);
  const Color colour = status_message_color(theme, tone);
  std::string flat;
  const std::string_view message = status_one_line(bar.message, flat);
  const FontSelection font{std::string(kProportional), 11.5f};
  // The uncut width: it sizes the pill and later decides whether the full message needs a tooltip.
  const float w = message.empty() ? 0.0f : layout_text_galley(ctx, message, font, colour)->width;

  // The marker: the tone's pill with its icon, or the neutral dot.
  if (pill) {
    const Color tone_colour = status_tone_color(theme, tone);
    // 26 before the text and 8 after it: a message 100 wide that fits gives a pill of 134. The cap
    // keeps the pill out of the right-hand text's share and gap.
    const float p = std::min(8.0f + std::min(w, avail) + 26.0f, std::max(m - x0, 0.0f));
    // The icon reaches 19.5 from the left edge, so a narrower pill could not hold it and neither
    // is drawn.
    if (p > 20.0f) {
      RectShape plate;
      plate.rect = {{x0, c - 10.5f}, {x0 + p, c + 10.5f}};
      plate.corner_radius = CornerRadius::same(6);
      plate.fill = color_scale(tone_colour, theme.dark ? 0.14f : 0.11f);
      plate.stroke = {1.0f, color_scale(tone_colour, theme.dark ? 0.36f : 0.32f)};
      plate.stroke_kind = StrokeKind::Inside;
      painter_add_shape(ui.painter, plate);
      paint_icon(status_tone_style(tone).icon, ui.painter, {{x0 + 6.5f, c - 6.5f}, {x0 + 19.5f, c + 6.5f}}, tone_colour);
    }
  } else {
    painter_add_shape(ui.painter, CircleShape{{x0 + 3.5f, c}, 3.2f, theme.text_muted, {}});
  }

  // The message, cut with "…" at its room and clipped to it.
  if (avail > 4.0f && !message.empty()) {
    const TextRun run{message, colour};
    TextWrap wrap;
    wrap.elide_width = avail;
    std::shared_ptr<const TextLayout> cut = layout_text_runs(ctx, std::span(&run, 1), font, wrap);
    // The clip is narrowed on a copy, leaving the region's own painter as it was.
    Painter clipped = ui.painter;
    clipped.clip_rect = rect_intersection({{start, r.rect.min.y}, {limit, r.rect.max.y}}, ui.clip_rect);
    TextShape shape;
    // Reads the layout's height, so it must come before the layout is moved into the shape.
    shape.pos = {start, c - cut->height * 0.5f};
    shape.fallback_color = colour;
    shape.layout = std::move(cut);
    painter_add_shape(clipped, std::move(shape));
  }

  if (bar.detail) {
    // The tooltip takes the message as given, with its line feeds, not the flattened copy painted
    // in the bar.
    kit_tooltip_show_status(ui, r, fmt::format("{}\n{}", bar.message, *bar.detail));
  } else if (w > avail + 0.5f) {
    kit_tooltip_show_status(ui, r, bar.message);
  }
  return r;
}

StatusBarResponse status_bar_show(Ui& ui, const StatusBar& bar) {
  const Theme theme = theme_for_ui(ui);
  const ViewportState v = viewport_maximized_fullscreen(*ui.ctx);
  const std::uint8_t corner = bar.round_bottom && !v.maximized && !v.fullscreen ? 10 : 0;
  PanelSettings s;
  s.id = bar.id;
  s.side = PanelSide::Bottom;
  s.size = kStatusBarHeight;
  s.min_size = kStatusBarHeight;
  s.max_size = kStatusBarHeight;
  s.inner_margin = {14, 12, 0, 0};
  s.fill = theme.surface;
  s.corner_radius = {0, 0, corner, corner};
  StatusBarResponse out;
  const PanelResult panel = panel_show(ui, s, [&](Ui& inner) { out.content = status_bar_contents(inner, bar, theme); });
  out.panel = panel.response;
  if (panel.response.visible) {
    // Half a pixel down, so the 1 px line covers exactly the panel's first pixel row. It is added
    // after the panel has run, with the outer region's painter.
    const float y = panel.rect.min.y + 0.5f;
    painter_add_shape(ui.painter, LineSegmentShape{{panel.rect.min.x, y}, {panel.rect.max.x, y}, {1.0f, theme.border}});
  }
  return out;
}

}  // namespace zintu
