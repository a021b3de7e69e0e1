// The ten interface languages in their fixed order and their codes. Kept apart from the locale parsing so that
// every catalog user includes only this much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zintu {

// One byte; the order is fixed and every table indexed by language (catalog translations, codes) uses it.
// `none` means nothing parsed or nothing stored; it never reaches a catalog (readers map it to English).
enum class Language : std::uint8_t {
  en = 0,
  zh_CN = 1,
  zh_Hant = 2,
  ja = 3,
  ko = 4,
  de = 5,
  fr = 6,
  es = 7,
  pt = 8,
  ru = 9,
  none = 10,
};

inline constexpr std::size_t kLanguageCount = 10;

// The code of a language: "en", "zh-CN", "zh-Hant", "ja", "ko", "de", "fr", "es", "pt", "ru"; the empty text
// for `none` and for any byte above 10.
std::string_view language_code(Language language) noexcept;

// The language's own name for itself ("English", "简体中文", ..., "Русский"), as a language list offers it
// whatever the active language; the empty text for `none` and for any byte above 10.
std::string_view language_name(Language language) noexcept;

// The language at index 0..9 of the fixed order; `none` for any other index.
Language language_at(std::size_t index) noexcept;

// German, French, Spanish, Portuguese and Russian write decimal numbers with a comma; the others (and `none`)
// with a point.
bool uses_decimal_comma(Language language) noexcept;

}  // namespace zintu
