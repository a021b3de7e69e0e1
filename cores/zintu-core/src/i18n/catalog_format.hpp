// Message catalogs and message templates. A catalog is a view of constant tables: the English base table and
// one translation table per language; a lookup answers in the catalog's language, falls back to English and
// finally to the key itself, so a missing translation never leaves a hole in the interface. Templates carry
// named placeholders in braces ("{count} modified bytes") that format_message fills from name/value pairs.
//
// Lookups allocate nothing: they return views of the constant tables (or of the key passed in). Building a
// Catalog copies two spans and one byte. Both compiled catalogs are generated from JSON sources at build time
// (kit_catalog.hpp, and the application's app_catalog.hpp).
//
// Sections: records · lookup · templates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "i18n/language.hpp"

namespace zintu {

// [SECTION] Records

// One message: a lower-case dotted key ("menu.open_capture") and its text in one table. An entry without a
// value stands for a key that exists but has no text in that table (the compiled catalogs have none).
struct CatalogEntry {
  std::string_view key;
  std::optional<std::string_view> value;
};

// The table of one language, in the key order of the base table.
struct CatalogTranslation {
  std::span<const CatalogEntry> entries;
  Language language = Language::none;
};

// A name and the text that fills the placeholders of that name.
struct MessageArg {
  std::string_view name;
  std::string_view value;
};

struct Catalog {
  std::span<const CatalogEntry> base;                // the English texts
  std::span<const CatalogTranslation> translations;  // in Language order in the compiled catalogs
  Language language = Language::en;                  // never `none`: builders map it to English

  // [SECTION] Lookup

  // The text of key in the catalog's language: the first translation table of that language (a second table
  // of the same language is never consulted) when it has the key with a value; else the base table's value;
  // else the key itself. English never consults the translations. Keys match by length and bytes; both
  // searches are linear in table order. Never allocates and never fails.
  // The result may be the caller's key, so the key must outlive it: never pass a temporary string.
  std::string_view tr(std::string_view key) const noexcept;

  // tr(key) with its placeholders filled by format_message. Allocates the result only.
  std::string tr_args(std::string_view key, std::span<const MessageArg> args) const;
  std::string tr_args(std::string_view key, std::initializer_list<MessageArg> args) const {
    return tr_args(key, std::span<const MessageArg>(args.begin(), args.size()));
  }
};

// A catalog over the given tables in language, `none` taken as English.
Catalog make_catalog(std::span<const CatalogEntry> base, std::span<const CatalogTranslation> translations,
                     Language language) noexcept;

// The key itself when keys holds it. Evaluated at compile time only: for any other key the throw makes the
// call no constant expression, so a literal key that the catalog lacks fails the build (kit_key, app_key).
consteval std::string_view checked_catalog_key(std::span<const std::string_view> keys, std::string_view key) {
  for (std::string_view k : keys) {
    if (k == key) return k;
  }
  throw "not a key of this message catalog";
}

// A looked-up key whose translations may equal its English text ("#", "TTL", "PCAP Tindral"), and in which
// languages: bit n stands for Language n. Generated beside each compiled catalog from same-as-english.txt.
struct SameAsEnglish {
  std::string_view key;
  std::uint16_t languages = 0;
};

// [SECTION] Templates

// A run of the template without braces.
struct MessageLiteral {
  std::string_view text;
  friend bool operator==(const MessageLiteral&, const MessageLiteral&) = default;
};
// One brace written doubled: "{{" gives '{', "}}" gives '}'.
struct MessageEscapedBrace {
  char brace = '{';
  friend bool operator==(const MessageEscapedBrace&, const MessageEscapedBrace&) = default;
};
// "{name}": a name of ASCII letters, digits and "_" that does not start with a digit; raw is the whole group.
struct MessagePlaceholder {
  std::string_view name;
  std::string_view raw;
  friend bool operator==(const MessagePlaceholder&, const MessagePlaceholder&) = default;
};
// Template text kept as written: a lone brace, a brace group that holds no name, an unclosed "{" with what
// follows it up to the next "{" or the end.
struct MessageRawText {
  std::string_view text;
  friend bool operator==(const MessageRawText&, const MessageRawText&) = default;
};

using MessageSegment = std::variant<MessageLiteral, MessageEscapedBrace, MessagePlaceholder, MessageRawText>;

// The segments of a template in order; their views point into the template. Never fails: any bytes are a
// template (braces are single bytes).
std::vector<MessageSegment> parse_message_template(std::string_view template_text);

// The template with every placeholder replaced by the value of the first argument of its name (byte-wise),
// a placeholder without an argument kept as written, escaped braces as single braces and everything else as
// it stands. Arguments that no placeholder names are ignored; values are inserted verbatim and never read as
// templates. The output is reserved to the template's length up front; it is at most that length plus each
// value's length times its uses. Never fails.
std::string format_message(std::string_view template_text, std::span<const MessageArg> args);

}  // namespace zintu
