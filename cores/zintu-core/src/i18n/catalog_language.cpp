// The interface language: locale parsing, environment candidates, start-up choice and number texts.
#include "i18n/catalog_language.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <unordered_set>

#include "base/utf8.hpp"

namespace zintu {
namespace {

// The primary subtags of the languages that need no script decision, lower-cased.
constexpr std::array<std::pair<std::string_view, Language>, 8> kPrimarySubtags = {{
    {"en", Language::en},
    {"ja", Language::ja},
    {"ko", Language::ko},
    {"de", Language::de},
    {"fr", Language::fr},
    {"es", Language::es},
    {"pt", Language::pt},
    {"ru", Language::ru},
}};

// These are three UTF-8 bytes, and from_chars knows only the ASCII "-", so localize_decimal strips
// this sign before it parses.
constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212

bool is_ascii_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
// Bytes outside A to Z pass through unchanged whatever the C locale is, so the bytes of a
// multi-byte character never turn into letters.
char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True for an empty text, so callers test the length as well.
bool all_letters(std::string_view s) noexcept {
  for (char c : s) {
    if (!is_ascii_letter(c)) return false;
  }
  return true;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The script decision of Chinese from the subtags after "zh" (lower-cased, already checked for shape).
Language chinese_script(std::span<const std::string_view> rest) noexcept {
  // Only the first subtag left after the skipped ones decides: "zh-yue-hk" skips "yue" and is
  // traditional by "hk", while "zh-hans-hk" stops at "hans" and is simplified.
  std::size_t i = 0;
  // Extended language subtags ("yue", "cmn") directly after "zh" do not decide the script.
  while (i < rest.size() && i < 3 && rest[i].size() == 3 && all_letters(rest[i])) ++i;
  if (i == rest.size()) return Language::zh_CN;
  const std::string_view next = rest[i];
  if (next == "tw" || next == "hk" || next == "mo") return Language::zh_Hant;
  // The length test comes first so that four characters with a digit in them, which are no script
  // name, fall through to simplified instead of none.
  if (next.size() == 4) {
    if (next == "hant") return Language::zh_Hant;
    if (next == "hans") return Language::zh_CN;
    if (all_letters(next)) return Language::none;  // another script, such as Latin
  }
  return Language::zh_CN;
}

}  // namespace

// [SECTION] Locale texts

std::vector<std::string_view> split_locale_subtags(std::string_view text) {
  // The result holds at least one piece even for an empty text; parse_locale_tag relies on that
  // when it takes front().
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = text.find('-', start);
    if (dash == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, dash - start));
    // After a final "-" start equals the text's size, which substr still accepts, and the next
    // round adds the empty last piece.
    start = dash + 1;
  }
}

Language parse_locale_tag(std::string_view text) {
  // Trimmed twice because the cut can expose new white space: "de .UTF-8" becomes "de " and then
  // "de".
  std::string_view tag = tindral::text::trim_white_space(text);
  tag = tag.substr(0, tag.find_first_of("@."));
  tag = tindral::text::trim_white_space(tag);
  // Tested before the subtags, since neither name is in kPrimarySubtags and both would end as
  // none. "C.UTF-8" arrives here as "C".
  if (equals_ignoring_ascii_case(tag, "c") || equals_ignoring_ascii_case(tag, "posix")) return Language::en;

  // The subtags are views into this string, so it must stay alive and unchanged once they are
  // split.
  std::string lowered(tag);
  for (char& c : lowered) c = c == '_' ? '-' : ascii_lower(c);
  const std::vector<std::string_view> subtags = split_locale_subtags(lowered);
  // Every subtag is checked, not just the deciding one: "de_" splits into "de" and an empty piece
  // and gives none, although "de" alone is German.
  for (std::string_view subtag : subtags) {
    if (subtag.empty() || subtag.size() > 8) return Language::none;
    for (char c : subtag) {
      if (!is_ascii_letter(c) && !is_ascii_digit(c)) return Language::none;
    }
  }
  const std::string_view primary = subtags.front();
  if (primary == "zh") return chinese_script(std::span(subtags).subspan(1));
  // The whole primary subtag must match, so "eng" is not taken for "en".
  for (const auto& [subtag, language] : kPrimarySubtags) {
    if (primary == subtag) return language;
  }
  return Language::none;
}

std::string normalize_locale_candidate(std::string_view text) {
  // Without either character find_first_of gives npos and the whole text is kept. Letter case
  // stays too: "de_DE.UTF-8" becomes "de-DE".
  std::string out(text.substr(0, text.find_first_of(".@")));
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

// [SECTION] Environment and start-up choice

std::vector<std::string> system_locale_candidates(const EnvironmentReader& read_environment) {
  std::vector<std::string> candidates;
  // Duplicates are judged after normalising, so "de_DE.UTF-8" and "de_DE" count as one candidate,
  // which keeps its earliest and thus highest place.
  std::unordered_set<std::string> seen;
  const auto add = [&](std::string_view piece) {
    std::string candidate = normalize_locale_candidate(piece);
    if (seen.insert(candidate).second) candidates.push_back(std::move(candidate));
  };
  const auto usable = [&](const char* name) -> std::optional<std::string> {
    std::optional<std::string> value = read_environment(name);
    if (!value || value->empty() || !tindral::text::is_valid_utf8(*value)) return std::nullopt;
    return value;
  };
  // The list below is a view into this optional's string, which therefore has to live through the
  // loop. "de_DE:en::fr" adds "de-DE", "en", an empty candidate and "fr".
  if (const std::optional<std::string> language = usable("LANGUAGE")) {
    const std::string_view list = *language;
    std::size_t start = 0;
    while (true) {
      const std::size_t colon = list.find(':', start);
      add(list.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
      if (colon == std::string_view::npos) break;
      start = colon + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const std::optional<std::string> value = usable(name)) add(*value);
  }
  return candidates;
}

std::vector<std::string> system_locale_candidates() {
  return system_locale_candidates([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied at once, because the pointer from getenv may stop being valid when the environment
    // changes.
    return std::string(value);
  });
}

Language choose_startup_language(std::optional<std::string_view> persisted_code,
                                 std::span<const std::string> candidates) {
  // A persisted code that does not parse is treated like an absent one and falls through to the
  // candidates.
  if (persisted_code) {
    const Language persisted = parse_locale_tag(*persisted_code);
    if (persisted != Language::none) return persisted;
  }
  for (const std::string& candidate : candidates) {
    const Language language = parse_locale_tag(candidate);
    if (language != Language::none) return language;
  }
  return Language::en;
}

// [SECTION] Numbers

std::string localize_decimal(Language language, std::string_view text) {
  if (!uses_decimal_comma(language)) return std::string(text);
  const std::size_t point = text.find('.');
  // Nothing to replace without a point. Past this line point is a valid index into text, and it
  // stays one because only number is shortened below.
  if (point == std::string_view::npos) return std::string(text);

  std::string_view number = text;
  if (number.starts_with(kMinusSign)) number.remove_prefix(kMinusSign.size());
  // from_chars takes no leading "+", so one is dropped first; "+-1.5" must stay unparsable, hence the check.
  if (number.starts_with('+') && !number.substr(1).starts_with('-')) number.remove_prefix(1);
  // The value itself is never used; the parse only proves that the text is a number.
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A value too large or too small for a double is still a number text (it reads as infinity or zero).
  const bool parsed = (error == std::errc() || error == std::errc::result_out_of_range) &&
                      end == number.data() + number.size();
  // The parse must reach the very end, so "1.2.3" and "12.5 ms" come back as they are, while
  // "12.5" becomes "12,5".
  if (!parsed) return std::string(text);
  std::string out(text);
  out[point] = ',';
  return out;
}

std::string format_signed_number(unsigned decimals, std::string_view unit, bool show_plus,
                                 const NumberFormatter& formatter, double value) {
  // The formatter's text is final: decimals, unit and show_plus have no effect on it.
  if (formatter) return formatter(value);
  // The cap keeps the conversion to int in range and bounds the buffer allocated below.
  constexpr unsigned kMostDecimals = 65535;
  const int precision = static_cast<int>(decimals > kMostDecimals ? kMostDecimals : decimals);
  // With three decimals the threshold keeps the sign off values shown as zero: 0.0004 gives
  // "0.000" and 0.0006 gives "+0.001". NaN fails the comparison and gets no plus.
  const std::string_view prefix = show_plus && value > 0.0005 ? "+" : "";
  // to_chars is exact at any precision and ignores the C locale; room for the sign, 309 integer digits and
  // the point.
  std::string out(prefix.size() + 320 + static_cast<std::size_t>(precision), '\0');
  std::copy(prefix.begin(), prefix.end(), out.begin());
  char* const first = out.data() + prefix.size();
  const auto written = std::to_chars(first, out.data() + out.size(), value, std::chars_format::fixed, precision);
  // Cuts the unused tail. For 3.14159 with two decimals, a plus and the unit "dB", the buffer has
  // 1 + 320 + 2 = 323 bytes, 5 remain as "+3.14", and the unit makes it "+3.14 dB".
  out.resize(static_cast<std::size_t>(written.ptr - out.data()));
  if (!unit.empty()) {
    out += ' ';
    out += unit;
  }
  return out;
}

}  // namespace zintu
