// The content pieces of the composite widgets built here: the palette's footer count and query edit, and the
// status bar's segment.
#include <gtest/gtest.h>

#include <string>

#include "components/command_palette/palette_pieces.hpp"
#include "components/status_pieces.hpp"
#include "primitives/focus.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace composite_pieces_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

TEST(PaletteFooter, CountTextAndLabel) {
  EXPECT_EQ(palette_count_text(1), "1 command");
  EXPECT_EQ(palette_count_text(0), "0 commands");
  EXPECT_EQ(palette_count_text(12), "12 commands");
  // A caller's formatter supplies the whole text, number included, so other languages are not
  // bound to the English singular and plural.
  EXPECT_EQ(palette_count_text(3, [](std::size_t n) { return std::to_string(n) + " Befehle"; }), "3 Befehle");

  HeadlessKit kit;
  const Color muted{90, 90, 90, 255};
  kit.frame([&](Ui& ui) { palette_footer_count(ui, palette_count_text(12), muted); });
  // Must stop the test on failure, since the next line indexes the first shape.
  ASSERT_EQ(kit.shapes().size(), 1u);
  const auto& text = std::get<TextShape>(kit.shapes()[0]);
  EXPECT_EQ(text.layout->text, "12 commands");
  EXPECT_EQ(text.layout->size, 11.0f);
  EXPECT_EQ(text.fallback_color, muted);
}

// The edit's id is derived from the palette's id. Focus is requested with the id from the response
// but released with the palette's id, so the final check passes only if both lead to the same
// edit.
TEST(PaletteQueryEdit, EditsTheQueryUnderTheIdThePaletteReleases) {
  HeadlessKit kit;
  const WidgetId palette = hash_id_str("pcap-command-palette");
  std::string query;
  Response r;
  const auto draw = [&](Ui& ui) {
    r = palette_query_edit(ui, palette, query, "Type a command", Color{1, 2, 3, 255}, 420.0f);
  };
  kit.frame(draw);
  EXPECT_EQ(r.id, palette_query_id(palette));
  EXPECT_EQ(r.rect.width(), 420.0f);
  // The first frame is needed before this, as the response id is not known until the edit has been
  // drawn.
  focus_request(kit.ctx(), r.id);
  kit.frame(draw);
  kit.input().text("open");
  kit.frame(draw);
  kit.frame(draw);
  EXPECT_EQ(query, "open");
  palette_query_release_focus(kit.ctx(), palette);
  EXPECT_FALSE(kit.focused());
}

// The label is far too long for a segment 120 wide. Clipping alone would hide the overflow without
// a mark, so the layout itself must also be elided and end by x = 220.
TEST(StatusBarSegment, CutToItsRectangleAndNeverPaintedOutside) {
  HeadlessKit kit;
  const Rect segment{{100, 820}, {220, 849}};
  Response r;
  Rect clip;
  kit.frame([&](Ui& ui) {
    ChildSpec spec;
    spec.max_rect = segment;
    ui_child(ui, std::move(spec), [&](Ui& bar) {
      r = status_bar_trailing_label(bar, segment, std::string(10000, 'x') + " the end", {"monospace", 11.0f},
                                    Color{200, 200, 200, 255});
      // Read inside the child after the label is drawn, because the clip belongs to the child's
      // painter and is out of reach once the callback returns.
      clip = bar.painter.clip_rect;
    });
  });
  EXPECT_EQ(clip, segment);
  ASSERT_EQ(kit.shapes().size(), 1u);
  const auto& text = std::get<TextShape>(kit.shapes()[0]);
  EXPECT_TRUE(text.layout->elided);
  EXPECT_LE(text.pos.x + text.layout->width, segment.max.x);
  EXPECT_LE(r.rect.max.x, segment.max.x);
}

}  // namespace

}  // namespace composite_pieces_test
