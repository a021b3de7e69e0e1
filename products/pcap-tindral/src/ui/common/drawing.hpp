// The drawing helpers several screens share: the colour of a protocol or state tag, the header row of a panel
// section and the product mark. Light on purpose: every screen's file includes it. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "primitives/color.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icons.hpp"

namespace zintu {
struct CornerRadius;
struct Painter;
struct Stroke;
struct Theme;
struct Ui;
}  // namespace zintu

namespace tindral {

// The colour of a protocol or state tag by its whole name, ASCII case ignored; the default colour for any
// other name. Pure.
zintu::Color tag_color(std::string_view name, bool dark);

// The header row of a panel section: an optional icon tile (kNoIcon: none), the title over an optional
// subtitle, and optional content at the right end of the row; a 10 px space follows the row.
void section_header(zintu::Ui& ui, const zintu::Theme& theme, zintu::Icon icon, bool emphasised,
                    std::string_view title, std::optional<std::string_view> subtitle,
                    zintu::FnRef<void(zintu::Ui&)>* right_content = nullptr);

// A rectangle with one corner radius, filled, and stroked inside its edge too in the second form; the third
// gives each corner its own radius.
void paint_rect(const zintu::Painter& painter, const zintu::Rect& rect, std::uint8_t radius, zintu::Color fill);
void paint_rect(const zintu::Painter& painter, const zintu::Rect& rect, std::uint8_t radius, zintu::Color fill,
                const zintu::Stroke& stroke);
void paint_rect(const zintu::Painter& painter, const zintu::Rect& rect, const zintu::CornerRadius& corners,
                zintu::Color fill);

// Paints the product mark into the square `rect`. Paints only.
void paint_product_mark(const zintu::Painter& painter, const zintu::Rect& rect);

}  // namespace tindral
