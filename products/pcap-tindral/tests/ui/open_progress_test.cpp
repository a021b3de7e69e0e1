// The open's progress bar under the status message: the share of its track that is filled, and that it shows
// only while a capture opens beside a busy text, which it leaves as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "support/shell_harness.hpp"
#include "ui/shell/open_progress.hpp"
#include "ui/shell/toolbar.hpp"

namespace open_progress_test {

namespace {

using namespace tindral;
using zintu::Rect;

TEST(OpenProgressBar, FillsTheShareOfATrackAlongTheMessagesBottomEdge) {
  // The track is inset 10 px at either side and 2 px high at the bottom: x runs from 100 + 10 to
  // 400 - 10, and y from 529 - 2 to 529.
  const Rect message{{100, 500}, {400, 529}};
  const Rect track{{110, 527}, {390, 529}};
  struct Case {
    double share;
    float fill_right;
  };
  // The track is 280 px wide, so a share of 0.5 ends at 110 + 140 = 250. Shares outside 0 to 1 are
  // clamped, and NaN counts as 0.
  for (const Case& c : std::vector<Case>{{0.0, 110}, {0.5, 250}, {1.0, 390}, {1.5, 390}, {-1.0, 110}, {NAN, 110}}) {
    const OpenProgressBar bar = open_progress_bar(message, c.share);
    EXPECT_EQ(bar.track, track) << c.share;
    EXPECT_EQ(bar.fill, (Rect{{110, 527}, {c.fill_right, 529}})) << c.share;
  }
  // A message 15 px wide leaves no room between the two 10 px insets, so the track is not
  // positive.
  EXPECT_FALSE(open_progress_bar(Rect{{0, 0}, {15, 29}}, 0.5).track.is_positive());
}

// Paints the bar alone in a panel and returns the rectangles in paint order, so a test can compare
// the complete list.
std::vector<Rect> painted_rects(tindraltest::ShellHarness& h, const Rect& message) {
  h.panel([&](zintu::Ui& ui, const FrameView& frame, EditorForm&, UiActions&) {
    paint_open_progress(ui, frame, message);
  });
  std::vector<Rect> rects;
  for (const auto& shape : h.kit.shapes_of<zintu::RectShape>()) rects.push_back(shape.rect);
  return rects;
}

TEST(OpenProgressBar, ShowsOnlyWhileACaptureOpensBesideItsBusyText) {
  tindraltest::ShellHarness h;
  const Rect message{{100, 500}, {400, 529}};
  const OpenProgressBar bar = open_progress_bar(message, 0.3);
  h.app.busy_text = "Indexing big1m.pcap…";
  h.app.open_progress = OpenProgress{.stage = OpenStage::Importing, .share = 0.3};
  // The track comes first, so the fill is painted over it.
  EXPECT_EQ(painted_rects(h, message), (std::vector<Rect>{bar.track, bar.fill}));
  EXPECT_EQ(h.app.busy_text, "Indexing big1m.pcap…");

  // The busy text is still set here, so it is the default progress alone that hides the bar.
  h.app.open_progress = OpenProgress{};
  EXPECT_EQ(painted_rects(h, message), std::vector<Rect>{});
  // The reverse case: a capture is opening, but there is no busy text.
  h.app.open_progress = OpenProgress{.stage = OpenStage::Baselines, .share = 0.8};
  h.app.busy_text.reset();
  EXPECT_EQ(painted_rects(h, message), std::vector<Rect>{});
}

// The status bar draws the bar under its own message, and the message reads the busy text unchanged.
TEST(OpenProgressBar, TheStatusBarDrawsItUnderItsMessageWhileACaptureOpens) {
  tindraltest::ShellHarness h;
  h.app.busy_text = "Indexing big1m.pcap…";
  h.app.open_progress = OpenProgress{.stage = OpenStage::Importing, .share = 0.2};
  Rect message;
  h.panel(
      [&](zintu::Ui& ui, const FrameView& frame, EditorForm&, UiActions&) {
        // The bar's place depends on the rectangle the status bar returns, so it is kept for
        // working out the expected shapes.
        message = render_status_bar(ui, frame).rect;
      },
      "Indexing big1m.pcap…");
  ASSERT_TRUE(message.is_positive());
  const OpenProgressBar bar = open_progress_bar(message, 0.2);
  std::vector<Rect> rects;
  for (const auto& shape : h.kit.shapes_of<zintu::RectShape>()) rects.push_back(shape.rect);
  // Searched for rather than compared as a complete list, since the status bar may paint
  // rectangles of its own.
  EXPECT_NE(std::find(rects.begin(), rects.end(), bar.track), rects.end());
  EXPECT_NE(std::find(rects.begin(), rects.end(), bar.fill), rects.end());
  bool text_kept = false;
  for (const auto& shape : h.kit.shapes_of<zintu::TextShape>()) {
    if (shape.layout && shape.layout->text == "Indexing big1m.pcap…") text_kept = true;
  }
  EXPECT_TRUE(text_kept);
}

}  // namespace

}  // namespace open_progress_test
