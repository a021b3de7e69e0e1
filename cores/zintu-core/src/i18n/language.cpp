/*
 * Turns a language into its code, its own name or its decimal style by using the enum's number as
 * an index or range, so both arrays must keep the enum's order.
 */
#include "i18n/language.hpp"

#include <array>

namespace zintu {
namespace {

constexpr std::array<std::string_view, kLanguageCount> kCodes = {"en", "zh-CN", "zh-Hant", "ja", "ko",
                                                                 "de", "fr",    "es",      "pt", "ru"};

}  // namespace

std::string_view language_code(Language language) noexcept {
  // `none` is 10, equal to kLanguageCount, so the bound check rejects it together with any larger
  // byte.
  const auto index = static_cast<std::size_t>(language);
  return index < kLanguageCount ? kCodes[index] : std::string_view();
}

std::string_view language_name(Language language) noexcept {
  static constexpr std::array<std::string_view, kLanguageCount> kNames{
      "English", "简体中文", "繁體中文", "日本語", "한국어", "Deutsch", "Français", "Español", "Português", "Русский"};
  const auto index = static_cast<std::size_t>(language);
  return index < kLanguageCount ? kNames[index] : std::string_view();
}

Language language_at(std::size_t index) noexcept {
  return index < kLanguageCount ? static_cast<Language>(index) : Language::none;
}

bool uses_decimal_comma(Language language) noexcept {
  // The comma languages are the unbroken run from de (5) to ru (9); a language inserted between
  // them would get the comma too.
  const auto value = static_cast<std::uint8_t>(language);
  return value >= static_cast<std::uint8_t>(Language::de) && value <= static_cast<std::uint8_t>(Language::ru);
}

}  // namespace zintu
