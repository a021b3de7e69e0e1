// The catalog generator's build checks, run as the build runs it: a small valid catalog in ten languages is
// written for each case, one file is broken, and the generator must fail with the file, the key and its own
// reason, writing nothing. The real catalogs pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace catalog_generator_test {

namespace {

// The codes double as file names, so each one becomes a <code>.json in the fixture. Only "en" is
// treated apart when the fixture is built, as the text the others are compared with.
const char* const kCodes[] = {"en", "zh-CN", "zh-Hant", "ja", "ko", "de", "fr", "es", "pt", "ru"};

// Each file is the text of one language: key lines in order.
using Files = std::map<std::string, std::string>;

// en.json and nine translations of five keys: a plain one, a placeholder, two lines, an allowed same-as-English
// text and a key that nothing looks up (left in English).
Files valid_catalog() {
  Files files;
  for (const char* code : kCodes) {
    const std::string c = code;
    const bool en = c == "en";
    files[c + ".json"] = "{\n"
                         "  \"a.one\": \"" + (en ? std::string("One") : "One " + c) + "\",\n"
                         "  \"b.count\": \"" + (en ? std::string("{count} packets") : "{count} p " + c) + "\",\n"
                         "  \"c.lines\": \"" + (en ? std::string("line one\\nline two") : c + " 1\\n" + c + " 2") + "\",\n"
                         "  \"d.same\": \"TTL\",\n"
                         "  \"e.unlisted\": \"Not looked up\"\n"
                         "}\n";
  }
  files["looked-up.txt"] = "# looked up\na.one\nb.count\nc.lines\nd.same\n";
  files["same-as-english.txt"] = "# allowed\nd.same *\n";
  return files;
}

// Changes the first occurrence only. A failed ASSERT returns from this helper and not from the
// test that called it: the case goes on with unbroken text, but the missing text is already
// recorded as a failure.
void replace_in(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

class CatalogGenerator : public pcaptest::TempDirTest {
 protected:
  // Both outputs go under out/ and the sources under catalog/, so a look at out/ shows only what
  // the generator wrote.
  pcaptest::ProcessOutput generate(const std::string& source_dir) {
    return pcaptest::run_process({TINDRAL_CATALOG_GEN, source_dir, "fixture", "fixture_ns", dir_.file("out/keys.hpp"),
                                  "keys.hpp", dir_.file("out/tables.cpp")});
  }
  // Writes the entries of the map and removes nothing, so a file erased from the map is missing on
  // disk only if the folder was empty before.
  std::string write_catalog(const Files& files) {
    const std::string source = dir_.file("catalog");
    std::filesystem::create_directories(source);
    for (const auto& [name, text] : files) pcaptest::write_file(source + "/" + name, text);
    return source;
  }
};

TEST_F(CatalogGenerator, ValidFixtureGeneratesTablesAndKeys) {
  const pcaptest::ProcessOutput run = generate(write_catalog(valid_catalog()));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string keys = pcaptest::read_file(dir_.file("out/keys.hpp"));
  // Five keys in the catalog but four looked up: e.unlisted counts in the first table only.
  EXPECT_NE(keys.find("std::array<std::string_view, 5> fixture = {"), std::string::npos) << keys;
  EXPECT_NE(keys.find("std::array<std::string_view, 4> fixture_looked_up"), std::string::npos);
  EXPECT_NE(keys.find("{\"d.same\", 1022}"), std::string::npos);
  const std::string tables = pcaptest::read_file(dir_.file("out/tables.cpp"));
  // The generated source must hold the escape \n inside the literal; a raw line feed there would
  // not compile.
  EXPECT_NE(tables.find("\"line one\\nline two\""), std::string::npos);
  // The hyphen of zh-Hant cannot stand in a C++ identifier, so the generated names use an
  // underscore.
  EXPECT_NE(tables.find("{k_zh_Hant, Language::zh_Hant}"), std::string::npos);
}

TEST_F(CatalogGenerator, BrokenCatalogsFailWithTheirOwnMessage) {
  // Each case edits a fresh valid catalog in place and names the part of the error output that
  // must appear, so a failure for some other reason does not pass.
  const struct {
    const char* name;
    std::function<void(Files&)> breakit;
    std::string message;
  } cases[] = {
      {"missing key", [](Files& f) { replace_in(f["de.json"], "  \"d.same\": \"TTL\",\n", ""); },
       "de.json: d.same: key missing (en.json has it)"},
      {"extra key", [](Files& f) { replace_in(f["fr.json"], "  \"d.same\"", "  \"z.extra\": \"x\",\n  \"d.same\""); },
       "fr.json: z.extra: key not in en.json"},
      {"duplicate key", [](Files& f) { replace_in(f["ja.json"], "  \"d.same\"", "  \"a.one\": \"again\",\n  \"d.same\""); },
       "ja.json: a.one: duplicate key"},
      {"key out of order",
       [](Files& f) {
         // The removal has to come first. Were the line inserted at the top before it, this search
         // would find the new copy first and delete it, leaving the file in its valid order.
         replace_in(f["ko.json"], "  \"d.same\": \"TTL\",\n", "");
         replace_in(f["ko.json"], "  \"a.one\"", "  \"d.same\": \"TTL\",\n  \"a.one\"");
       },
       "ko.json: d.same: key out of the English order (position 1 holds \"a.one\" in en.json)"},
      {"renamed placeholder", [](Files& f) { replace_in(f["de.json"], "{count} p de", "{anzahl} Pakete"); },
       "de.json: b.count: placeholders {anzahl} differ from English {count}"},
      {"dropped line feed", [](Files& f) { replace_in(f["ru.json"], "ru 1\\nru 2", "ru 1 ru 2"); },
       "ru.json: c.lines: 0 line feeds, English has 1"},
      {"broken brace group", [](Files& f) { replace_in(f["es.json"], "One es", "One {es"); },
       "es.json: a.one: brace groups differ from English"},
      {"broken JSON", [](Files& f) { replace_in(f["pt.json"], "\"a.one\": ", "\"a.one\" "); },
       "pt.json: broken JSON: [json.exception.parse_error.101]"},
      {"invalid UTF-8", [](Files& f) { replace_in(f["zh-CN.json"], "One zh-CN", "One \xC3("); },
       "zh-CN.json: a.one: invalid UTF-8 on line 2"},
      {"empty text", [](Files& f) { replace_in(f["en.json"], "\"Not looked up\"", "\"\""); },
       "en.json: e.unlisted: empty text"},
      {"untranslated looked-up key", [](Files& f) { replace_in(f["zh-Hant.json"], "One zh-Hant", "One"); },
       "zh-Hant.json: a.one: looked-up key left in English and not allowed by same-as-english.txt"},
      {"allow list names no looked-up key", [](Files& f) { f["same-as-english.txt"] += "e.unlisted de\n"; },
       "same-as-english.txt: e.unlisted: line 3: not a looked-up key"},
      {"looked-up key not in the catalog", [](Files& f) { f["looked-up.txt"] += "q.none\n"; },
       "looked-up.txt: q.none: line 6: not a key of en.json"},
      {"missing language file", [](Files& f) { f.erase("es.json"); }, "es.json: file missing or unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share the test's one directory. Without the wipe, es.json from an earlier case
    // would still be there when the last case leaves it out, and a header written by one failing
    // case would fail those after it.
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    Files files = valid_catalog();
    c.breakit(files);
    const pcaptest::ProcessOutput run = generate(write_catalog(files));
    // These are EXPECT and not ASSERT, so one wrong case does not hide the results of the rest.
    EXPECT_EQ(run.status, 1);
    // Only a part is searched for, because the JSON library adds its own details after the error's
    // name.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out/keys.hpp")));
  }
}

TEST_F(CatalogGenerator, RealCatalogsPass) {
  // Both runs write to the same output paths; only the status matters here, and the failure text
  // names the catalog that was refused.
  for (const char* source : {TINDRAL_KIT_CATALOG_DIR, TINDRAL_APP_CATALOG_DIR}) {
    const pcaptest::ProcessOutput run = generate(source);
    EXPECT_EQ(run.status, 0) << source << "\n" << run.err;
  }
}

}  // namespace

}  // namespace catalog_generator_test
