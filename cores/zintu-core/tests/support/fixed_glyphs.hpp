// A font stub for layout tests and fuzzing: every glyph advances half the size (a wide glyph, from U+2E80 on,
// the whole size), white space has no ink, the line is the size high.
#pragma once

#include "primitives/text_layout.hpp"

namespace zintutest {

class FixedGlyphs final : public zintu::GlyphSource {
 public:
  explicit FixedGlyphs(float size) : size_(size) {}
  float size() const override { return size_; }
  float ascent() const override { return size_ * 0.8f; }
  float line_height() const override { return size_; }
  Glyph glyph(char32_t c) const override {
    const float advance = c >= 0x2E80 ? size_ : size_ * 0.5f;
    const bool blank = c == U' ' || c == U'\t' || c == U'\u3000';
    return {advance, {{advance * 0.1f, size_ * 0.2f}, {advance * 0.9f, size_ * 0.8f}}, !blank};
  }

 private:
  float size_;
};

}  // namespace zintutest
