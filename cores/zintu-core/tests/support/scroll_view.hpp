// A vertical scroll area for the tests and benchmarks of scrolled content: Dear ImGui's child window at the
// region's cursor, scrolled to a given offset, its content drawn in a kit region over the child's content area
// (the way the kit's containers run a content callback). ImGui clamps the offset to the content height of the
// child's previous frame, so a scroll past the first screen takes hold from the second frame on.
#pragma once

#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace zintu {
struct Ui;
}

namespace zintutest {

struct ScrollView {
  zintu::Rect viewport;      // what the area took in the parent region
  zintu::Rect content_clip;  // the content region's clip rectangle: the visible part of the content
  float offset = 0.0f;       // the scroll offset ImGui applied
  float max_offset = 0.0f;   // the furthest ImGui lets the area scroll
};

// Allocates `size` at the region's cursor under `id` and runs `content` once in the scrolled region.
ScrollView scroll_view(zintu::Ui& ui, zintu::WidgetId id, zintu::Vec2 size, float offset,
                       zintu::FnRef<void(zintu::Ui&)> content);

}  // namespace zintutest
