// Text layout over any bytes, widths and sizes with a fixed-advance font: never fails, an elided text is at
// most its width plus 0.5, a wrapped one no wider than its width (unless a single glyph is wider), and the
// pieces cover the laid-out text in order.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "primitives/text_layout.hpp"
#include "support/fixed_glyphs.hpp"

namespace {

float take_float(const std::uint8_t*& data, std::size_t& size) {
  float v = 0.0f;
  if (size >= sizeof v) {
    std::memcpy(&v, data, sizeof v);
    data += sizeof v;
    size -= sizeof v;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const float font_size = take_float(data, size);
  const float width = take_float(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Two runs, split in the middle (possibly inside a character).
  const zintu::TextRun runs[] = {{text.substr(0, text.size() / 2), zintu::Color{1, 2, 3, 255}},
                                 {text.substr(text.size() / 2)}};
  const zintutest::FixedGlyphs font(font_size);

  const zintu::TextLayout elided = zintu::layout_text(font, runs, {INFINITY, width});
  if (std::isfinite(width) && elided.width > width + 0.5f && width >= 0.0f) std::abort();
  if (!(width >= 0.0f) && !elided.text.empty()) std::abort();

  const zintu::TextLayout wrapped = zintu::layout_text(font, runs, {width, std::nullopt});
  std::uint32_t at = 0;
  for (const zintu::TextPiece& p : wrapped.pieces) {
    if (p.begin != at || p.end < p.begin || p.end > wrapped.text.size()) std::abort();
    at = p.end;
  }
  if (at != wrapped.text.size()) std::abort();
  if (std::isfinite(font_size) && font_size > 0.0f && std::isfinite(width) && width >= font_size &&
      wrapped.width > width + 0.5f) {
    std::abort();
  }
  return 0;
}
