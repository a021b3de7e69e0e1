// Segment helpers: natural widths, enabled positions, label fitting (against the plain bisection it must
// equal) and label painting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "components/tabs/segments.hpp"
#include "primitives/painter.hpp"
#include "primitives/ui.hpp"
#include "support/fixed_glyphs.hpp"
#include "support/headless_kit.hpp"

namespace segments_test {

namespace {

using namespace zintu;
using zintutest::FixedGlyphs;
using zintutest::HeadlessKit;

// Checks the helpers that measure, filter, shorten and paint segment labels. Widths and enabled
// positions are compared with labels laid out separately in the same frame. The fitting is held
// against bisected, a plain search written here, first on fixed cases with glyphs of known width
// and then over a sweep of widths and texts. The last test fits a label through the context and
// follows it into the painted shape.
Segment segment(std::string label, Icon icon = kNoIcon, bool enabled = true) {
  return Segment{std::move(label), icon, enabled};
}

TEST(Segments, NaturalWidthsAndEnabledPositions) {
  HeadlessKit kit;
  const std::vector<Segment> segments = {segment("Pcap"), segment("Pcapng", Icon::ArrowDown), segment("Off", kNoIcon, false)};
  std::vector<float> widths;
  std::vector<std::size_t> enabled;
  std::vector<std::size_t> in_disabled;
  std::vector<float> labels;
  kit.frame([&](Ui& ui) {
    widths = segment_galleys_collect(*ui.ctx, segments, 12.5f);
    // Measured with the same font and size as the call above, so that the sums below can be
    // compared exactly.
    for (const Segment& s : segments) {
      labels.push_back(layout_text_galley(*ui.ctx, s.label, {"proportional", 12.5f}, kPlaceholderColor)->width);
    }
    enabled = segment_rects_collect(segments, ui);
    // Inside a disabled scope even segments that are enabled themselves must not be listed.
    disabled_scope(ui, true, [&](Ui& off) { in_disabled = segment_rects_collect(segments, off); });
  });
  // Each segment adds 22 px to its label, and an icon 16 more, which makes 38. The disabled one is
  // still measured.
  EXPECT_EQ(widths, (std::vector<float>{labels[0] + 22.0f, labels[1] + 38.0f, labels[2] + 22.0f}));
  EXPECT_EQ(enabled, (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(in_disabled.empty());
  EXPECT_TRUE(segment_galleys_collect(kit.ctx(), {}, 12.5f).empty());
}

// The fitting as the bisection over the number of characters states it, for comparison.
FittedLayout bisected(const FixedGlyphs& glyphs, const std::string& text, float max_width) {
  const auto lay = [&](const std::string& t) {
    const TextRun run{t};
    return layout_text(glyphs, std::span(&run, 1));
  };
  TextLayout whole = lay(text);
  // Half a pixel of overrun is allowed, here and for the candidates below.
  if (whole.width <= max_width + 0.5f) return {whole, false};
  // The ellipsis alone is the starting answer, so there is a result even when no character fits
  // beside it.
  TextLayout best = lay("\xE2\x80\xA6");
  if (max_width < best.width || std::isnan(max_width)) return {best, true};
  std::size_t lo = 0;
  // Counts characters, not bytes, so a cut cannot fall inside a UTF-8 sequence.
  std::size_t hi = tindral::text::scalar_value_count(text);
  // The best cut lies between lo and hi. For "abcd" at 19.4, mid 2 gives "ab…" of 15 px, which
  // fits, and mid 3 gives 20 px, over the 19.9 allowed, so hi drops to 2 and "ab…" stays.
  while (lo < hi) {
    // Rounds up so that lo = mid makes progress: with lo 1 and hi 2, rounding down would give mid
    // 1 again and the loop would not end.
    const std::size_t mid = (lo + hi + 1) / 2;
    TextLayout candidate = lay(std::string(tindral::text::cut_after_scalar_values(text, mid)) + "\xE2\x80\xA6");
    if (candidate.width <= max_width + 0.5f) {
      best = std::move(candidate);
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return {best, true};
}

TEST(SegmentLabelFit, EqualsTheBisectionAndNeverExceedsTheWidth) {
  const FixedGlyphs glyphs(10.0f);  // 5 px a glyph ("…" too), 10 px a wide one
  struct Case {
    std::string text;
    float max_width;
    std::string expected;
    bool truncated;
  };
  const Case cases[] = {
      {"abcd", 20.0f, "abcd", false},
      {"abcd", 19.5f, "abcd", false},  // fits within the half-pixel allowance
      {"abcd", 19.4f, "ab\xE2\x80\xA6", true},
      {"abcd", 5.0f, "\xE2\x80\xA6", true},
      {"abcd", 4.0f, "\xE2\x80\xA6", true},  // narrower than "…": "…" alone
      {"abcd", 0.0f, "\xE2\x80\xA6", true},
      {"abcd", -3.0f, "\xE2\x80\xA6", true},
      {"abcd", NAN, "\xE2\x80\xA6", true},
      {"abcd", INFINITY, "abcd", false},
      {"", 0.0f, "", false},
      {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 25.0f, "\xE4\xB8\xAD\xE6\x96\x87\xE2\x80\xA6", true},  // 中文…
      {"ab  cd", 20.0f, "ab \xE2\x80\xA6", true},
  };
  for (const Case& c : cases) {
    const FittedLayout fitted = segment_label_fit(glyphs, c.text, c.max_width);
    EXPECT_EQ(fitted.layout.text, c.expected) << c.text << " in " << c.max_width;
    EXPECT_EQ(fitted.truncated, c.truncated) << c.text << " in " << c.max_width;
  }
  // Over many widths and texts (combining marks, wide glyphs, invalid bytes) it keeps what the bisection keeps.
  const std::string texts[] = {"Pcapng capture", "e\xCC\x81t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 mixed",
                               "bad\xFF\xFE bytes", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D right to left"};
  for (const std::string& text : texts) {
    // Steps of 1.25 px try several widths within the 5 px of one glyph.
    for (float w = 0.0f; w < 120.0f; w += 1.25f) {
      const FittedLayout fitted = segment_label_fit(glyphs, text, w);
      const FittedLayout expected = bisected(glyphs, text, w);
      ASSERT_EQ(fitted.layout.text, expected.layout.text) << text << " in " << w;
      ASSERT_EQ(fitted.truncated, expected.truncated) << text << " in " << w;
      // The ellipsis alone is exempt, since it is returned even where the width is too small for
      // it.
      if (fitted.layout.text != "\xE2\x80\xA6") {
        ASSERT_LE(fitted.layout.width, w + 0.5f) << text << " in " << w;
      }
    }
  }
}

TEST(SegmentLabelFit, OverTheContextAndPaintedInTheGivenColour) {
  HeadlessKit kit;
  const Color colour{10, 200, 30, 255};
  FittedLabel fitted;
  kit.frame([&](Ui& ui) {
    fitted = segment_label_fit(*ui.ctx, "A label far too long for its segment", {"proportional", 12.5f}, 60.0f);
    // The fit was made without the colour, which is given only at painting and arrives as the
    // shape's fallback colour.
    paint_segment_label(ui.painter, fitted.layout, colour, {20.0f, 30.0f});
  });
  EXPECT_TRUE(fitted.truncated);
  EXPECT_LE(fitted.layout->width, 60.5f);
  EXPECT_TRUE(fitted.layout->text.ends_with("\xE2\x80\xA6"));
  // The fit itself must paint nothing, so the label is the only shape and can be read at index 0.
  ASSERT_EQ(kit.shapes().size(), 1u);
  const auto& shape = std::get<TextShape>(kit.shapes()[0]);
  EXPECT_EQ(shape.pos, (Vec2{20.0f, 30.0f}));
  EXPECT_EQ(shape.fallback_color, colour);
}

}  // namespace

}  // namespace segments_test
