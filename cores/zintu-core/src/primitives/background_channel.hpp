// Internal to the kit's sources: a region's draw list split in two, so that a background painted after the
// content it wraps (a frame measured from its content, a field whose look depends on what its parts sensed)
// still lies under that content on screen.
#pragma once

#include "primitives/imgui_glue.hpp"

namespace zintu {

class BackgroundChannel {
 public:
  // Splits the draw list (nothing when it is null); what is drawn next goes above the background.
  explicit BackgroundChannel(ImDrawList* dl) : dl_(dl) {
    if (dl_ == nullptr) return;
    splitter_.Split(dl_, 2);
    splitter_.SetCurrentChannel(dl_, 1);
  }
  ~BackgroundChannel() { merge(); }
  BackgroundChannel(const BackgroundChannel&) = delete;
  BackgroundChannel& operator=(const BackgroundChannel&) = delete;

  // What is drawn next goes under the content drawn so far.
  void to_background() {
    if (dl_ != nullptr) splitter_.SetCurrentChannel(dl_, 0);
  }
  // Joins the two; what is drawn next goes on top of both. Once.
  void merge() {
    if (dl_ == nullptr) return;
    splitter_.Merge(dl_);
    dl_ = nullptr;
  }

 private:
  ImDrawList* dl_;
  ImDrawListSplitter splitter_;
};

}  // namespace zintu
