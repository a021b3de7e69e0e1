/*
 * Computes a thin progress bar from a message rectangle and a share, then paints it with the
 * theme's border and accent colours while an open is running.
 */
#include "ui/shell/open_progress.hpp"

#include <algorithm>
#include <cmath>

#include "app/app_state.hpp"
#include "primitives/painter.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace tindral {

OpenProgressBar open_progress_bar(const zintu::Rect& message, double share) {
  const float left = message.min.x + kOpenProgressInset;
  const float right = message.max.x - kOpenProgressInset;
  if (right <= left || message.height() < kOpenProgressHeight) return {};
  // NaN is handled first because std::clamp would pass it through. For a message from x 0 to 220
  // and a share of 0.25, the track runs from 10 to 210 and the fill ends at 60.
  const double clamped = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
  const float bottom = message.max.y;
  const float top = bottom - kOpenProgressHeight;
  OpenProgressBar bar;
  bar.track = zintu::Rect{{left, top}, {right, bottom}};
  bar.fill = zintu::Rect{{left, top}, {left + static_cast<float>((right - left) * clamped), bottom}};
  return bar;
}

void paint_open_progress(zintu::Ui& ui, const FrameView& frame, const zintu::Rect& message) {
  const App& app = frame.app;
  if (!app.busy_text || !app.open_progress.running()) return;
  const OpenProgressBar bar = open_progress_bar(message, open_progress_share(app.open_progress));
  // A rectangle that is too small yields default, empty rectangles, and this stops before anything
  // is painted.
  if (!bar.track.is_positive()) return;
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  zintu::painter_add_shape(ui.painter, zintu::RectShape{bar.track, {}, theme.border, {}});
  if (bar.fill.is_positive()) zintu::painter_add_shape(ui.painter, zintu::RectShape{bar.fill, {}, theme.accent, {}});
}

}  // namespace tindral
