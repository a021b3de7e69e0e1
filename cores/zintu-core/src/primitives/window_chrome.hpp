// The window chrome of the borderless window: the three round window controls (minimise, maximise or restore,
// close), the title bar's drag area, the resize zones along the edges and corners, the window's rounded
// outline (the root hairline), its corner radius, and the measurement of the title bar's text pieces.
//
// [SECTION] Window controls
// [SECTION] Drag area and corner radius
// [SECTION] Resize edges and hairline
// [SECTION] Measuring
//
// The chrome only asks: window changes go to the shell as window commands (send_window_command), which it may
// ignore, and what the shell's hit test needs (the drag rectangle, the eight resize zones) is written into
// ctx.chrome, which the pass runner clears at the start of every pass. The chrome knows neither window system:
// on X11 the shell turns start-drag and begin-resize into a window-manager move, on Wayland it answers presses
// from the previous frame's ctx.chrome. Closing is the application's. UI thread only.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/language.hpp"
#include "primitives/color.hpp"
#include "primitives/context.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

// [SECTION] Window controls

// Control numbers (their ids' index), fixed; on screen left to right: minimise, maximise/restore, close.
enum class WindowControl : std::uint8_t { Close = 0, Minimize = 1, Maximize = 2 };

// Five colours of the live style (which install_theme derives from the theme).
struct WindowControlColors {
  Color background;  // the panel fill (background)
  Color text;
  Color weak_text;
  Color accent;  // the selection fill (accent): the focus ring
  Color border;  // the non-interactive outline (border)
  friend bool operator==(const WindowControlColors&, const WindowControlColors&) = default;
};

struct WindowControlLabels {
  std::string_view close;
  std::string_view minimize;
  std::string_view maximize;
  std::string_view restore;
  friend bool operator==(const WindowControlLabels&, const WindowControlLabels&) = default;
};

// The signal colours, and the colour of all three when drawn without colour.
inline constexpr Color kCloseColor = rgb_hex(0xFF5F57);
inline constexpr Color kMinimizeColor = rgb_hex(0xFEBC2E);
inline constexpr Color kMaximizeColor = rgb_hex(0x28C840);
inline constexpr Color kPlainControlColor = rgb_hex(0x55555C);

// The id of a control: the pair ("korvel-window-control", its number). Pure.
WidgetId window_control_id(WindowControl control) noexcept;

// Allocates a 55 × 26 area (hover only) and the three controls in it (20 × 26 hit rectangles round 6.5-radius
// dots 21 apart, sensing clicks and focus), paints them, shows each label as the control's tooltip and
// publishes it as its accessible name. A click (or keyboard activation) on minimise sends Minimize, on
// maximise/restore SetMaximized with !maximized; on close it sends nothing and the result is true. Returns
// true only in the frame the close control was clicked.
bool window_controls_show(Ui& ui, const WindowControlColors& colors, bool maximized, bool colored,
                          const WindowControlLabels& labels);

// The kit catalog's "window.close", "window.minimize", "window.maximize" and "window.restore" in the language,
// English where it lacks one. The texts are static. Never fails.
WindowControlLabels window_control_label(Language language) noexcept;

// The five colours of the context's current style (the toolkit's defaults before a theme is installed).
WindowControlColors window_control_colors(const KitContext& ctx);

// [SECTION] Drag area and corner radius

// Sends the window command that starts moving the window with the pointer.
void begin_window_drag(KitContext& ctx);

// The title bar's drag area, the one chrome call a title bar makes every pass: declares `rect` as this pass's
// drag rectangle in ctx.chrome (a second call widens it to the union), senses clicks and drags on it under
// `id` and calls begin_window_drag when a drag starts (a move starts once the pointer moved with the button
// held, so clicks and double clicks stay the caller's). A NaN or infinite rectangle declares nothing. Returns
// the response.
Response window_drag_area(Ui& ui, WidgetId id, const Rect& rect);

// 10, or 0 while the window is maximised or full screen.
float window_corner_radius(const KitContext& ctx);

// [SECTION] Resize edges and hairline

// The window's screen rectangle: the origin to the display size (NaN or negative sizes count as 0).
Rect window_screen_rect(const KitContext& ctx);

// Appends the eight resize zones of a window rectangle in the order the pointer is tested (corners 12 deep:
// NW, SW, NE, SE; then edges 7 deep: W, E, N, S), each with its direction and cursor, clipped to the window; a
// point belongs to the first zone that contains it (bounds inclusive), as the shell's hit test reads them.
// Nothing for a rectangle without a positive finite size.
void window_resize_zones(const Rect& window, std::vector<ResizeZone>& out);

// The first zone containing the point, or none (also for a NaN point). Pure.
std::optional<ResizeZone> resize_zone_at(std::span<const ResizeZone> zones, Vec2 point);

// While the window is neither maximised nor full screen: writes the eight zones into ctx.chrome; with the
// pointer in a zone sets its resize cursor for this frame and, when the primary button was pressed in this
// frame, calls `*on_resize` with the direction or, without one, sends BeginResize in that direction. While
// maximised or full screen it writes no zone and does nothing; an unknown or NaN pointer only writes the zones.
void handle_window_resize_edges(KitContext& ctx, const FnRef<void(ResizeDirection)>* on_resize = nullptr);

// The id of the hairline's layer ("korvel-root-hairline").
WidgetId root_hairline_layer_id() noexcept;

// While the window is neither maximised nor full screen: on a foreground layer of its own that takes no input
// (root_hairline_layer_id), the window's rectangle inset by 0.5, radius 10, outlined 1.0 wide in white at alpha
// 26 (premultiplied), no fill, in both themes. Otherwise nothing. `root` is the frame's root region.
void paint_root_hairline(Ui& root);

// [SECTION] Measuring

// The title bar's text pieces on one line in the region's button font (14 pt proportional without one):
// (w + 14 n + (n − 1), w) for n texts whose own widths sum to w; (0, 0) for none.
std::pair<float, float> measure_texts_width(Ui& ui, std::span<const std::string_view> texts);

}  // namespace zintu
