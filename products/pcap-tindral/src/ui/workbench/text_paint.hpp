// One-line texts painted at an anchor, the way the workbench's hand-drawn rows and strips place their words:
// left, centre or right of the anchor, vertically centred on it or hanging from it, optionally cut with "…" to
// a width and clipped to a rectangle. Painting only; UI thread, inside a pass.
#pragma once

#include <optional>
#include <string_view>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/style.hpp"

namespace zintu {
struct Ui;
}  // namespace zintu

namespace tindral {

enum class TextAnchor : unsigned char { Left, Center, Right };

struct TextPlacement {
  TextAnchor horizontal = TextAnchor::Left;
  bool centre_vertically = true;          // else the text's top is at the anchor
  std::optional<float> elide_width;       // cut with "…" to this width
  std::optional<zintu::Rect> clip;        // painted only inside this rectangle (and the region's clip)
};

// The font of the given family and size; `strong` takes the region's emphasis family for the size.
zintu::FontSelection workbench_font(const zintu::Ui& ui, float size, bool monospace, bool strong = false);

// Paints `text` at `anchor`; returns its width. Line feeds and other control characters are laid out as the
// kit lays out any text on one line.
float paint_text_at(zintu::Ui& ui, zintu::Vec2 anchor, std::string_view text, const zintu::FontSelection& font,
                    zintu::Color color, const TextPlacement& placement = {});

// The width of `text` on one line in the font.
float text_width(zintu::Ui& ui, std::string_view text, const zintu::FontSelection& font);

}  // namespace tindral
