/*
 * Places two texts of the frame on one row along the bottom of the region, each laid out first and
 * then positioned by its measured size. An empty text draws nothing, so either one may be missing.
 */
#include "ui/status_stand_in.hpp"

#include <memory>
#include <utility>

#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"

namespace tindral {

namespace {

constexpr float kRowHeight = 24.0f;
constexpr float kMargin = 10.0f;
constexpr zintu::Color kStatusText{238, 241, 246, 255};

void paint_line(zintu::Ui& ui, std::string_view text, bool right_aligned) {
  if (text.empty() || ui.ctx == nullptr) return;
  const zintu::Color color =
      ui.style ? ui.style->visuals.override_text_color.value_or(kStatusText) : kStatusText;
  auto layout = zintu::layout_text_galley(*ui.ctx, text, zintu::FontSelection{"proportional", 13.0f}, color);
  const zintu::Rect& area = ui.max_rect;
  // The width and height must be read before the layout is moved into the shape below. A 100 px
  // wide counter in a region ending at x = 800 starts at 690.
  const float x = right_aligned ? area.max.x - kMargin - layout->width : area.min.x + kMargin;
  const float y = area.max.y - kRowHeight + (kRowHeight - layout->height) / 2.0f;
  zintu::painter_add_shape(ui.painter, zintu::TextShape{{x, y}, std::move(layout), color, std::nullopt});
}

}  // namespace

void render_status_stand_in(zintu::Ui& ui, const FrameView& frame, EditorForm&, UiActions&) {
  paint_line(ui, frame.status_text, false);
  paint_line(ui, frame.status_counter, true);
}

}  // namespace tindral
