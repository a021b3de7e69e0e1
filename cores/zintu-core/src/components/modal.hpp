// The modal dialog: a rounded, shadowed window centred on the screen over a scrim, with a header (title,
// optional subtitle, optional icon tile, close button), a scrolled body and an optional footer. It holds no open
// state of its own: the caller draws it in every frame its window is open and stops when `closed` comes back
// (Escape, a click on the scrim, the close button).
//
// Two layers make it: the backdrop, a foreground layer over the whole screen that takes every click and drag
// (so nothing below gets the pointer) and paints the scrim, and the dialog above it (a child layer of the
// backdrop). While the dialog is the top-most modal, Tab and the arrow moves reach only the widgets inside it
// (focus_trap). The dialog keeps its size of the last pass under modal / "dialog", is centred with it, and asks
// for a repaint when its size moved by more than 0.5. A newly shown dialog fades in over the style's animation
// time, unless it is measured first or motion is reduced.
//
// Memory: modal / "footer-height" (float, absent 64), modal / "scrim-armed" (bool), modal / "dialog"
// (ModalLayerState). UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "components/button.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icons.hpp"
#include "primitives/ids.hpp"
#include "primitives/painter.hpp"
#include "primitives/response.hpp"

namespace zintu {

class KitContext;
struct Ui;
struct Theme;

struct ModalOptions {
  std::optional<float> max_height;  // unset: the usable screen height
  WidgetId id = 0;
  std::string_view title;
  std::string_view close_label;
  std::optional<std::string_view> subtitle;
  float width = 460.0f;
  Icon icon = kNoIcon;
  Tone icon_tone = Tone::None;  // None: no icon tile
  bool show_close = true;
  bool close_on_scrim_click = true;
  bool close_on_escape = true;
  bool measure_first = false;
};

struct ModalResponse {
  Rect rect;            // the dialog window's frame in this frame
  bool closed = false;  // the user asked to close it in this frame
};

// What the dialog keeps between passes under modal / "dialog".
struct ModalLayerState {
  Vec2 size;                 // the window frame's size in the last pass it was drawn
  std::uint64_t pass = 0;    // that pass
  double shown_at = 0.0;     // input time it was last newly shown
  friend bool operator==(const ModalLayerState&, const ModalLayerState&) = default;
};

inline constexpr std::string_view kMeasureReason = "measure startup dialog before presenting the workspace";

// Draws the dialog for this frame over the region's window; `content` draws the body in a region C wide (C =
// max(W - 36, 40)) with the normal item spacing, `footer` the footer row.
ModalResponse modal_show(Ui& ui, const ModalOptions& options, FnRef<void(Ui&)> content);
ModalResponse modal_show(Ui& ui, const ModalOptions& options, FnRef<void(Ui&)> content, FnRef<void(Ui&)> footer);

// The dialog's sizes on this screen: the window width W, the height limit H and the body's content width C.
// A NaN width or height counts as the usable room; W and H never exceed the usable room (C keeps its floor of
// 40, and the header its 40 + 32).
struct ModalSize {
  float width = 0.0f;
  float height = 0.0f;
  float content = 0.0f;
  friend bool operator==(const ModalSize&, const ModalSize&) = default;
};
ModalSize modal_size(const KitContext& ctx, const ModalOptions& options);

// The window shadow by the theme's mode (also the palette's).
Shadow modal_shadow(bool dark);
// The usable rectangle: the screen shrunk by 10 % per axis, at most 12 horizontally and 8 vertically, and at
// least 32 × 32.
Rect modal_screen_margins(const KitContext& ctx);
// The scrim click rule of `owner` (its armed flag under owner / "scrim-armed"): true when the scrim was clicked
// to close: a click the scrim reported outside `window`, or a release outside it after a press that armed (a
// press outside the window over nothing but the scrim or layers of background or middle order).
bool modal_scrim_click(KitContext& ctx, WidgetId owner, const Response& scrim, const Rect& window);
// The same rule for a scrim drawn as the layer `scrim_layer` (the palette's own scrim layer; the modal's is its
// backdrop): a press over that layer counts as over nothing but the scrim.
bool modal_scrim_click(KitContext& ctx, WidgetId owner, WidgetId scrim_layer, const Response& scrim,
                       const Rect& window);

// Whether the modal's backdrop was the top-most modal layer of the last pass (a modal not drawn there counts
// as top-most: it goes to the top when it shows).
bool modal_is_top_most(const KitContext& ctx, WidgetId modal);
// Whether any popup is open: Dear ImGui's popup stack (the select's and the menus' popups live there).
bool any_popup_open(const KitContext& ctx);

// Paints the whole screen within the painter's clip in black at `alpha`, rounded 10 (0 when the window is
// maximised or full screen). Paints only.
void paint_modal_scrim(const KitContext& ctx, const Painter& painter, std::uint8_t alpha);
// The header: title column, optional tile and close button in a frame (margins 18, 14, 14, 12) exactly
// `content_width` wide (the modal passes its window width); the close button sets `closed`. Returns the
// frame's response.
Response modal_header_frame(Ui& ui, const ModalOptions& options, const Theme& theme, bool& closed, float content_width);

}  // namespace zintu
