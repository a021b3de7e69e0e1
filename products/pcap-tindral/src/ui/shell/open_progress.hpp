// The open's progress beside the busy text: a thin bar along the bottom of the status message's rectangle,
// filled by the share of the open done. The busy text itself is left as it is.
#pragma once

#include "app/frame.hpp"
#include "primitives/geometry.hpp"

namespace tindral {

// The bar's height and its inset from the rectangle's sides.
inline constexpr float kOpenProgressHeight = 2.0f;
inline constexpr float kOpenProgressInset = 10.0f;

// The bar's track and its filled part for a share (0 to 1, a NaN counts as 0) under a message rectangle: the
// track spans the rectangle's width less the insets at its bottom edge; the fill starts at the track's left.
// Both empty when the rectangle is too narrow. Pure.
struct OpenProgressBar {
  zintu::Rect track;
  zintu::Rect fill;
};
OpenProgressBar open_progress_bar(const zintu::Rect& message, double share);

// Paints the bar while a capture opens (the app's copy of the open progress is running and a busy text
// shows); paints nothing otherwise. Reads the frame only.
void paint_open_progress(zintu::Ui& ui, const FrameView& frame, const zintu::Rect& message);

}  // namespace tindral
