// Palette and select matching and segment label fitting over any bytes: never fails, the positions are
// ascending and inside the title, every score lies in one of the matchers' bands, the filter keeps the option
// order, and a fitted label is never wider than asked unless it is "…" alone.
//   input: one byte for the label width (255 NaN, 254 negative, else the byte in pixels), then title,
//          detail, group and query separated by NUL bytes (missing fields are empty)
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "components/command_palette/matching.hpp"
#include "components/select/select_list.hpp"
#include "components/tabs/segments.hpp"
#include "support/fixed_glyphs.hpp"

namespace {

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) tindral::text::next_code_point(text, i);
  return n;
}

void check_fuzzy(const zintu::PaletteCommand& command, std::string_view query) {
  const std::optional<zintu::MatchScore> s = zintu::fuzzy_score(command, query);
  if (!s) return;
  const std::size_t m = characters(command.title);
  const std::size_t n = characters(query);
  for (std::size_t k = 0; k < s->positions.size(); ++k) {
    if (s->positions[k] >= m) std::abort();
    if (k > 0 && s->positions[k] <= s->positions[k - 1]) std::abort();
  }
  if (query.empty()) {
    if (s->score != 0 || !s->positions.empty()) std::abort();
    return;
  }
  if (s->positions.empty()) {
    if (s->score != 40) std::abort();
    return;
  }
  if (s->positions.size() != n) std::abort();
  const std::uint32_t i = s->positions.front();
  const bool contiguous = s->positions.back() - i + 1 == n;
  const std::uint32_t band = i == 0 ? 220u : 150u - std::min<std::uint32_t>(i, 40u);
  if (contiguous ? s->score != band : s->score < 72) std::abort();
}

void check_prefix(const zintu::PaletteCommand& command, std::string_view query) {
  const std::optional<zintu::MatchScore> s = zintu::prefix_score(command, query);
  if (!s) return;
  if (s->score > 1 || s->positions.size() != characters(query)) std::abort();
  for (std::size_t k = 0; k < s->positions.size(); ++k) {
    if (s->positions[k] != k) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  float width = 40.0f;
  if (size > 0) {
    width = data[0] == 255 ? NAN : data[0] == 254 ? -1.0f : static_cast<float>(data[0]);
    ++data;
    --size;
  }
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view fields[4];
  for (std::string_view& field : fields) {
    const std::size_t cut = rest.find('\0');
    field = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  zintu::PaletteCommand command;
  command.title = std::string(fields[0]);
  if (!fields[1].empty()) command.detail = std::string(fields[1]);
  if (!fields[2].empty()) command.group = std::string(fields[2]);
  command.keywords = std::string(fields[2]);
  const std::string normalized = zintu::normalize_query(fields[3]);
  for (const std::string_view query : {fields[3], std::string_view(normalized)}) {
    check_fuzzy(command, query);
    check_prefix(command, query);
  }

  const std::vector<zintu::SelectOption> options = {{command.title, command.detail, zintu::kNoIcon, true},
                                                    {std::string(fields[2]), std::nullopt, zintu::kNoIcon, false}};
  const std::vector<zintu::FilteredOption> filtered = zintu::select_filter_options(options, normalized);
  for (std::size_t k = 0; k < filtered.size(); ++k) {
    if (filtered[k].index >= options.size() || filtered[k].option != &options[filtered[k].index]) std::abort();
    if (k > 0 && filtered[k].index <= filtered[k - 1].index) std::abort();
  }
  if (normalized.empty() && filtered.size() != options.size()) std::abort();

  const zintutest::FixedGlyphs glyphs(12.0f);
  const zintu::FittedLayout fitted = zintu::segment_label_fit(glyphs, fields[0], width);
  if (fitted.layout.text != "\xE2\x80\xA6" && !(fitted.layout.width <= width + 0.5f)) std::abort();
  if (!fitted.truncated && fitted.layout.text != tindral::text::decode_utf8_lossy(fields[0]) &&
      fields[0].find_first_of("\r\n") == std::string_view::npos) {
    std::abort();
  }
  return 0;
}
