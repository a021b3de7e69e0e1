// Locale parsing over any bytes: the result is a language or none, every language's code parses back to it,
// and the environment candidates built from the same bytes choose a language without failing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/catalog_language.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zintu::Language language = zintu::parse_locale_tag(text);
  if (static_cast<unsigned>(language) > 10) std::abort();
  if (language != zintu::Language::none && zintu::parse_locale_tag(zintu::language_code(language)) != language) {
    std::abort();
  }

  // The same bytes as an environment: split at "\n" into LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
  std::map<std::string, std::string> env;
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::size_t start = 0;
  for (const char* name : names) {
    if (start > text.size()) break;
    const std::size_t end = std::min(text.find('\n', start), text.size());
    env[name] = std::string(text.substr(start, end - start));
    start = end + 1;
  }
  const auto candidates = zintu::system_locale_candidates([&](const char* name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
  if (zintu::choose_startup_language(text, candidates) == zintu::Language::none) std::abort();
  return 0;
}
