// The borderless window's own titlebar: the product mark and name, the five application menus, the capture's
// title with its modified marker, and the window controls; dragging it moves the window and a double click
// toggles maximisation.
//
// The titlebar is the pass's first top panel, "korvel-window-titlebar", 44 px high. Its content row is laid
// out once per pass by titlebar_layout from the measured widths: brand, menus, the capture title box (only
// where it fits, centred on the window and clamped between the menus and the controls) and the 55 px window
// controls at the right end. The drag area "korvel-titlebar-drag" covers the row between the menus and the
// controls (one item spacing before them, since their hit rectangles reach past their 55 px), so neither a
// menu button nor a control ever starts a window move; its rectangle is the one the
// shell's Wayland hit test reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/frame.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace tindral {

// The titlebar panel (the first top panel of the pass, 44 px) with the menus. Returns true when the window's
// close control was used in this pass; the shell then pushes CloseWindow.
bool render_menu_bar(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The ids of the panel and of its drag area.
zintu::WidgetId titlebar_panel_id() noexcept;
zintu::WidgetId titlebar_drag_id() noexcept;

// What the content row's layout is computed from.
struct TitlebarMeasures {
  zintu::Rect row;             // the panel's inner rectangle: the 26 px row
  float window_centre_x = 0;   // the centre of the window's content rectangle
  float item_spacing = 0;      // the horizontal item spacing of the row
  float brand_width = 0;       // what the brand uses (0: empty)
  float menus_width = 0;       // the titles' measure_texts_width total plus 12, or the width the bar's
                               // buttons took when that is more
  float title_width = 0;       // the trimmed capture title's width at 12 pt
  bool marker = false;         // the modified marker is shown
};

// Where the row's pieces go.
struct TitlebarLayout {
  zintu::Rect brand;                  // the brand's region (the titlebar's full height)
  zintu::Rect menus;                  // the menu bar's region
  std::optional<zintu::Rect> title;   // the capture title's box, when there is room for it
  zintu::Rect controls;               // the window controls, 55 px at the right end
  zintu::Rect drag;                   // the drag area: from the menus' right edge to one item spacing before
                                      // the controls
};

// The row's layout. The brand region runs from the row's left edge up to the controls less one item spacing;
// the menus follow the brand (one item spacing after a non-empty brand). The title box is shown only when the
// room from the menus' left edge to the brand region's right edge exceeds the menus' width plus 150; it starts
// no further left than 16 px after the menus, is min(title + 16 with the marker + 12, max(room, 80)) wide,
// centred on the window and clamped so that it ends 8 px before the controls' side of the room whenever it
// fits. Pure.
TitlebarLayout titlebar_layout(const TitlebarMeasures& m);

// Whether the capture counts as modified: a rule of the list is enabled, or the summary counts a dropped,
// payload-edited or reordered packet.
bool capture_modified(const App& app) noexcept;

// The capture title as the titlebar shows it: white space at both ends removed, invalid UTF-8 as U+FFFD and
// every control character (line breaks included) as a space, so it always lies on one line.
std::string titlebar_title_text(std::string_view title);

}  // namespace tindral
