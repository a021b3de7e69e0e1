/*
 * Follows the interface language from raw locale text to the context that uses it. Environment
 * variables become an ordered list of normalized candidates, parse_locale_tag turns a candidate
 * into a language or none, and choose_startup_language takes a stored code first, then the first
 * candidate that parses, then English. The context tests run the same path over the kit's memory,
 * where a stored choice must be in place before the start-up language is resolved. Number
 * formatting is covered as well, as the decimal sign depends on the language.
 */
#include "i18n/catalog_language.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "i18n/active_language.hpp"
#include "i18n/kit_catalog.hpp"
#include "primitives/context.hpp"
#include "primitives/memory_entries.hpp"
#include "primitives/persisted.hpp"
#include "support/headless_kit.hpp"

namespace catalog_language_test {

namespace {

using zintu::Language;

// The encoding or modifier is dropped, surrounding white space is ignored, and letter case and the
// choice of - or _ do not matter: fr_FR@euro comes down to fr. A subtag has one to eight ASCII
// letters or digits, and one bad subtag refuses the whole text even if the language before it is
// known, as in "en-".
TEST(LocaleTag, ParsesLocaleTextsIntoLanguages) {
  const struct {
    // An owning string, because one case contains a zero byte; built with an explicit length it
    // keeps that byte, where a plain literal would end before it.
    std::string text;
    Language want;
  } cases[] = {
      {"de_DE.UTF-8", Language::de},
      {"fr_FR@euro", Language::fr},
      {"  en_US.UTF-8 \t", Language::en},
      {"\xE3\x80\x80ja_JP\xC2\xA0", Language::ja},  // U+3000 and U+00A0 around it
      {"C", Language::en},
      {"c", Language::en},
      {"POSIX", Language::en},
      {"C.UTF-8", Language::en},
      {"ko-KR", Language::ko},
      {"pt_BR", Language::pt},
      {"de-AT", Language::de},
      {"en-US-posix", Language::en},
      {"RU", Language::ru},
      {"es_419", Language::es},
      // Chinese: the subtag after "zh" (and its extended language subtags) decides the script.
      {"zh", Language::zh_CN},
      {"zh_CN", Language::zh_CN},
      {"zh-SG", Language::zh_CN},
      {"zh_TW", Language::zh_Hant},
      {"zh-HK", Language::zh_Hant},
      {"zh-MO", Language::zh_Hant},
      {"zh-Hant", Language::zh_Hant},
      {"zh-Hant-CN", Language::zh_Hant},
      {"zh-Hans-TW", Language::zh_CN},
      {"zh-yue-HK", Language::zh_Hant},
      {"zh-yue", Language::zh_CN},
      {"zh-aaa-bbb-ccc-hant", Language::zh_Hant},
      {"zh-aaa-bbb-ccc-ddd-hk", Language::zh_CN},  // only three extended subtags are skipped
      {"zh-Latn", Language::none},
      {"zh-abc1", Language::zh_CN},
      // Refused shapes.
      {"", Language::none},
      {"   ", Language::none},
      {"en-", Language::none},
      {"-en", Language::none},
      {"en--US", Language::none},
      {"english", Language::none},
      {"deu", Language::none},
      {"xx", Language::none},
      {"de-abcdefghi", Language::none},  // nine characters
      {"abcdefghi", Language::none},
      {"de-abcdefgh", Language::de},  // eight are fine
      {"de-A+", Language::none},
      {std::string("de\0", 3), Language::none},
      {"d\x01", Language::none},
      {"de\xFF", Language::none},
      {"d\xC3\xA9", Language::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zintu::parse_locale_tag(c.text), c.want) << "\"" << c.text << "\"";
  }
}

// Guards the stored form: a language is saved by its code, so a code that did not parse back would
// lose the user's choice at the next start.
TEST(LocaleTag, EveryCodeParsesBackToItsLanguage) {
  for (std::size_t i = 0; i < zintu::kLanguageCount; ++i) {
    const Language language = zintu::language_at(i);
    EXPECT_EQ(zintu::parse_locale_tag(zintu::language_code(language)), language) << i;
  }
  EXPECT_EQ(zintu::language_code(Language::none), "");
  // A value outside the enumeration gives an empty code, just as none does.
  EXPECT_EQ(zintu::language_code(static_cast<Language>(200)), "");
  // Valid indexes run from 0 to 9, so 10 is the first one past the end.
  EXPECT_EQ(zintu::language_at(10), Language::none);
}

TEST(LocaleTag, SplitsSubtagsKeepingEmptyPieces) {
  using V = std::vector<std::string_view>;
  // There is one piece more than there are separators, so even an empty text gives one empty
  // piece. Keeping the empty pieces is what lets a tag such as "en-" be told apart from "en".
  EXPECT_EQ(zintu::split_locale_subtags(""), V{""});
  EXPECT_EQ(zintu::split_locale_subtags("en-"), (V{"en", ""}));
  EXPECT_EQ(zintu::split_locale_subtags("-"), (V{"", ""}));
  EXPECT_EQ(zintu::split_locale_subtags("zh-hant-tw"), (V{"zh", "hant", "tw"}));
}

TEST(LocaleTag, NormalizesCandidates) {
  EXPECT_EQ(zintu::normalize_locale_candidate("pt_BR.UTF-8"), "pt-BR");
  // The cut is made at whichever of @ and . comes first, so the modifier and the encoding after it
  // go together.
  EXPECT_EQ(zintu::normalize_locale_candidate("sr_RS@latin.UTF-8"), "sr-RS");
  // Spaces survive this step; removing them is left to parse_locale_tag.
  EXPECT_EQ(zintu::normalize_locale_candidate(" de_DE "), " de-DE ");
  EXPECT_EQ(zintu::normalize_locale_candidate(""), "");
}

// A fake environment: only the variables given are set.
zintu::EnvironmentReader fake_environment(std::map<std::string, std::string> values) {
  // The closure takes over the map, so the reader stays usable after the argument of
  // fake_environment is gone.
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    const auto it = values.find(name);
    // An unset variable gives no value, which is different from one that is set to an empty text.
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// Duplicates are removed after normalizing, which is why de_DE.UTF-8 and de_DE@euro leave a single
// de-DE. In ":de::" the pieces are empty, de, empty and empty, and the first of each kind stays:
// an empty candidate, then de.
TEST(SystemLocale, CandidatesComeInPriorityOrderWithoutDuplicates) {
  using V = std::vector<std::string>;
  const struct {
    std::map<std::string, std::string> env;
    V want;
  } cases[] = {
      {{{"LANGUAGE", "pt_BR:de"}, {"LANG", "fr_FR.UTF-8"}}, {"pt-BR", "de", "fr-FR"}},
      {{{"LANGUAGE", "de:de"}}, {"de"}},
      // LANGUAGE comes first even with LC_ALL set; LC_ALL, LC_MESSAGES, LANG in that order.
      {{{"LANG", "ru_RU"}, {"LC_MESSAGES", "ja_JP"}, {"LC_ALL", "ko_KR"}, {"LANGUAGE", "es"}},
       {"es", "ko-KR", "ja-JP", "ru-RU"}},
      // Empty pieces are candidates (they fail to parse later); an empty variable counts as unset.
      {{{"LANGUAGE", ":de::"}, {"LC_ALL", ""}}, {"", "de"}},
      // Not UTF-8 counts as unset.
      {{{"LANGUAGE", "de\xFF"}, {"LANG", "fr_FR"}}, {"fr-FR"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE@euro"}}, {"de-DE"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zintu::system_locale_candidates(fake_environment(c.env)), c.want);
  }
}

TEST(SystemLocale, LongLanguageListStaysLinear) {
  // 100,000 pieces, half of them repeats: a quadratic duplicate search would take minutes.
  std::string list;
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) list += ':';
    // The remainder makes the second half repeat the first: x0 to x49999 appear twice each.
    // Together with de from LANG that leaves 50,001 candidates.
    list += "x" + std::to_string(i % 50000);
  }
  const auto candidates = zintu::system_locale_candidates(fake_environment({{"LANGUAGE", list}, {"LANG", "de"}}));
  ASSERT_EQ(candidates.size(), 50001u);
  EXPECT_EQ(candidates.front(), "x0");
  EXPECT_EQ(candidates.back(), "de");
  // None of the x names is a language, so the choice has to pass over all 50,000 of them to reach
  // de at the end.
  EXPECT_EQ(zintu::choose_startup_language(std::nullopt, candidates), Language::de);
}

TEST(StartupLanguage, PersistedCodeFirstThenEnvironmentThenEnglish) {
  // The first candidate does not parse, so a result of French shows that a failed candidate is
  // skipped and does not end the search.
  const std::vector<std::string> french = {"xx", "fr-FR"};
  EXPECT_EQ(zintu::choose_startup_language("ja", french), Language::ja);
  // An unparsable persisted code leaves the choice to the environment (the caller keeps it stored).
  EXPECT_EQ(zintu::choose_startup_language("xx", french), Language::fr);
  // The length is given because the text begins with a zero byte; without it the view would be
  // empty and would test another case.
  EXPECT_EQ(zintu::choose_startup_language(std::string_view("\0\x01", 2), french), Language::fr);
  EXPECT_EQ(zintu::choose_startup_language(std::nullopt, french), Language::fr);
  EXPECT_EQ(zintu::choose_startup_language(std::nullopt, {}), Language::en);
  // Nothing parses here, neither the stored code nor a candidate, and English is the last resort.
  EXPECT_EQ(zintu::choose_startup_language("", std::vector<std::string>{"", "english"}), Language::en);
  // Joins the two halves: the candidates come from the environment reader instead of being written
  // by hand, so LANG leads all the way to traditional Chinese.
  const auto from_env = zintu::system_locale_candidates(fake_environment({{"LANG", "zh_TW.UTF-8"}}));
  EXPECT_EQ(zintu::choose_startup_language(std::nullopt, from_env), Language::zh_Hant);
}

// The point changes only if the whole text is a number: an optional sign, digits with at most one
// point, and an optional exponent. 1.5e3 becomes 1,5e3, while 1.2.3 and "1.5 dB" stay as they are.
TEST(LocalizeDecimal, CommaLanguagesReplaceThePointOfNumbersOnly) {
  const struct {
    Language language;
    // The minus sign U+2212 is written as a literal of its own in the cases, because a hexadecimal
    // escape would take in the digit 2 that follows it.
    std::string text;
    std::string want;
  } cases[] = {
      {Language::de, "3.5", "3,5"},
      {Language::de, "\xE2\x88\x92" "2.25", "\xE2\x88\x92" "2,25"},
      {Language::de, "-2.25", "-2,25"},
      {Language::de, "+1.5", "+1,5"},
      {Language::de, "1.5e3", "1,5e3"},
      {Language::de, "1e999.0", "1e999.0"},  // the point after the exponent makes it no number
      {Language::de, "1.5e999", "1,5e999"},  // out of range is still a number
      {Language::de, ".5", ",5"},
      {Language::de, "5.", "5,"},
      {Language::de, "1.2.3", "1.2.3"},
      {Language::de, "v1.2", "v1.2"},
      {Language::de, "1.5 dB", "1.5 dB"},
      {Language::de, "+-1.5", "+-1.5"},
      {Language::de, "++1.5", "++1.5"},
      {Language::de, " 1.5", " 1.5"},
      {Language::de, ".", "."},
      {Language::de, "12", "12"},
      {Language::de, "", ""},
      {Language::fr, "0.25", "0,25"},
      {Language::es, "0.25", "0,25"},
      {Language::pt, "0.25", "0,25"},
      {Language::ru, "0.25", "0,25"},
      {Language::ja, "3.5", "3.5"},
      {Language::en, "3.5", "3.5"},
      {Language::zh_CN, "3.5", "3.5"},
      {Language::zh_Hant, "3.5", "3.5"},
      {Language::ko, "3.5", "3.5"},
      {Language::none, "3.5", "3.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zintu::localize_decimal(c.language, c.text), c.want)
        << zintu::language_code(c.language) << " \"" << c.text << "\"";
  }
}

// The plus depends on the rounded value, not on the one passed in: 0.0004 at two decimals shows as
// 0.00 without a sign, while 0.0006 at three decimals rounds to 0.001 and gets one. A unit follows
// after a space, and an empty unit adds no space.
TEST(FormatSignedNumber, FixedDecimalsSignAndUnit) {
  const struct {
    unsigned decimals;
    std::string unit;
    bool show_plus;
    double value;
    std::string want;
  } cases[] = {
      {2, "", true, 1.5, "+1.50"},
      {2, "", true, 0.0004, "0.00"},
      {2, "", true, -1.5, "-1.50"},
      {2, "dB", true, 1.5, "+1.50 dB"},
      {2, "", false, 1.5, "1.50"},
      {0, "", false, 2.6, "3"},
      {1, "x", false, 0.26, "0.3 x"},
      {3, "", true, 0.0006, "+0.001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zintu::format_signed_number(c.decimals, c.unit, c.show_plus, {}, c.value), c.want) << c.value;
  }
  // A custom formatter takes over the whole text: the two decimals, the unit dB and the plus sign
  // asked for in the call all have no effect on 4×.
  const zintu::NumberFormatter speed = [](double v) { return std::to_string(static_cast<int>(v)) + "×"; };
  EXPECT_EQ(zintu::format_signed_number(2, "dB", true, speed, 4.0), "4×");
  // A decimals count beyond the limit is clamped instead of asking for an absurd width.
  const std::string clamped = zintu::format_signed_number(4000000000u, "", false, {}, 1.0);
  // The count is cut to 65,535 decimals, and the 2 stands for the "1." in front of them.
  EXPECT_EQ(clamped.size(), 2u + 65535u);
}

// The language of a GUI context: the start-up choice, the user's choice, a restart.

zintu::LanguageSelection stored_selection(const zintu::KitContext& ctx) {
  // The fallback code is one that no test stores, so a missing entry can be told from a stored
  // empty code.
  return ctx.memory.read_or(zintu::language_selection_id(), zintu::LanguageSelection{"(absent)"});
}

TEST(ContextLanguage, PersistedChoiceBeatsTheEnvironmentAndAnUnparsableOneStaysStored) {
  // The first entry of LANGUAGE does not parse and LANG names German, so French shows both that xx
  // is skipped and that LANGUAGE goes before LANG.
  const auto french = fake_environment({{"LANGUAGE", "xx:fr_FR"}, {"LANG", "de_DE.UTF-8"}});
  const struct {
    std::optional<std::string> persisted;
    Language want;
  } cases[] = {
      {std::nullopt, Language::fr},
      {"ja", Language::ja},
      {"xx", Language::fr},
      {"", Language::fr},
      {std::string("de\0", 3), Language::fr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.persisted.value_or("(absent)"));
    zintutest::HeadlessKit kit;
    zintu::KitContext& ctx = kit.ctx();
    EXPECT_EQ(zintu::current_language(ctx), Language::en);  // nothing stored yet
    // Written before the start-up language is resolved, as the resolver can only honour a choice
    // that is already in memory.
    if (c.persisted) ctx.memory.write_persisted(zintu::language_selection_id(), zintu::LanguageSelection{*c.persisted});
    // Clears any request left by the set-up, so the later check speaks only for
    // resolve_startup_language.
    zintu::take_repaint(ctx);
    zintu::resolve_startup_language(ctx, french);
    EXPECT_EQ(zintu::current_language(ctx), c.want);
    EXPECT_FALSE(zintu::repaint_requested(ctx));
    // The stored choice is left exactly as it was, absent or unparsable.
    EXPECT_EQ(stored_selection(ctx).code, c.persisted.value_or("(absent)"));
    if (c.persisted) {
      EXPECT_TRUE(ctx.memory.is_persisted<zintu::LanguageSelection>(zintu::language_selection_id()));
    }
  }
  zintutest::HeadlessKit bare;
  // LANGUAGE is asked first, but its three-letter tag is refused; C then stands for English.
  zintu::resolve_startup_language(bare.ctx(), fake_environment({{"LANG", "C"}, {"LANGUAGE", "tlh"}}));
  EXPECT_EQ(zintu::current_language(bare.ctx()), Language::en);
}

TEST(ContextLanguage, ChoiceSurvivesARestartOverTheEnvironment) {
  // Declared outside the block so that it outlives the first kit; this text is all that passes
  // from one run to the next.
  std::string snapshot;
  {
    zintutest::HeadlessKit kit;
    zintu::KitContext& ctx = kit.ctx();
    zintu::resolve_startup_language(ctx, fake_environment({{"LANG", "ru_RU.UTF-8"}}));
    EXPECT_EQ(zintu::current_language(ctx), Language::ru);
    zintu::take_repaint(ctx);
    // Unlike resolving at start-up, a choice by the user asks for a repaint, since text in the old
    // language may already be on screen.
    zintu::set_language(ctx, Language::de);
    EXPECT_EQ(zintu::current_language(ctx), Language::de);
    // One repaint request, and nothing left over once the shell has taken it.
    const zintu::RepaintRequest first = zintu::take_repaint(ctx);
    EXPECT_TRUE(first.now);
    EXPECT_FALSE(first.deadline);
    EXPECT_FALSE(zintu::take_repaint(ctx).now);
    // `none` is no language: nothing changes and nothing is asked.
    zintu::set_language(ctx, Language::none);
    EXPECT_EQ(zintu::current_language(ctx), Language::de);
    EXPECT_FALSE(zintu::repaint_requested(ctx));
    snapshot = zintu::persisted_snapshot(ctx.memory);
  }
  zintutest::HeadlessKit restarted;
  zintu::KitContext& ctx = restarted.ctx();
  // Has to come before the resolve call: with empty memory the environment would decide and French
  // would win. A failed restore stops the test here, as the checks below would mean nothing.
  ASSERT_TRUE(zintu::restore_persisted(ctx.memory, snapshot));
  zintu::resolve_startup_language(ctx, fake_environment({{"LANG", "fr_FR.UTF-8"}}));
  EXPECT_EQ(zintu::current_language(ctx), Language::de);
  // The lookup takes only the context, so a German text shows that the restored choice reaches the
  // catalog and not just the stored language.
  EXPECT_EQ(zintu::kit_tr(ctx, "window.close"), "Schließen");
  EXPECT_EQ(zintu::kit_catalog(ctx).language, Language::de);
  EXPECT_FALSE(zintu::repaint_requested(ctx));
}

}  // namespace

}  // namespace catalog_language_test
