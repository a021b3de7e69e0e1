/*
 * Follows a message key to the text shown for it. Small tables go through make_catalog, and tr
 * then looks in the chosen language, falls back to the English base and finally returns the key
 * itself. Templates take a second path: parse_message_template splits them into segments and
 * format_message fills in the named values, while tr_args joins lookup and filling. The last test
 * leaves the small tables and walks the compiled kit catalog, where each translation has to match
 * the base entry by entry.
 */
#include "i18n/catalog_format.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "i18n/kit_catalog.hpp"

namespace catalog_format_test {

namespace {

using zintu::Catalog;
using zintu::CatalogEntry;
using zintu::CatalogTranslation;
using zintu::Language;
using zintu::MessageArg;

// [SECTION] Lookup

constexpr CatalogEntry kBase[] = {
    {"a.both", "A in English"},
    {"a.english_only", "English only"},
    {"a.no_value_de", "Has no German value"},
    {"a.no_value_en", std::nullopt},
    {"a.second_only", "English of second"},
};
// Covers two kinds of gap: a.english_only has no entry here, while a.no_value_de has an entry
// without a value. Both must lead on to English.
constexpr CatalogEntry kGerman[] = {
    {"a.both", "A auf Deutsch"},
    {"a.no_value_de", std::nullopt},
    {"a.no_value_en", std::nullopt},
};
// Holds just the keys that the first German table lacks, so any of its texts in a result would
// show that the lookup had gone on to a second table of the same language.
constexpr CatalogEntry kSecondGerman[] = {
    {"a.english_only", "aus der zweiten Tabelle"},
    {"a.second_only", "zweite"},
};
// Stands ahead of the German tables, so a lookup that took the first table without checking its
// language would answer in French.
constexpr CatalogEntry kFrench[] = {
    {"a.both", "A en français"},
};
constexpr CatalogTranslation kTranslations[] = {
    {kFrench, Language::fr},
    {kGerman, Language::de},
    {kSecondGerman, Language::de},
};

// Each case names the step at which the lookup should stop. For a.no_value_en the German entry has
// no value and neither has the English one, so the key comes back.
TEST(CatalogLookup, FallsBackFromTranslationToEnglishToKey) {
  const Catalog de = zintu::make_catalog(kBase, kTranslations, Language::de);
  const Catalog en = zintu::make_catalog(kBase, kTranslations, Language::en);
  const Catalog ja = zintu::make_catalog(kBase, kTranslations, Language::ja);
  const struct {
    const Catalog* catalog;
    std::string_view key;
    std::string_view want;
  } cases[] = {
      {&de, "a.both", "A auf Deutsch"},
      {&de, "a.english_only", "English only"},    // German table lacks it: English, never the second table
      {&de, "a.second_only", "English of second"},
      {&de, "a.no_value_de", "Has no German value"},  // German entry without a value
      {&de, "a.no_value_en", "a.no_value_en"},        // no value anywhere: the key
      {&de, "missing.key", "missing.key"},
      {&de, "a.bot", "a.bot"},                        // a prefix of a key is not that key
      {&de, "a.bxth", "a.bxth"},                      // same length and last byte as "a.both"
      {&de, "", ""},
      {&en, "a.both", "A in English"},                // English never consults the translations
      {&ja, "a.both", "A in English"},                // no Japanese table
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.catalog->tr(c.key), c.want) << c.key;
  }
  // A returned key is the caller's own view.
  const std::string_view asked = "no.such.key";
  // Comparing addresses instead of characters shows that a missed key is not copied. The result
  // therefore lives only as long as the text the caller passed in.
  EXPECT_EQ(de.tr(asked).data(), asked.data());
}

TEST(CatalogLookup, EmptyTablesAndNoLanguage) {
  const Catalog empty{};
  EXPECT_EQ(empty.tr("x.y"), "x.y");
  // The language matches but its table is empty, which has to act like a missing entry and not
  // like a missing text.
  static constexpr CatalogTranslation empty_german[] = {{{}, Language::de}};
  const Catalog de = zintu::make_catalog(kBase, empty_german, Language::de);
  EXPECT_EQ(de.tr("a.both"), "A in English");
  // The replacement of none by English happens when the catalog is made, so later readers of the
  // language field never see none.
  EXPECT_EQ(zintu::make_catalog(kBase, kTranslations, Language::none).language, Language::en);
}

TEST(CatalogLookup, TrArgsFillsTheTranslatedTemplate) {
  static constexpr CatalogEntry base[] = {{"x.count", "{count} modified bytes"}};
  static constexpr CatalogEntry german[] = {{"x.count", "{count} geänderte Bytes"}};
  static constexpr CatalogTranslation translations[] = {{german, Language::de}};
  const Catalog de = zintu::make_catalog(base, translations, Language::de);
  EXPECT_EQ(de.tr_args("x.count", {{"count", "3"}}), "3 geänderte Bytes");
  // A missing key becomes the template itself. It has no braces, so the arguments change nothing
  // and the key is shown as it is.
  EXPECT_EQ(de.tr_args("x.other", {{"count", "3"}}), "x.other");
}

// [SECTION] Templates

using zintu::MessageEscapedBrace;
using zintu::MessageLiteral;
using zintu::MessagePlaceholder;
using zintu::MessageRawText;
using zintu::MessageSegment;

// A name starts with an ASCII letter or an underscore and goes on with letters, digits or
// underscores; other braced text stays raw. Reading runs from left to right and doubled braces go
// first: {{{x}}} gives an escaped brace, then the placeholder {x}, then an escaped brace. A raw
// run ends at the next opening brace, so in "a { b {c}" the placeholder c is still found. A
// placeholder also keeps its source text, braces included.
TEST(MessageTemplate, ParsesSegmentsByTheBraceRules) {
  using S = std::vector<MessageSegment>;
  const struct {
    std::string_view text;
    S want;
  } cases[] = {
      {"", {}},
      {"plain", {MessageLiteral{"plain"}}},
      {"{count} modified bytes", {MessagePlaceholder{"count", "{count}"}, MessageLiteral{" modified bytes"}}},
      {"{_a1}{B_2}", {MessagePlaceholder{"_a1", "{_a1}"}, MessagePlaceholder{"B_2", "{B_2}"}}},
      {"{{name}}", {MessageEscapedBrace{'{'}, MessageLiteral{"name"}, MessageEscapedBrace{'}'}}},
      {"{{{x}}}", {MessageEscapedBrace{'{'}, MessagePlaceholder{"x", "{x}"}, MessageEscapedBrace{'}'}}},
      {"{}", {MessageRawText{"{}"}}},
      {"{ }", {MessageRawText{"{ }"}}},
      {"{a-b}", {MessageRawText{"{a-b}"}}},
      {"{1st}", {MessageRawText{"{1st}"}}},
      {"{é}", {MessageRawText{"{é}"}}},
      {"a { b {c}", {MessageLiteral{"a "}, MessageRawText{"{ b "}, MessagePlaceholder{"c", "{c}"}}},
      {"open {", {MessageLiteral{"open "}, MessageRawText{"{"}}},
      {"open {rest", {MessageLiteral{"open "}, MessageRawText{"{rest"}}},
      {"close }", {MessageLiteral{"close "}, MessageRawText{"}"}}},
      {"}x{", {MessageRawText{"}"}, MessageLiteral{"x"}, MessageRawText{"{"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zintu::parse_message_template(c.text), c.want) << "\"" << c.text << "\"";
  }
}

TEST(MessageTemplate, FormatsPlaceholdersAndKeepsTheRestAsWritten) {
  const std::vector<MessageArg> count3 = {{"count", "3"}};
  // Holds a repeated name and one that no template uses: the first value wins and the unused one
  // is ignored.
  const std::vector<MessageArg> twice = {{"count", "first"}, {"count", "second"}, {"unused", "u"}};
  // The value looks like a template. Filling "[{v}]" has to give "[{v}{{]", which would fail if
  // the inserted text were parsed again or its doubled brace reduced.
  const std::vector<MessageArg> braces = {{"v", "{v}{{"}};
  const struct {
    std::string_view text;
    // Null stands for a call without arguments, in which case a placeholder stays in the text as
    // written.
    const std::vector<MessageArg>* args;
    std::string want;
  } cases[] = {
      {"{count} modified bytes", nullptr, "{count} modified bytes"},
      {"{count} modified bytes", &count3, "3 modified bytes"},
      {"{count} modified bytes", &twice, "first modified bytes"},
      {"{count}/{count}", &count3, "3/3"},
      {"{{count}}", &count3, "{count}"},  // doubled braces are never a placeholder
      {"{{ and }}", nullptr, "{ and }"},
      {"{} { } {a-b} {1x}", &count3, "{} { } {a-b} {1x}"},
      {"x {count", &count3, "x {count"},
      {"end {", nullptr, "end {"},
      {"end }", nullptr, "end }"},
      {"[{v}]", &braces, "[{v}{{]"},  // values go in verbatim, never read as templates
      {"{COUNT}", &count3, "{COUNT}"},  // names compare byte-wise
  };
  for (const auto& c : cases) {
    const std::span<const MessageArg> args = c.args ? std::span<const MessageArg>(*c.args) : std::span<const MessageArg>();
    EXPECT_EQ(zintu::format_message(c.text, args), c.want) << "\"" << c.text << "\"";
  }
}

// [SECTION] The compiled kit catalog

TEST(KitCatalog, AnswersInTheLanguageAndIsFreeOfDuplicates) {
  // This key goes through kit_key and the next one is plain text; both must reach the same entry.
  EXPECT_EQ(zintu::kit_catalog(Language::de).tr(zintu::kit_key("window.close")), "Schließen");
  EXPECT_EQ(zintu::kit_catalog(Language::none).tr("window.close"), "Close");
  EXPECT_EQ(zintu::kit_catalog(Language::ja).tr_args("about.title", {{"product", "PCAP Tindral"}}),
            "PCAP Tindral について");
  EXPECT_EQ(zintu::kit_catalog(Language::fr).tr("not.a.key"), "not.a.key");

  const Catalog kit = zintu::kit_catalog(Language::en);
  // The list of keys and the base table must have the same length, so an entry added to only one
  // of them shows up here.
  ASSERT_EQ(kit.base.size(), zintu::catalog_keys::kit.size());
  ASSERT_EQ(kit.translations.size(), 9u);
  std::set<std::string_view> keys;
  // insert reports false in its second member when the key is already present, which makes the set
  // a duplicate check.
  for (const CatalogEntry& e : kit.base) EXPECT_TRUE(keys.insert(e.key).second) << "duplicate " << e.key;
  for (std::size_t t = 0; t < kit.translations.size(); ++t) {
    const CatalogTranslation& translation = kit.translations[t];
    // Tables follow the order of the languages, shifted by one: table 0 belongs to index 1 and
    // table 8 to index 9. A change to either order has to be made in both.
    EXPECT_EQ(translation.language, zintu::language_at(t + 1));
    // Stops the test on a difference in length, because the loop below uses one index for both
    // tables.
    ASSERT_EQ(translation.entries.size(), kit.base.size());
    for (std::size_t i = 0; i < kit.base.size(); ++i) {
      EXPECT_EQ(translation.entries[i].key, kit.base[i].key);
      // Each entry needs a text that is present and not empty, so no kit key has to fall back to
      // English in any of these languages.
      EXPECT_TRUE(translation.entries[i].value && !translation.entries[i].value->empty());
    }
  }
}

}  // namespace

}  // namespace catalog_format_test
