// The root of the application's interface: one layout pass of the main window (theme, titlebar with the
// menus, status bar, toolbar, workspace, overlays or the startup screen, command palette, file-drop overlay,
// window edges), and the drawing helpers several screens share: the colour of a protocol or state tag, the
// header row of a panel section and the product mark.
//
// Every function here is a panel of the form in app/frame.hpp: it reads App through the frame view, edits the
// draft form and pushes actions; none of them calls the worker or changes App. UI thread only.
#pragma once

#include <optional>
#include <string_view>

#include "app/frame.hpp"
#include "primitives/color.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icons.hpp"

namespace zintu {
struct Painter;
struct Theme;
}  // namespace zintu

namespace tindral {

// Draws one pass of the whole window into the root region and appends what the user asked for to `actions`.
// The panels take their space in this order: titlebar (top, 44 px), status bar (bottom, 29 px), toolbar (top,
// 42 px); the workspace fills the rest.
void render_shell(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The colour of a protocol or state tag by its whole name, ASCII case ignored; the default colour for any
// other name. Pure.
zintu::Color tag_color(std::string_view name, bool dark);

// The header row of a panel section: an optional icon tile (kNoIcon: none), the title over an optional
// subtitle, and optional content at the right end of the row; a 10 px space follows the row.
void section_header(zintu::Ui& ui, const zintu::Theme& theme, zintu::Icon icon, bool emphasised,
                    std::string_view title, std::optional<std::string_view> subtitle,
                    zintu::FnRef<void(zintu::Ui&)>* right_content = nullptr);

// Paints the product mark into the square `rect`. Paints only.
void paint_product_mark(const zintu::Painter& painter, const zintu::Rect& rect);

}  // namespace tindral
