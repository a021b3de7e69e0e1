// Sections: Tag colours · Section header · Product mark.
#include "ui/common/drawing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "components/label.hpp"
#include "primitives/color.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/icons.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace tindral {

// [SECTION] Tag colours

namespace {

struct TagColorRow {
  // Must stay in upper case, because the lookup folds only the searched name and a lower-case
  // entry would never match.
  std::string_view name;  // upper case
  zintu::Color dark;
  zintu::Color light;
};

constexpr std::array<TagColorRow, 7> kTagColors{{
    {"TLS", zintu::rgb_hex(0xC084FC), zintu::rgb_hex(0x7E22CE)},
    {"DNS", zintu::rgb_hex(0x38BDF8), zintu::rgb_hex(0x0369A1)},
    {"TCP", zintu::rgb_hex(0x34D399), zintu::rgb_hex(0x047857)},
    {"UDP", zintu::rgb_hex(0xFBBF24), zintu::rgb_hex(0xB45309)},
    {"ARP", zintu::rgb_hex(0xF87171), zintu::rgb_hex(0xB91C1C)},
    {"HTTP", zintu::rgb_hex(0x60A5FA), zintu::rgb_hex(0x1D4ED8)},
    {"ICMP", zintu::rgb_hex(0xF87171), zintu::rgb_hex(0xB91C1C)},
}};

constexpr zintu::Color kTagDefaultDark = zintu::rgb_hex(0x94A3B8);
constexpr zintu::Color kTagDefaultLight = zintu::rgb_hex(0x475569);

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The size test comes first because std::equal with three iterators reads as many characters from
// the second text as the first one has. It also makes the match a whole-name one: "TLSv1.2" does
// not match "TLS".
bool equals_ascii_upper(std::string_view name, std::string_view upper) {
  return name.size() == upper.size() &&
         std::equal(name.begin(), name.end(), upper.begin(), [](char a, char b) { return ascii_upper(a) == b; });
}

}  // namespace

// Scans the table from the top and ignores ASCII case, so "http" and "HTTP" get the same colour. A
// name that is not in the table gets the slate default for the chosen mode.
zintu::Color tag_color(std::string_view name, bool dark) {
  for (const TagColorRow& row : kTagColors) {
    if (equals_ascii_upper(name, row.name)) return dark ? row.dark : row.light;
  }
  return dark ? kTagDefaultDark : kTagDefaultLight;
}

// [SECTION] Section header

namespace {

constexpr float kHeaderTile = 28.0f;
constexpr float kHeaderTitleSize = 13.5f;
constexpr float kHeaderSubtitleSize = 12.0f;
// Used both when the column is measured and as the column's item spacing; the two must agree, or
// the text would not fit the height reserved for it.
constexpr float kHeaderColumnGap = 2.0f;

}  // namespace

// Measures the text first to fix the row height, then lays out the icon tile, the right-hand
// content and the title column inside that row. A null right_content leaves the title the full
// remaining width. Without a context nothing can be measured, so nothing is drawn.
void section_header(zintu::Ui& ui, const zintu::Theme& theme, zintu::Icon icon, bool emphasised,
                    std::string_view title, std::optional<std::string_view> subtitle,
                    zintu::FnRef<void(zintu::Ui&)>* right_content) {
  if (ui.ctx == nullptr) return;
  const zintu::FontSelection title_font = zintu::font_family_lookup(ui, kHeaderTitleSize);
  const zintu::FontSelection subtitle_font{std::string(zintu::kProportional), kHeaderSubtitleSize};
  // The row is as high as its tallest piece, so that centring works inside it rather than in the whole
  // remaining height of the parent.
  float column_height = zintu::layout_text_galley(*ui.ctx, title, title_font, theme.text)->height;
  if (subtitle) {
    column_height +=
        kHeaderColumnGap + zintu::layout_text_galley(*ui.ctx, *subtitle, subtitle_font, theme.text_muted)->height;
  }
  // With an icon the row is at least 28 high; without one, the text alone decides.
  const float row_height = std::max(icon != zintu::kNoIcon ? kHeaderTile : 0.0f, column_height);
  const zintu::Rect room = zintu::ui_remaining_rect(ui);

  zintu::ChildSpec row;
  row.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  row.max_rect = zintu::Rect{room.min, {room.max.x, room.min.y + row_height}};
  zintu::ui_child(ui, std::move(row), [&](zintu::Ui& r) {
    // Automatic spacing is turned off, so the 5 added after the tile is the whole gap between icon
    // and text.
    zintu::ui_style_mut(r).spacing.item_spacing.x = 0.0f;
    if (icon != zintu::kNoIcon) {
      const zintu::Response tile = zintu::allocate(r, {kHeaderTile, kHeaderTile}, zintu::Sense::hover());
      // The tile's room is allocated before this test, so skipping the painting does not shift the
      // title.
      if (tile.visible) {
        zintu::RectShape fill;
        fill.rect = tile.rect;
        fill.corner_radius = zintu::CornerRadius::same(7);
        fill.fill = zintu::color_mix(theme.surface, theme.accent, emphasised ? 0.14f : 0.09f);
        zintu::painter_add_shape(r.painter, std::move(fill));
        const zintu::Vec2 c = tile.rect.center();
        // The icon box reaches 7.25 to each side of the centre, a 14.5 square inside the 28 tile.
        zintu::paint_icon(icon, r.painter, {{c.x - 7.25f, c.y - 7.25f}, {c.x + 7.25f, c.y + 7.25f}},
                          zintu::color_mix(theme.accent_strong, theme.text, 0.28f));
      }
      r.cursor.x += 5.0f;
    }
    // The right end first, so the title is cut to the room it leaves.
    zintu::Rect column_room = zintu::ui_remaining_rect(r);
    if (right_content != nullptr) {
      zintu::ChildSpec end;
      end.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
      end.max_rect = column_room;
      if (const auto used = zintu::ui_child_content(r, std::move(end), *right_content)) {
        // Keeps 8 free between the title and the right-hand content: if that content starts at x =
        // 240, the title's room ends at 232. The lower bound stops the width from going negative
        // when the content takes all the room.
        column_room.max.x = std::max(column_room.min.x, used->min.x - 8.0f);
      }
    }
    zintu::ChildSpec column;
    column.layout = zintu::Layout::top_down();
    // Splits the spare height evenly: a 20 high column in a 28 high row starts 4 below the row's
    // top.
    const float top = column_room.min.y + (column_room.height() - column_height) * 0.5f;
    column.max_rect = zintu::Rect{{column_room.min.x, top}, {column_room.max.x, top + column_height}};
    zintu::ui_child(r, std::move(column), [&](zintu::Ui& col) {
      zintu::ui_style_mut(col).spacing.item_spacing.y = kHeaderColumnGap;
      const float width = zintu::available_size(col).x;
      zintu::LabelOptions line;
      line.font = title_font;
      line.color = theme.text;
      line.elide_width = width;
      zintu::label(col, title, line);
      if (subtitle) {
        // The same options are reused for the second line, so the subtitle keeps the elide width
        // set for the title.
        line.font = subtitle_font;
        line.color = theme.text_muted;
        zintu::label(col, *subtitle, line);
      }
    });
  });
  // Leaves a gap of 10 under the header before whatever the caller lays out next.
  ui.cursor.y += 10.0f;
}

// [SECTION] Product mark

void paint_rect(const zintu::Painter& painter, const zintu::Rect& rect, std::uint8_t radius, zintu::Color fill) {
  paint_rect(painter, rect, radius, fill, zintu::Stroke{});
}

void paint_rect(const zintu::Painter& painter, const zintu::Rect& rect, std::uint8_t radius, zintu::Color fill,
                const zintu::Stroke& stroke) {
  zintu::RectShape shape;
  shape.rect = rect;
  shape.corner_radius = zintu::CornerRadius::same(radius);
  shape.fill = fill;
  shape.stroke = stroke;
  zintu::painter_add_shape(painter, std::move(shape));
}

// This overload takes the rounding of each corner separately and leaves the shape's stroke at its
// default.
void paint_rect(const zintu::Painter& painter, const zintu::Rect& rect, const zintu::CornerRadius& corners,
                zintu::Color fill) {
  zintu::RectShape shape;
  shape.rect = rect;
  shape.corner_radius = corners;
  shape.fill = fill;
  zintu::painter_add_shape(painter, std::move(shape));
}

namespace {

}  // namespace

void paint_product_mark(const zintu::Painter& painter, const zintu::Rect& rect) {
  const float w = rect.width();
  const float h = rect.height();
  // Rejects empty, inverted and non-finite rectangles before their sizes reach the rounding and
  // the radius cast.
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0.0f || h <= 0.0f) return;
  // The tile, then its faint outline.
  const auto radius = static_cast<std::uint8_t>(std::lround(std::clamp(0.24f * w, 3.0f, 12.0f)));
  // The radius follows the width within 3 to 12: a width of 32 gives 7.68, rounded to 8. The upper
  // limit also keeps the value within the range of std::uint8_t.
  paint_rect(painter, rect, radius, zintu::rgb_hex(0x111622));
  paint_rect(painter, rect, radius, {}, {1.0f, zintu::color_from_straight(255, 255, 255, 28)});
  // The sheet, tinted and outlined in sky blue.
  const float d = 0.18f * w;
  const float iw = w - 2.0f * d;
  const float ih = h - 2.0f * d;
  // In a 100 by 100 tile, d is 18 and iw and ih are 64, so the sheet runs from (18, 21.84) to
  // (73.04, 76.88). The larger cut on the right leaves room for the stroke to rise past the sheet.
  const zintu::Rect sheet{{rect.min.x + d, rect.min.y + d + 0.06f * ih},
                          {rect.max.x - d - 0.14f * iw, rect.max.y - d - 0.08f * ih}};
  constexpr zintu::Color kSheet = zintu::rgb_hex(0x38BDF8);
  paint_rect(painter, sheet, 2, zintu::color_from_straight(kSheet.r, kSheet.g, kSheet.b, 38));
  paint_rect(painter, sheet, 2, {}, {1.2f, kSheet});
  // The rising stroke and the dot.
  const zintu::Vec2 from{rect.min.x + 0.2f * w, rect.max.y - 0.22f * h};
  // Screen y grows downwards, so the line climbs from lower left to upper right: from (20, 78) to
  // (82, 20) in a 100 by 100 tile.
  const zintu::Vec2 to{rect.max.x - d, rect.min.y + 0.2f * h};
  // The minimum thickness of 2 takes over below a width of about 16.7, so the stroke stays visible
  // in a small mark.
  zintu::painter_add_shape(painter,
                           zintu::LineSegmentShape{from, to, {std::max(0.12f * w, 2.0f), zintu::rgb_hex(0xFB7185)}});
  const zintu::Vec2 dot{rect.min.x + 0.34f * w, rect.min.y + 0.36f * h};
  // The dot's radius has a floor too, 1.4, which applies below a width of 17.5.
  zintu::painter_add_shape(painter, zintu::CircleShape{dot, std::max(0.08f * w, 1.4f), zintu::rgb_hex(0xFACC15), {}});
}

}  // namespace tindral
