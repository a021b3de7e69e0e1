// A slot reserved in a region's draw list before its content draws, so that a background painted after the
// content (once its size or state is known) lies under it: the draw list is split in two, the content goes to
// the upper channel, under() turns to the lower one, and merge() (or the end of the slot's scope) joins them
// in that order. A painter without a draw list (a pass that paints nothing) needs no slot.
#pragma once

#include "primitives/imgui_glue.hpp"
#include "primitives/ui.hpp"

namespace zintu {

class BackgroundSlot {
 public:
  explicit BackgroundSlot(const Painter& painter) : dl_(painter.draw_list) {
    if (dl_ == nullptr) return;
    splitter_.Split(dl_, 2);
    splitter_.SetCurrentChannel(dl_, 1);
  }
  BackgroundSlot(const BackgroundSlot&) = delete;
  BackgroundSlot& operator=(const BackgroundSlot&) = delete;
  ~BackgroundSlot() { merge(); }

  // What is painted from now on goes under the content.
  void under() {
    if (dl_ != nullptr) splitter_.SetCurrentChannel(dl_, 0);
  }
  // And back over it.
  void over() {
    if (dl_ != nullptr) splitter_.SetCurrentChannel(dl_, 1);
  }
  void merge() {
    if (dl_ == nullptr) return;
    splitter_.Merge(dl_);
    dl_ = nullptr;
  }

 private:
  ImDrawList* dl_ = nullptr;
  ImDrawListSplitter splitter_;
};

}  // namespace zintu
