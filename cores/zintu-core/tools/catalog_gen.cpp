// The message catalog generator: a host tool that the build runs before it compiles the kit and the
// application. It reads one catalog's sources (en.json and the nine translations, looked-up.txt and
// same-as-english.txt), checks them, and writes the constant tables (one text buffer per table, entries of
// string views into it) and a header with the key lists behind kit_key / app_key.
//
//   zintu-catalog-gen <source-dir> <name> <namespace> <header-out> <header-include> <source-out>
//
// Every failed check is one line "<file>: <key>: <reason>" on standard error, and the tool exits 1 without
// writing anything, which fails the build. The checks are about structure, never about a count of keys:
//   - every file is valid UTF-8 and one JSON object of non-empty texts, without a duplicate key;
//   - every translation has exactly the English keys, in the English order;
//   - a translation has the English placeholders (as a multiset of names, found by the engine's own
//     parse_message_template), the same raw brace groups and escaped braces, and as many line feeds;
//   - every looked-up key exists, and each of its translations differs from English unless
//     same-as-english.txt allows it for that language.
//
// Sections: diagnostics · reading · checks · writing · main.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "i18n/catalog_format.hpp"
#include "i18n/catalog_language.hpp"

namespace {

namespace fs = std::filesystem;
using zintu::Language;

// [SECTION] Diagnostics

struct Diagnostics {
  std::vector<std::string> lines;
  void add(const fs::path& file, std::string_view key, std::string_view reason) {
    std::string line = file.string();
    line += ": ";
    if (!key.empty()) {
      line += key;
      line += ": ";
    }
    line += reason;
    lines.push_back(std::move(line));
  }
};

// [SECTION] Reading

struct Entry {
  std::string key;
  std::string value;
};

struct Table {
  Language language = Language::none;
  fs::path file;
  std::vector<Entry> entries;
  bool readable = false;
};

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The first quoted text of the line that starts at offset: the key of a broken entry (the sources hold one
// entry per line).
std::string key_on_line_of(std::string_view text, std::size_t offset) {
  const std::size_t end = std::min(text.find('\n', offset), text.size());
  const std::size_t open = text.find('"', offset);
  if (open >= end) return {};
  const std::size_t close = text.find('"', open + 1);
  if (close >= end) return {};
  return std::string(text.substr(open + 1, close - open - 1));
}

// The offset of the line that holds the first byte that is not well-formed UTF-8.
std::size_t first_invalid_line_start(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    if (!tindral::text::is_valid_utf8(text.substr(begin, end - begin))) return begin;
    begin = end + 1;
  }
  return begin;
}

struct DuplicateKey {
  std::string key;
};

Table read_table(const fs::path& file, Language language, Diagnostics& diagnostics) {
  Table table{language, file, {}, false};
  const std::optional<std::string> text = read_whole_file(file);
  if (!text) {
    diagnostics.add(file, "", "file missing or unreadable");
    return table;
  }
  if (!tindral::text::is_valid_utf8(*text)) {
    const std::size_t offset = first_invalid_line_start(*text);
    const auto line = std::count(text->begin(), text->begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1;
    diagnostics.add(file, key_on_line_of(*text, offset), "invalid UTF-8 on line " + std::to_string(line));
    return table;
  }
  using ojson = nlohmann::ordered_json;
  std::vector<std::set<std::string>> open_objects;
  const ojson::parser_callback_t reject_duplicates = [&](int, ojson::parse_event_t event, ojson& parsed) {
    if (event == ojson::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == ojson::parse_event_t::object_end) {
      open_objects.pop_back();
    } else if (event == ojson::parse_event_t::key && !open_objects.back().insert(parsed.get<std::string>()).second) {
      throw DuplicateKey{parsed.get<std::string>()};
    }
    return true;
  };
  ojson json;
  try {
    json = ojson::parse(*text, reject_duplicates);
  } catch (const DuplicateKey& duplicate) {
    diagnostics.add(file, duplicate.key, "duplicate key");
    return table;
  } catch (const ojson::exception& error) {
    diagnostics.add(file, "", std::string("broken JSON: ") + error.what());
    return table;
  }
  if (!json.is_object()) {
    diagnostics.add(file, "", "not a JSON object");
    return table;
  }
  table.readable = true;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_string()) {
      diagnostics.add(file, key, "value is not a text");
      table.readable = false;
      continue;
    }
    table.entries.push_back({key, value.get<std::string>()});
  }
  return table;
}

// Lines of a list file without comments ("# ...") and blank lines, each with its line number.
std::vector<std::pair<std::size_t, std::string>> read_list(const fs::path& file, Diagnostics& diagnostics) {
  std::vector<std::pair<std::size_t, std::string>> lines;
  const std::optional<std::string> text = read_whole_file(file);
  if (!text) {
    diagnostics.add(file, "", "file missing or unreadable");
    return lines;
  }
  std::istringstream in(*text);
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string_view trimmed = tindral::text::trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    lines.emplace_back(number, std::string(trimmed));
  }
  return lines;
}

// [SECTION] Checks

bool is_key_shape(std::string_view key) {
  // Lower-case dotted names: at least an area and an item, each of a-z, 0-9 and "_".
  if (key.empty() || key.front() == '.' || key.back() == '.' || key.find('.') == std::string_view::npos) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || (c == '.' && key[i - 1] != '.');
    if (!ok) return false;
  }
  return true;
}

// What a translation must keep of its English text.
struct Shape {
  std::multiset<std::string> placeholders;
  std::multiset<std::string> raw_groups;
  std::size_t escaped_open = 0;
  std::size_t escaped_close = 0;
  std::size_t line_feeds = 0;
};

Shape shape_of(std::string_view text) {
  Shape shape;
  for (const zintu::MessageSegment& segment : zintu::parse_message_template(text)) {
    if (const auto* placeholder = std::get_if<zintu::MessagePlaceholder>(&segment)) {
      shape.placeholders.insert(std::string(placeholder->name));
    } else if (const auto* raw = std::get_if<zintu::MessageRawText>(&segment)) {
      shape.raw_groups.insert(std::string(raw->text));
    } else if (const auto* brace = std::get_if<zintu::MessageEscapedBrace>(&segment)) {
      (brace->brace == '{' ? shape.escaped_open : shape.escaped_close) += 1;
    }
  }
  shape.line_feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return shape;
}

std::string join_braced(const std::multiset<std::string>& names) {
  if (names.empty()) return "none";
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ' ';
    out += '{' + name + '}';
  }
  return out;
}

void check_values(const Table& table, Diagnostics& diagnostics) {
  for (const Entry& entry : table.entries) {
    if (entry.value.empty()) diagnostics.add(table.file, entry.key, "empty text");
    // A \u escape can still spell a text that is not UTF-8 (the parser refuses lone surrogates, but be sure).
    if (!tindral::text::is_valid_utf8(entry.value)) diagnostics.add(table.file, entry.key, "text is not valid UTF-8");
  }
}

// Same keys as English in the same order; reports missing, extra and displaced keys.
bool check_keys(const Table& english, const Table& table, Diagnostics& diagnostics) {
  std::set<std::string_view> english_keys, keys;
  for (const Entry& e : english.entries) english_keys.insert(e.key);
  for (const Entry& e : table.entries) keys.insert(e.key);
  bool ok = true;
  for (const Entry& e : english.entries) {
    if (!keys.contains(e.key)) {
      diagnostics.add(table.file, e.key, "key missing (en.json has it)");
      ok = false;
    }
  }
  for (const Entry& e : table.entries) {
    if (!english_keys.contains(e.key)) {
      diagnostics.add(table.file, e.key, "key not in en.json");
      ok = false;
    }
  }
  if (!ok) return false;
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    if (table.entries[i].key != english.entries[i].key) {
      diagnostics.add(table.file, table.entries[i].key,
                      "key out of the English order (position " + std::to_string(i + 1) + " holds \"" +
                          english.entries[i].key + "\" in en.json)");
      return false;
    }
  }
  return true;
}

void check_shapes(const Table& english, const Table& table, Diagnostics& diagnostics) {
  for (std::size_t i = 0; i < english.entries.size(); ++i) {
    const Shape want = shape_of(english.entries[i].value);
    const Shape got = shape_of(table.entries[i].value);
    const std::string& key = table.entries[i].key;
    if (got.placeholders != want.placeholders) {
      diagnostics.add(table.file, key,
                      "placeholders " + join_braced(got.placeholders) + " differ from English " +
                          join_braced(want.placeholders));
    }
    if (got.raw_groups != want.raw_groups || got.escaped_open != want.escaped_open ||
        got.escaped_close != want.escaped_close) {
      diagnostics.add(table.file, key, "brace groups differ from English");
    }
    if (got.line_feeds != want.line_feeds) {
      diagnostics.add(table.file, key,
                      std::to_string(got.line_feeds) + " line feeds, English has " + std::to_string(want.line_feeds));
    }
  }
}

struct LookedUp {
  std::vector<std::string> keys;
  std::map<std::string, std::uint16_t> same_as_english;  // key -> language bits
};

LookedUp read_looked_up(const fs::path& dir, const Table& english, Diagnostics& diagnostics) {
  LookedUp result;
  std::set<std::string_view> english_keys;
  for (const Entry& e : english.entries) english_keys.insert(e.key);
  const fs::path looked_up_file = dir / "looked-up.txt";
  std::set<std::string> listed;
  for (const auto& [line, key] : read_list(looked_up_file, diagnostics)) {
    if (!english_keys.contains(key)) {
      diagnostics.add(looked_up_file, key, "line " + std::to_string(line) + ": not a key of en.json");
    } else if (!listed.insert(key).second) {
      diagnostics.add(looked_up_file, key, "line " + std::to_string(line) + ": listed twice");
    } else {
      result.keys.push_back(key);
    }
  }
  const fs::path allow_file = dir / "same-as-english.txt";
  for (const auto& [line, text] : read_list(allow_file, diagnostics)) {
    const std::size_t blank = text.find_first_of(" \t");
    const std::string key = text.substr(0, blank);
    const std::string_view rest =
        blank == std::string::npos ? std::string_view() : tindral::text::trim_white_space(std::string_view(text).substr(blank));
    const std::string where = "line " + std::to_string(line) + ": ";
    if (!listed.contains(key)) {
      diagnostics.add(allow_file, key, where + "not a looked-up key");
      continue;
    }
    std::uint16_t bits = 0;
    if (rest == "*") {
      bits = 0x3FE;  // the nine translations
    } else {
      std::size_t start = 0;
      while (start <= rest.size()) {
        const std::size_t comma = std::min(rest.find(',', start), rest.size());
        const std::string_view code = rest.substr(start, comma - start);
        bool known = false;
        for (std::size_t i = 1; i < zintu::kLanguageCount; ++i) {
          if (zintu::language_code(zintu::language_at(i)) == code) {
            bits |= static_cast<std::uint16_t>(1u << i);
            known = true;
          }
        }
        if (!known) diagnostics.add(allow_file, key, where + "unknown language \"" + std::string(code) + "\"");
        start = comma + 1;
      }
    }
    result.same_as_english[key] |= bits;
  }
  return result;
}

void check_translated(const std::vector<Table>& tables, const LookedUp& looked_up, Diagnostics& diagnostics) {
  const Table& english = tables.front();
  std::map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < english.entries.size(); ++i) index[english.entries[i].key] = i;
  for (const std::string& key : looked_up.keys) {
    const std::size_t i = index.at(key);
    const auto allowed = looked_up.same_as_english.find(key);
    const std::uint16_t bits = allowed == looked_up.same_as_english.end() ? 0 : allowed->second;
    for (std::size_t t = 1; t < tables.size(); ++t) {
      const Table& table = tables[t];
      const bool same = table.entries[i].value == english.entries[i].value;
      if (same && (bits & (1u << static_cast<unsigned>(table.language))) == 0) {
        diagnostics.add(table.file, key, "looked-up key left in English and not allowed by same-as-english.txt");
      }
    }
  }
}

// [SECTION] Writing

std::string escaped_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20 || u == 0x7F) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", u);
      out += octal;
    } else {
      out += c;  // UTF-8 bytes go through as they are
    }
  }
  out += '"';
  return out;
}

std::string table_symbol(Language language) {
  std::string code(zintu::language_code(language));
  std::replace(code.begin(), code.end(), '-', '_');
  return "k_" + code;
}

// One buffer of texts as adjacent literals, one per line, and the offset of each text in it.
std::string buffer_definition(const std::string& symbol, const std::vector<std::string_view>& texts,
                              std::vector<std::size_t>& offsets) {
  std::string out = "constexpr char " + symbol + "[] =\n";
  std::size_t offset = 0;
  for (std::string_view text : texts) {
    offsets.push_back(offset);
    offset += text.size();
    out += "    " + escaped_literal(text) + "\n";
  }
  if (texts.empty()) out += "    \"\"\n";
  out += "    ;\n";
  return out;
}

std::string string_list(const std::vector<std::string_view>& items) {
  std::string out;
  for (std::string_view item : items) out += "    " + escaped_literal(item) + ",\n";
  return out;
}

bool write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  return static_cast<bool>(out);
}

struct Names {
  std::string catalog;         // "kit" or "app"
  std::string name_space;      // "zintu" or "tindral"
  std::string header_include;  // how the source includes the header
};

std::string header_text(const Names& names, const std::vector<Table>& tables, const LookedUp& looked_up) {
  std::vector<std::string_view> keys, looked;
  for (const Entry& e : tables.front().entries) keys.push_back(e.key);
  for (const std::string& k : looked_up.keys) looked.push_back(k);
  std::string out;
  out += "// Generated by zintu-catalog-gen from the " + names.catalog + " catalog's sources. Do not edit.\n";
  out += "#pragma once\n\n#include <array>\n#include <span>\n#include <string_view>\n\n";
  out += "#include \"i18n/catalog_format.hpp\"\n\n";
  out += "namespace " + names.name_space + " {\n\n";
  out += "// The English table and the nine translations, in Language order.\n";
  out += "std::span<const zintu::CatalogEntry> " + names.catalog + "_base_table() noexcept;\n";
  out += "std::span<const zintu::CatalogTranslation> " + names.catalog + "_translation_tables() noexcept;\n\n";
  out += "namespace catalog_keys {\n\n";
  out += "// Every key, in table order.\n";
  out += "inline constexpr std::array<std::string_view, " + std::to_string(keys.size()) + "> " + names.catalog +
         " = {\n" + string_list(keys) + "};\n\n";
  out += "// The keys that the program looks up (looked-up.txt).\n";
  out += "inline constexpr std::array<std::string_view, " + std::to_string(looked.size()) + "> " + names.catalog +
         "_looked_up = {\n" + string_list(looked) + "};\n\n";
  out += "// Looked-up keys whose translation may equal English (same-as-english.txt).\n";
  out += "inline constexpr std::array<zintu::SameAsEnglish, " + std::to_string(looked_up.same_as_english.size()) +
         "> " + names.catalog + "_same_as_english = {{\n";
  for (const auto& [key, bits] : looked_up.same_as_english) {
    out += "    {" + escaped_literal(key) + ", " + std::to_string(bits) + "},\n";
  }
  out += "}};\n\n}  // namespace catalog_keys\n\n}  // namespace " + names.name_space + "\n";
  return out;
}

std::string source_text(const Names& names, const std::vector<Table>& tables) {
  std::string out;
  out += "// Generated by zintu-catalog-gen from the " + names.catalog + " catalog's sources. Do not edit.\n";
  out += "#include \"" + names.header_include + "\"\n\n";
  out += "namespace " + names.name_space + " {\nnamespace {\n\n";
  out += "using zintu::CatalogEntry;\nusing zintu::CatalogTranslation;\nusing zintu::Language;\n\n";
  std::vector<std::string_view> keys;
  for (const Entry& e : tables.front().entries) keys.push_back(e.key);
  std::vector<std::size_t> key_offsets;
  out += buffer_definition("k_keys", keys, key_offsets);
  for (const Table& table : tables) {
    const std::string symbol = table_symbol(table.language);
    std::vector<std::string_view> values;
    for (const Entry& e : table.entries) values.push_back(e.value);
    std::vector<std::size_t> offsets;
    out += "\n" + buffer_definition(symbol + "_text", values, offsets);
    out += "\nconstexpr CatalogEntry " + symbol + "[] = {\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
      out += "    {std::string_view(k_keys + " + std::to_string(key_offsets[i]) + ", " + std::to_string(keys[i].size()) +
             "), std::string_view(" + symbol + "_text + " + std::to_string(offsets[i]) + ", " +
             std::to_string(values[i].size()) + ")},\n";
    }
    out += "};\n";
  }
  out += "\nconstexpr CatalogTranslation k_translations[] = {\n";
  for (std::size_t t = 1; t < tables.size(); ++t) {
    const std::string code(zintu::language_code(tables[t].language));
    std::string enumerator = code;
    std::replace(enumerator.begin(), enumerator.end(), '-', '_');
    out += "    {" + table_symbol(tables[t].language) + ", Language::" + enumerator + "},\n";
  }
  out += "};\n\n}  // namespace\n\n";
  out += "std::span<const CatalogEntry> " + names.catalog + "_base_table() noexcept { return k_en; }\n";
  out += "std::span<const CatalogTranslation> " + names.catalog +
         "_translation_tables() noexcept { return k_translations; }\n\n";
  out += "}  // namespace " + names.name_space + "\n";
  return out;
}

}  // namespace

// [SECTION] Main

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: %s <source-dir> <name> <namespace> <header-out> <header-include> <source-out>\n",
                 argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  const Names names{argv[2], argv[3], argv[5]};
  Diagnostics diagnostics;

  std::vector<Table> tables;
  for (std::size_t i = 0; i < zintu::kLanguageCount; ++i) {
    const Language language = zintu::language_at(i);
    tables.push_back(read_table(dir / (std::string(zintu::language_code(language)) + ".json"), language, diagnostics));
  }
  const Table& english = tables.front();
  if (english.readable) {
    for (const Entry& e : english.entries) {
      if (!is_key_shape(e.key)) diagnostics.add(english.file, e.key, "not a lower-case dotted key");
    }
    check_values(english, diagnostics);
    bool structure_ok = true;
    for (std::size_t t = 1; t < tables.size(); ++t) {
      if (!tables[t].readable) {
        structure_ok = false;
        continue;
      }
      check_values(tables[t], diagnostics);
      if (check_keys(english, tables[t], diagnostics)) {
        check_shapes(english, tables[t], diagnostics);
      } else {
        structure_ok = false;
      }
    }
    const LookedUp looked_up = read_looked_up(dir, english, diagnostics);
    if (structure_ok) check_translated(tables, looked_up, diagnostics);
    if (diagnostics.lines.empty()) {
      if (!write_file(argv[4], header_text(names, tables, looked_up)) || !write_file(argv[6], source_text(names, tables))) {
        std::fprintf(stderr, "%s: cannot write the generated files\n", argv[0]);
        return 1;
      }
      return 0;
    }
  }
  for (const std::string& line : diagnostics.lines) std::fprintf(stderr, "%s\n", line.c_str());
  return 1;
}
