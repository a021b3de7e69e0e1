/*
 * Draws a window's own controls and outline, and turns pointer input on them into window commands.
 * Minimizing, maximizing, moving and resizing go out through send_window_command, while a click on
 * close is only returned for the caller to act on. Drag areas and resize zones are recorded in the
 * context's chrome state as they are built. Edge resizing builds its zones from the display size,
 * finds the one under the pointer, and then sets the cursor or starts the resize. A maximized or
 * fullscreen window has square corners, no outline and no edge resizing.
 */
#include "primitives/window_chrome.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "components/layer_area.hpp"
#include "components/tooltip.hpp"
#include "i18n/kit_catalog.hpp"
#include "primitives/a11y.hpp"
#include "primitives/fonts.hpp"
#include "primitives/keys.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr float kControlRadius = 6.5f;
constexpr Color kGlyphColor = black_alpha(145);

bool chrome_finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Uncoloured controls share one plain colour. A pressed control has its channels scaled by 0.8, so
// 200 becomes 160, and gets a fixed alpha of 204 whatever the base colour had.
Color control_fill(WindowControl control, bool colored, bool pressed) {
  Color c = kPlainControlColor;
  if (colored) {
    c = control == WindowControl::Close ? kCloseColor : control == WindowControl::Minimize ? kMinimizeColor
                                                                                           : kMaximizeColor;
  }
  if (!pressed) return c;
  const auto darker = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(255.0f, std::round(v * 0.8f))); };
  return {darker(c.r), darker(c.g), darker(c.b), 204};
}

void paint_triangle(const Painter& p, Vec2 a, Vec2 b, Vec2 c) {
  PathShape tri;
  tri.points = {a, b, c};
  tri.closed = true;
  tri.fill = kGlyphColor;
  painter_add_shape(p, std::move(tri));
}

void paint_control_glyph(const Painter& p, WindowControl control, bool maximized, Vec2 c) {
  const float x = c.x;
  const float y = c.y;
  switch (control) {
    case WindowControl::Close:
      painter_add_shape(p, LineSegmentShape{{x - 2.25f, y - 2.25f}, {x + 2.25f, y + 2.25f}, {1.1f, kGlyphColor}});
      painter_add_shape(p, LineSegmentShape{{x - 2.25f, y + 2.25f}, {x + 2.25f, y - 2.25f}, {1.1f, kGlyphColor}});
      break;
    case WindowControl::Minimize:
      painter_add_shape(p, LineSegmentShape{{x - 2.65f, y}, {x + 2.65f, y}, {1.2f, kGlyphColor}});
      break;
    case WindowControl::Maximize:
      // Both forms are two right triangles mirrored through the centre. Here the right angles lie
      // at the outer corners, 2.45 from the centre on each axis; in the restore form they lie 0.55
      // from it, so the arrows point inward.
      if (!maximized) {  // outward
        paint_triangle(p, {x - 2.45f, y - 0.55f}, {x - 2.45f, y - 2.45f}, {x - 0.55f, y - 2.45f});
        paint_triangle(p, {x + 2.45f, y + 0.55f}, {x + 2.45f, y + 2.45f}, {x + 0.55f, y + 2.45f});
      } else {  // inward: restore
        paint_triangle(p, {x - 0.55f, y - 2.45f}, {x - 0.55f, y - 0.55f}, {x - 2.45f, y - 0.55f});
        paint_triangle(p, {x + 0.55f, y + 2.45f}, {x + 0.55f, y + 0.55f}, {x + 2.45f, y + 0.55f});
      }
      break;
  }
}

}  // namespace

// [SECTION] Window controls

WidgetId window_control_id(WindowControl control) noexcept {
  // The id comes from the enum value alone, not from the region, so a control can be found without
  // its Ui. Renumbering the enum changes the ids, and two sets of controls in one pass would share
  // them.
  return id_of_text_and_index("korvel-window-control", static_cast<std::uint8_t>(control));
}

bool window_controls_show(Ui& ui, const WindowControlColors& colors, bool maximized, bool colored,
                          const WindowControlLabels& labels) {
  KitContext& ctx = *ui.ctx;
  // The width fits three discs of radius 6.5 set 21 apart: centres at 6.5, 27.5 and 48.5, with the
  // last disc ending at 55. This allocation alone moves the cursor; the controls are sensed on top
  // of it.
  const Response area = allocate(ui, {55.0f, 26.0f}, Sense::hover());
  static constexpr std::array<WindowControl, 3> kOrder{WindowControl::Minimize, WindowControl::Maximize,
                                                      WindowControl::Close};
  std::array<Response, 3> controls;
  std::array<Vec2, 3> centres;
  bool any_hovered = area.hovered;
  // All three are sensed before any is painted, because hovering one shows the glyphs of all;
  // painting in this loop would leave the earlier ones a step behind.
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    centres[i] = {area.rect.min.x + 21.0f * static_cast<float>(i) + kControlRadius, area.rect.center().y};
    // Hit areas are 20 wide at a step of 21, so neighbours never overlap. The outer two reach 3.5
    // beyond the allocated area on either side, which widens the region's used rectangle too.
    const Rect hit{{centres[i].x - 10.0f, centres[i].y - 13.0f}, {centres[i].x + 10.0f, centres[i].y + 13.0f}};
    controls[i] = allocate_rect(ui, window_control_id(kOrder[i]), hit, Sense::click_and_focus());
    any_hovered = any_hovered || controls[i].hovered;
  }

  bool closed = false;
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    const WindowControl control = kOrder[i];
    const Response& r = controls[i];
    const std::string_view text = control == WindowControl::Close      ? labels.close
                                  : control == WindowControl::Minimize ? labels.minimize
                                  : maximized                          ? labels.restore
                                                                       : labels.maximize;
    if (r.visible) {
      const Vec2 c = centres[i];
      painter_add_shape(ui.painter, CircleShape{c, kControlRadius, control_fill(control, colored, r.pressed), {}});
      painter_add_shape(ui.painter, CircleShape{c, kControlRadius, kTransparent, {0.75f, black_alpha(colored ? 36 : 24)}});
      if (r.has_focus) painter_add_shape(ui.painter, CircleShape{c, 5.5f, kTransparent, {1.5f, colors.accent}});
      // Pointer hover shows every glyph, while keyboard focus shows only the focused control's.
      if (any_hovered || r.has_focus) paint_control_glyph(ui.painter, control, maximized, c);
    }
    kit_tooltip_show_window_control(ui, r, text);
    publish_widget_info(ctx, r, [&] { return labelled_info(WidgetKind::Button, r.enabled, text); });
    // Tooltip and widget info come before this test, so they are handled for every control,
    // clicked or not.
    if (!r.clicked) continue;
    switch (control) {
      case WindowControl::Minimize: send_window_command(ctx, {WindowCommandKind::Minimize}); break;
      case WindowControl::Maximize:
        // The command is filled by position, so a direction has to be given to reach the flag
        // after it. The flag asks for the opposite of the state the caller passed in.
        send_window_command(ctx, {WindowCommandKind::SetMaximized, ResizeDirection::North, !maximized});
        break;
      case WindowControl::Close: closed = true; break;
    }
  }
  return closed;
}

WindowControlLabels window_control_label(Language language) noexcept {
  const Catalog catalog = kit_catalog(language);
  // The labels fill the struct by position: this order must follow its fields.
  return {catalog.tr(kit_key("window.close")), catalog.tr(kit_key("window.minimize")),
          catalog.tr(kit_key("window.maximize")), catalog.tr(kit_key("window.restore"))};
}

WindowControlColors window_control_colors(const KitContext& ctx) {
  const std::shared_ptr<const KitStyle>& style = current_style(ctx);
  // Derived from the context's current style instead of the installed theme, so this works when no
  // theme was installed; a context without a style uses the kit default.
  const Theme t = theme_from_style(style ? *style : default_kit_style(true));
  return {t.background, t.text, t.text_muted, t.accent, t.border};
}

// [SECTION] Drag area and corner radius

void begin_window_drag(KitContext& ctx) { send_window_command(ctx, {WindowCommandKind::StartDrag}); }

Response window_drag_area(Ui& ui, WidgetId id, const Rect& rect) {
  // A rectangle with a NaN or infinite coordinate is dropped before it can spoil the recorded drag
  // area, and nothing is sensed or registered for it.
  if (!chrome_finite(rect.min) || !chrome_finite(rect.max)) return {};
  KitContext& ctx = *ui.ctx;
  // Several areas are kept as one bounding rectangle, so any gap between two of them counts as
  // part of it.
  ctx.chrome.drag_rect = ctx.chrome.drag_rect ? rect_union(*ctx.chrome.drag_rect, rect) : rect;
  const Response r = allocate_rect(ui, id, rect, Sense{true, true, false});
  // drag_started comes once, after the pointer has passed ImGui's drag threshold, so a plain click
  // does not move the window.
  if (r.drag_started) begin_window_drag(ctx);
  return r;
}

float window_corner_radius(const KitContext& ctx) {
  const ViewportState v = viewport_maximized_fullscreen(ctx);
  // The 10 matches the corner radius of the outline in paint_root_hairline; change both together.
  return v.maximized || v.fullscreen ? 0.0f : 10.0f;
}

// [SECTION] Resize edges and hairline

Rect window_screen_rect(const KitContext& ctx) {
  // The window's own top left corner is the origin. A bad size counts as 0, which leaves a
  // rectangle that the callers here reject as not positive.
  return {{0.0f, 0.0f}, {sanitize_length(ctx.display_size.x), sanitize_length(ctx.display_size.y)}};
}

// Appends to `out` without clearing it. Corners come before edges because resize_zone_at takes the
// first match: the point (3, 3) of a window at the origin lies in the NorthWest, West and North
// zones, and must resolve to NorthWest.
void window_resize_zones(const Rect& w, std::vector<ResizeZone>& out) {
  if (!chrome_finite(w.min) || !chrome_finite(w.max) || !w.is_positive()) return;
  const float l = w.min.x;
  const float t = w.min.y;
  const float r = w.max.x;
  const float b = w.max.y;
  // Keeps the east corners from covering the west ones in a narrow window: at a width of 20 they
  // start at 12, not at 8.
  const float east_corner = std::max(l + 12.0f, r - 12.0f);
  const ResizeZone zones[8] = {
      {{{l, t}, {l + 12.0f, t + 12.0f}}, ResizeDirection::NorthWest, CursorShape::ResizeNwSe},
      {{{l, b - 12.0f}, {l + 12.0f, b}}, ResizeDirection::SouthWest, CursorShape::ResizeNeSw},
      {{{east_corner, t}, {r, t + 12.0f}}, ResizeDirection::NorthEast, CursorShape::ResizeNeSw},
      {{{east_corner, b - 12.0f}, {r, b}}, ResizeDirection::SouthEast, CursorShape::ResizeNwSe},
      {{{l, t}, {l + 7.0f, b}}, ResizeDirection::West, CursorShape::ResizeHorizontal},
      {{{r - 7.0f, t}, {r, b}}, ResizeDirection::East, CursorShape::ResizeHorizontal},
      {{{l, t}, {r, t + 7.0f}}, ResizeDirection::North, CursorShape::ResizeVertical},
      {{{l, b - 7.0f}, {r, b}}, ResizeDirection::South, CursorShape::ResizeVertical},
  };
  for (ResizeZone z : zones) {
    // In a low window the zones would stick out: at a height of 8 the SouthWest corner would start
    // 4 above the top, and is cut back to it.
    z.rect = rect_intersection(z.rect, w);
    out.push_back(z);
  }
}

std::optional<ResizeZone> resize_zone_at(std::span<const ResizeZone> zones, Vec2 point) {
  if (!chrome_finite(point)) return std::nullopt;
  for (const ResizeZone& z : zones) {
    if (z.rect.contains(point)) return z;
  }
  return std::nullopt;
}

void handle_window_resize_edges(KitContext& ctx, const FnRef<void(ResizeDirection)>* on_resize) {
  const ViewportInfo v = viewport_info_read(ctx);
  if (v.maximized || v.fullscreen) return;
  // The list lives in the context and is refilled in place, reusing its storage. It is built
  // before the pointer is checked, so it is up to date even when there is no pointer.
  std::vector<ResizeZone>& zones = ctx.chrome.resize_zones;
  zones.clear();
  window_resize_zones(window_screen_rect(ctx), zones);
  if (!v.pointer) return;
  const std::optional<ResizeZone> zone = resize_zone_at(zones, *v.pointer);
  if (!zone) return;
  set_cursor(ctx, zone->cursor);
  if (!v.primary_pressed) return;
  // A callback replaces the command entirely; pass null to have the resize sent to the window.
  if (on_resize != nullptr) {
    (*on_resize)(zone->direction);
  } else {
    send_window_command(ctx, {WindowCommandKind::BeginResize, zone->direction});
  }
}

WidgetId root_hairline_layer_id() noexcept { return hash_id_str("korvel-root-hairline"); }

void paint_root_hairline(Ui& root) {
  KitContext& ctx = *root.ctx;
  const ViewportState v = viewport_maximized_fullscreen(ctx);
  const Rect screen = window_screen_rect(ctx);
  if (v.maximized || v.fullscreen || !screen.is_positive()) return;
  LayerSettings layer;
  layer.id = root_hairline_layer_id();
  layer.order = LayerOrder::Foreground;
  // The layer lies over the whole window, so it must leave the pointer to the widgets beneath.
  layer.interactable = false;
  layer_area_show(root, layer, [&](Ui& area) {
    // The clip is widened on a copy of the painter, so the outline can reach the window's edges
    // while the layer's own painter keeps its clip.
    Painter p = area.painter;
    p.clip_rect = screen;
    RectShape outline;
    // The half-pixel inset puts a stroke of width 1 exactly on the outermost pixels: centred on
    // 0.5 it covers 0 to 1, and in a window 800 wide the right side covers 799 to 800.
    outline.rect = {{0.5f, 0.5f}, {screen.max.x - 0.5f, screen.max.y - 0.5f}};
    outline.corner_radius = CornerRadius::same(10);
    outline.stroke = {1.0f, Color{26, 26, 26, 26}};
    outline.stroke_kind = StrokeKind::Middle;
    painter_add_shape(p, outline);
  });
}

// [SECTION] Measuring

std::pair<float, float> measure_texts_width(Ui& ui, std::span<const std::string_view> texts) {
  // Returning early also keeps the gap count below from becoming -1.
  if (texts.empty()) return {0.0f, 0.0f};
  // With no style the conditional makes a temporary, which the const reference keeps alive to the
  // end of the function.
  const std::optional<FontSelection>& button =
      ui.style ? ui.style->text.text_styles[static_cast<std::size_t>(TextStyle::Button)] : std::nullopt;
  const FontSelection font = button.value_or(FontSelection{std::string(kProportional), 14.0f});
  float sum = 0.0f;
  for (const std::string_view text : texts) sum += layout_text_galley(*ui.ctx, text, font, kPlaceholderColor)->width;
  const auto n = static_cast<float>(texts.size());
  // The first value adds 14 for each text and 1 between neighbours, the second is the bare text
  // width. Texts of 30, 40 and 50 give 120 + 42 + 2 = 164, and 120.
  return {sum + 14.0f * n + (n - 1.0f), sum};
}

}  // namespace zintu
