// Drawing helpers the Deliver page's painted parts share: the two font families at a size, a colour given with
// straight alpha, texts placed by an anchor, lines and circles (rectangles are ui/common's paint_rect), and a
// row of labels whose items sit centred across it. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "primitives/color.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"
#include "primitives/style.hpp"

namespace zintu {
struct Painter;
struct TextLayout;
struct Ui;
class KitContext;
}  // namespace zintu

namespace tindral::deliver_draw {

zintu::FontSelection mono(float size);
zintu::FontSelection prop(float size);
zintu::FontSelection strong(float size);  // the proportional family's emphasis weight

// rgba(r, g, b, a) with straight alpha, premultiplied.
zintu::Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// Where a text's anchor point lies on its box.
enum class Anchor : std::uint8_t { LeftTop, LeftCenter, LeftBottom, CenterBottom, RightBottom, RightCenter, Center };

std::shared_ptr<const zintu::TextLayout> text_layout(zintu::KitContext& ctx, std::string_view text,
                                                     const zintu::FontSelection& font, zintu::Color color);
// Lays the text out on one line and paints it with its anchor at `at`; returns its box.
zintu::Rect paint_text_at(const zintu::Painter& painter, zintu::Vec2 at, Anchor anchor, std::string_view text,
                          const zintu::FontSelection& font, zintu::Color color);

void line(const zintu::Painter& painter, zintu::Vec2 from, zintu::Vec2 to, float width, zintu::Color color);
void circle(const zintu::Painter& painter, zintu::Vec2 centre, float radius, zintu::Color fill, float stroke_width = 0,
            zintu::Color stroke = {});

zintu::Painter clipped(const zintu::Painter& painter, const zintu::Rect& clip);

// A left-to-right child over the rest of the width, `height` high (the interaction height when 0), its items
// centred across it, `spacing` apart.
void centred_row(zintu::Ui& ui, float height, float spacing, zintu::FnRef<void(zintu::Ui&)> content);
// The rest of a row laid out from its right end, items centred across it.
void right_rest(zintu::Ui& row, float spacing, zintu::FnRef<void(zintu::Ui&)> content);

// A child region of the fixed id `id` (not derived from the parent's), so that the widgets in it can be found
// from outside the pass; laid out as the parent is.
void named_region(zintu::Ui& ui, zintu::WidgetId id, zintu::FnRef<void(zintu::Ui&)> content);

}  // namespace tindral::deliver_draw
