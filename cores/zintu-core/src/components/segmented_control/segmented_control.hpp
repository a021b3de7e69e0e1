// The segmented control: one of a few options side by side in a rounded track, like a row of radio buttons;
// the chosen segment sits on a raised pill that fades in as the selection moves. Segments may carry an icon
// and may be disabled. Once a segment has the keyboard focus, ArrowRight and ArrowLeft (wrapping), Home and End
// move over the enabled segments and select as they go.
//
// Call flow of segmented_control_show in one frame:
//   theme, sizes; each segment's natural width (segment_galleys_collect); the control allocated (hover only)
//   the enabled positions (segment_rects_collect); the keys, when a segment has the focus
//   the track; each segment: sensed (disabled ones in a disabled child), activated, its selection progress,
//     the pill, the icon and fitted label, the focus ring
// Segments share the width in proportion to their natural widths, so a longer label gets a wider segment.
//
// Ids: segments id = control / "segments"; segment i = segment_item_id(control, i); its selection progress
// segment / "selection" (a transition). The selection is the caller's. UI thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "components/button.hpp"
#include "components/tabs/segments.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

struct SegmentedControl {
  std::optional<float> width;  // absent: the natural width; NaN: the available width
  WidgetId id = 0;             // combined with the region's id into the control's id
  bool focus_on_click = false;  // a mouse click also gives the segment the keyboard focus (else takes it away)
  ButtonSize size = ButtonSize::Auto;
};

// The control's id for the region and the caller's id.
WidgetId segmented_control_id(const Ui& ui, WidgetId id) noexcept;

// Shows the control and returns the union of its own (hover) response and the segments' responses, `changed`
// when the selection changed in this call. A selection that names no segment shows no pill and stays as it is
// until the user picks one. Width: min(width or natural, available), at least 4.
Response segmented_control_show(Ui& ui, const SegmentedControl& control, std::size_t& selected,
                                std::span<const Segment> segments);

}  // namespace zintu
