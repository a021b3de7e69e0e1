// Message templates over any bytes: parsing and filling never fail, the segments spell the template again,
// a template without doubled braces formats to itself without arguments, and the output never grows beyond
// the template plus each value times its uses.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "i18n/catalog_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The template, then argument lines "name=value" after the first NUL byte.
  const std::size_t split = std::min(input.find('\0'), input.size());
  const std::string_view template_text = input.substr(0, split);
  std::vector<zintu::MessageArg> args;
  std::size_t start = split + 1;
  while (start < input.size()) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    const std::size_t eq = line.find('=');
    args.push_back({line.substr(0, eq), eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1)});
    start = end + 1;
  }

  const std::vector<zintu::MessageSegment> segments = zintu::parse_message_template(template_text);
  std::string spelled;
  std::size_t bound = template_text.size();
  for (const zintu::MessageSegment& segment : segments) {
    if (const auto* literal = std::get_if<zintu::MessageLiteral>(&segment)) {
      spelled += literal->text;
    } else if (const auto* brace = std::get_if<zintu::MessageEscapedBrace>(&segment)) {
      spelled.append(2, brace->brace);
    } else if (const auto* placeholder = std::get_if<zintu::MessagePlaceholder>(&segment)) {
      spelled += placeholder->raw;
      for (const zintu::MessageArg& arg : args) {
        if (arg.name == placeholder->name) {
          bound += arg.value.size();
          break;
        }
      }
    } else {
      spelled += std::get<zintu::MessageRawText>(segment).text;
    }
  }
  if (spelled != template_text) std::abort();

  const std::string filled = zintu::format_message(template_text, args);
  if (filled.size() > bound) std::abort();
  const bool doubled = template_text.find("{{") != std::string_view::npos || template_text.find("}}") != std::string_view::npos;
  if (!doubled && zintu::format_message(template_text, {}) != template_text) std::abort();
  return 0;
}
