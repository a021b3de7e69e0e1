// Catalog lookup and message templates. One scanner (scan_template) serves parse_message_template and
// format_message, so the segments that the catalog generator checks are the ones the program fills.
#include "i18n/catalog_format.hpp"

#include <algorithm>

namespace zintu {
namespace {

// The first entry of key in table, or null. Keys compare by length first and then by their last byte before
// in full: keys of one family share their start and often their length, and the full compare is a call.
const CatalogEntry* find_entry(std::span<const CatalogEntry> table, std::string_view key) noexcept {
  const char last = key.empty() ? '\0' : key.back();
  for (const CatalogEntry& entry : table) {
    if (entry.key.size() == key.size() && (key.empty() || entry.key.back() == last) && entry.key == key) {
      return &entry;
    }
  }
  return nullptr;
}

bool is_name_start(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) noexcept { return is_name_start(c) || (c >= '0' && c <= '9'); }

bool is_placeholder_name(std::string_view name) noexcept {
  if (name.empty() || !is_name_start(name.front())) return false;
  for (char c : name) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

// Calls emit(segment) for each segment of the template in order.
template <class Emit>
void scan_template(std::string_view t, Emit&& emit) {
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c != '{' && c != '}') {
      const std::size_t end = std::min(t.find_first_of("{}", i), t.size());
      emit(MessageSegment(MessageLiteral{t.substr(i, end - i)}));
      i = end;
    } else if (i + 1 < t.size() && t[i + 1] == c) {
      emit(MessageSegment(MessageEscapedBrace{c}));
      i += 2;
    } else if (c == '}') {
      emit(MessageSegment(MessageRawText{t.substr(i, 1)}));
      ++i;
    } else {
      const std::size_t next = t.find_first_of("{}", i + 1);
      if (next == std::string_view::npos) {
        emit(MessageSegment(MessageRawText{t.substr(i)}));
        i = t.size();
      } else if (t[next] == '{') {
        emit(MessageSegment(MessageRawText{t.substr(i, next - i)}));
        i = next;
      } else {
        const std::string_view group = t.substr(i, next + 1 - i);
        const std::string_view name = group.substr(1, group.size() - 2);
        if (is_placeholder_name(name)) {
          emit(MessageSegment(MessagePlaceholder{name, group}));
        } else {
          emit(MessageSegment(MessageRawText{group}));
        }
        i = next + 1;
      }
    }
  }
}

}  // namespace

// [SECTION] Lookup

std::string_view Catalog::tr(std::string_view key) const noexcept {
  if (language != Language::en) {
    for (const CatalogTranslation& translation : translations) {
      if (translation.language != language) continue;
      const CatalogEntry* entry = find_entry(translation.entries, key);
      if (entry != nullptr && entry->value) return *entry->value;
      break;  // only the first table of the language counts
    }
  }
  const CatalogEntry* entry = find_entry(base, key);
  if (entry != nullptr && entry->value) return *entry->value;
  return key;
}

std::string Catalog::tr_args(std::string_view key, std::span<const MessageArg> args) const {
  return format_message(tr(key), args);
}

Catalog make_catalog(std::span<const CatalogEntry> base, std::span<const CatalogTranslation> translations,
                     Language language) noexcept {
  return Catalog{base, translations, language == Language::none ? Language::en : language};
}

// [SECTION] Templates

std::vector<MessageSegment> parse_message_template(std::string_view template_text) {
  std::vector<MessageSegment> segments;
  scan_template(template_text, [&](MessageSegment segment) { segments.push_back(segment); });
  return segments;
}

std::string format_message(std::string_view template_text, std::span<const MessageArg> args) {
  std::string out;
  out.reserve(template_text.size());
  scan_template(template_text, [&](const MessageSegment& segment) {
    switch (segment.index()) {
      case 0: out += std::get<MessageLiteral>(segment).text; break;
      case 1: out += std::get<MessageEscapedBrace>(segment).brace; break;
      case 2: {
        const MessagePlaceholder& placeholder = std::get<MessagePlaceholder>(segment);
        const MessageArg* arg = nullptr;
        for (const MessageArg& a : args) {
          if (a.name == placeholder.name) {
            arg = &a;
            break;
          }
        }
        out += arg != nullptr ? arg->value : placeholder.raw;
        break;
      }
      default: out += std::get<MessageRawText>(segment).text; break;
    }
  });
  return out;
}

}  // namespace zintu
