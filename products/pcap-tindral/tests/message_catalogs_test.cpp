// The two compiled message catalogs (the kit's and the application's): every looked-up key is translated
// with English's placeholders, lookups answer in the language, and the tables are free of duplicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/app_catalog.hpp"
#include "i18n/kit_catalog.hpp"

namespace message_catalogs_test {

namespace {

using zintu::Catalog;
using zintu::Language;

std::multiset<std::string_view> placeholders_of(std::string_view text) {
  std::multiset<std::string_view> names;
  for (const zintu::MessageSegment& segment : zintu::parse_message_template(text)) {
    if (const auto* p = std::get_if<zintu::MessagePlaceholder>(&segment)) names.insert(p->name);
  }
  return names;
}

std::uint16_t allowed_languages(std::span<const zintu::SameAsEnglish> allow, std::string_view key) {
  for (const zintu::SameAsEnglish& a : allow) {
    if (a.key == key) return a.languages;
  }
  return 0;
}

// Walks one compiled catalog: unique keys, nine translations in Language order with the base's keys, and for
// every looked-up key a translation of its own (or one the allow list names) with English's placeholders.
void expect_catalog_complete(const Catalog& catalog, std::span<const std::string_view> looked_up,
                             std::span<const zintu::SameAsEnglish> allow) {
  std::set<std::string_view> keys;
  for (const zintu::CatalogEntry& e : catalog.base) EXPECT_TRUE(keys.insert(e.key).second) << "duplicate " << e.key;
  ASSERT_EQ(catalog.translations.size(), 9u);
  for (std::size_t t = 0; t < catalog.translations.size(); ++t) {
    const zintu::CatalogTranslation& translation = catalog.translations[t];
    ASSERT_EQ(translation.language, zintu::language_at(t + 1));
    ASSERT_EQ(translation.entries.size(), catalog.base.size());
    for (std::size_t i = 0; i < catalog.base.size(); ++i) ASSERT_EQ(translation.entries[i].key, catalog.base[i].key);
  }
  for (std::string_view key : looked_up) {
    ASSERT_TRUE(keys.contains(key)) << key;
    const std::string_view english = catalog.tr(key);
    const std::uint16_t allowed = allowed_languages(allow, key);
    for (std::size_t t = 1; t < zintu::kLanguageCount; ++t) {
      const Language language = zintu::language_at(t);
      Catalog in_language = catalog;
      in_language.language = language;
      const std::string_view text = in_language.tr(key);
      const bool may_equal = (allowed & (1u << t)) != 0;
      EXPECT_TRUE(text != english || may_equal) << key << " in " << zintu::language_code(language) << " is English";
      EXPECT_EQ(placeholders_of(text), placeholders_of(english)) << key << " in " << zintu::language_code(language);
    }
  }
}

TEST(MessageCatalogs, EveryLookedUpKeyIsTranslatedWithItsPlaceholders) {
  {
    SCOPED_TRACE("kit catalog");
    expect_catalog_complete(zintu::kit_catalog(Language::en), zintu::catalog_keys::kit_looked_up,
                            zintu::catalog_keys::kit_same_as_english);
  }
  {
    SCOPED_TRACE("application catalog");
    expect_catalog_complete(tindral::app_catalog(Language::en), tindral::catalog_keys::app_looked_up,
                            tindral::catalog_keys::app_same_as_english);
  }
}

TEST(MessageCatalogs, ApplicationTextsInTheLanguage) {
  using tindral::app_catalog;
  using tindral::app_key;
  EXPECT_EQ(app_catalog(Language::de).tr(app_key("menu.open_capture")), "Mitschnitt öffnen…");
  EXPECT_EQ(app_catalog(Language::none).tr(app_key("menu.open_capture")), "Open Capture…");
  EXPECT_EQ(app_catalog(Language::zh_Hant).tr(app_key("menu.export_pdf")), "匯出審查報告 (.pdf)…");
  const std::string loaded = app_catalog(Language::de).tr_args(
      app_key("status.loaded"), {{"file", "x.pcap"}, {"packets", "12"}, {"edited", "3"}, {"rules", "2"}});
  EXPECT_EQ(loaded, "x.pcap · 12 Pakete · 3 bearbeitet · 2 Regeln");
  // The product's name and the key names stay as they are in every language.
  for (std::size_t t = 0; t < zintu::kLanguageCount; ++t) {
    const Catalog catalog = app_catalog(zintu::language_at(t));
    EXPECT_NE(catalog.tr("drop.overlay").find("PCAP Tindral"), std::string_view::npos) << t;
    EXPECT_NE(catalog.tr("toolbar.palette_hint").find("Ctrl+K"), std::string_view::npos) << t;
  }
  // Both multi-line texts keep their line feeds.
  EXPECT_EQ(std::ranges::count(app_catalog(Language::ru).tr("deliver.verify_body"), '\n'), 2);
  EXPECT_EQ(std::ranges::count(app_catalog(Language::ko).tr("replay.summary_body"), '\n'), 1);
}

}  // namespace

}  // namespace message_catalogs_test
