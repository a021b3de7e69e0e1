// Recipe files: the exact text that is written, the reading rules and refusals of the record, the checks of
// the file reader (encoding, tag, what the path names and how big it is), and an independent JSON parser's view.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pcap/model/recipe_file.hpp"
#include "pcap/model/recipe_reader.hpp"
#include "support/edit_model_samples.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace recipe_file_test {

namespace {

using namespace pcap;

// The name is the title plus " recipe", so the default gives "capture.pcap recipe" and every
// expected name below carries that suffix. The four values are positional, in the order schema,
// name, description, rules, which is also the key order the written text is checked for.
SavedRecipeFile recipe_of(std::vector<PcapEditRule> rules, std::string title = "capture.pcap") {
  return SavedRecipeFile{std::string(kRecipeSchema), title + " recipe",
                         "Reusable non-destructive sanitization recipe exported from PCAP Tindral",
                         std::move(rules)};
}

// A valid recipe text with `schema` in place of the tag and `rules` as the rules value.
std::string recipe_text(std::string_view schema, std::string_view rules = "[]") {
  // Both arguments are pasted in unescaped, so a caller can pass a broken rules value or bytes
  // that are not UTF-8. The text is one line without blanks because the refusal table counts
  // columns in it: any change to this layout moves the expected error positions.
  return "{\"schema\":\"" + std::string(schema) + "\",\"name\":\"n\",\"description\":\"d\",\"rules\":" +
         std::string(rules) + "}";
}

// The filter of a rule that sets no condition: each key is written as null, none is left out. The
// first brace has no indent because it follows "filter": on the same line; the keys at eight
// spaces and the closing brace at six fit a rule whose own fields stand at six.
constexpr const char* kNullFilter = R"({
        "protocol": null,
        "src": null,
        "dst": null,
        "srcPort": null,
        "dstPort": null,
        "anyPort": null,
        "text": null,
        "mark": null,
        "packetStart": null,
        "packetEnd": null,
        "timeStartSeconds": null,
        "timeEndSeconds": null,
        "editedOnly": null,
        "droppedOnly": null,
        "endpoint": null,
        "conversation": null
      })";

TEST(RecipeFileText, EmptyPipelineIsTheExactDocumentAndPythonReadsIt) {
  const std::string text = serialize_saved_recipe_file(recipe_of({}, "web-\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(text,
            "{\n  \"schema\": \"pcap-tindral.recipe.v1\",\n  \"name\": \"web-\xC3\xA9t\xC3\xA9 recipe\",\n"
            "  \"description\": \"Reusable non-destructive sanitization recipe exported from PCAP Tindral\",\n"
            "  \"rules\": []\n}");
  pcaptest::TempDir dir;
  pcaptest::write_file(dir.file("r.json"), text);
  // Python's dict keeps the order of the file, so printing list(d) checks the key order too. The
  // encoding is named so that reading does not depend on the locale.
  const std::string out = pcaptest::run_checker(
      {"python3", "-c",
       "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); print(list(d), d['name'], d['rules'])",
       dir.file("r.json")});
  EXPECT_EQ(out, "['schema', 'name', 'description', 'rules'] web-\xC3\xA9t\xC3\xA9 recipe []\n");
}

TEST(RecipeFileText, GoldenTwoRulesIndentFourAndSixSpaces) {
  // Neither enabled nor the filter is set here, so the expected text also pins their defaults:
  // enabled is true and all filter keys are null.
  PcapEditRule drop;
  drop.id = "r1";
  drop.label = "Drop DNS";
  drop.action = action::DropMatching{};
  drop.createdAtMs = 5;
  PcapEditRule port;
  port.id = "r2";
  port.label = "Port";
  port.enabled = false;
  // The empty first member must appear as "protocol": null in the action, not vanish; 80 and 8080
  // become "from" and "to".
  port.action = action::RewritePort{std::nullopt, 80, 8080};
  port.createdAtMs = 6;
  const std::string expected = std::string(R"({
  "schema": "pcap-tindral.recipe.v1",
  "name": "say \"hi\" recipe",
  "description": "Reusable non-destructive sanitization recipe exported from PCAP Tindral",
  "rules": [
    {
      "id": "r1",
      "label": "Drop DNS",
      "enabled": true,
      "filter": )") + kNullFilter + R"(,
      "action": {
        "kind": "drop_matching"
      },
      "createdAtMs": 5,
      "preview": null
    },
    {
      "id": "r2",
      "label": "Port",
      "enabled": false,
      "filter": )" + kNullFilter + R"(,
      "action": {
        "kind": "rewrite_port",
        "protocol": null,
        "from": 80,
        "to": 8080
      },
      "createdAtMs": 6,
      "preview": null
    }
  ]
})";
  EXPECT_EQ(serialize_saved_recipe_file(recipe_of({drop, port}, "say \"hi\"")), expected);
}

TEST(RecipeFileText, EverySampleRuleReadsBackEqual) {
  // The title mixes a two-byte letter, quotes, a backslash and a tab, so the comparison below
  // fails if writing and reading disagree on any escape.
  const SavedRecipeFile recipe = recipe_of(pcaptest::sample_rules(), "caf\xC3\xA9 \"x\" \\ \t");
  const std::string text = serialize_saved_recipe_file(recipe);
  EXPECT_NE(text.back(), '\n');
  auto back = parse_recipe_file(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, recipe);
}

struct Refusal {
  const char* what;
  std::string text;
  std::string message;  // the whole error text
};

// Each text breaks one rule, or two where precedence matters: with tag "x" and a numeric label the
// JSON error wins, so the tag is judged only after the rules have parsed. Unknown keys are
// skipped, yet their values must still be valid JSON and count towards the nesting limit, as the
// 200 brackets show.
TEST(RecipeFileRead, AcceptsAndRefusesByTheReadingRules) {
  // Columns count from 1 and name the last character read. In the label case the text before the
  // rules value is 51 characters, then [{"label": takes ten more, so the 1 stands at column 62.
  // For the duplicate key, column 18 is the closing quote of the second "name".
  const std::vector<Refusal> cases = {
      {"tag of another version", recipe_text("pcap-tindral.recipe.v2"),
       "Unsupported recipe schema 'pcap-tindral.recipe.v2'."},
      {"tag with a trailing blank", recipe_text("pcap-tindral.recipe.v1 "),
       "Unsupported recipe schema 'pcap-tindral.recipe.v1 '."},
      {"tag in capitals", recipe_text("PCAP-TINDRAL.RECIPE.V1"),
       "Unsupported recipe schema 'PCAP-TINDRAL.RECIPE.V1'."},
      {"malformed rule and a wrong tag give the JSON error", recipe_text("x", "[{\"label\":1}]"),
       "invalid type: integer `1`, expected a string at line 1 column 62"},
      {"array of three", R"(["pcap-tindral.recipe.v1","n","d"])",
       "invalid length 3, expected struct SavedRecipeFile with 4 elements at line 1 column 34"},
      {"array of five", R"(["pcap-tindral.recipe.v1","n","d",[],1])",
       "invalid length 5, expected struct SavedRecipeFile with 4 elements at line 1 column 39"},
      {"not an object", "\"pcap-tindral.recipe.v1\"",
       "invalid type: string \"pcap-tindral.recipe.v1\", expected struct SavedRecipeFile at line 1 column 24"},
      {"key spelled Schema", R"({"Schema":"pcap-tindral.recipe.v1","name":"n","description":"d","rules":[]})",
       "missing field `schema` at line 1 column 75"},
      {"description missing", R"({"schema":"pcap-tindral.recipe.v1","name":"n","rules":[]})",
       "missing field `description` at line 1 column 57"},
      {"description null", R"({"schema":"pcap-tindral.recipe.v1","name":"n","description":null,"rules":[]})",
       "invalid type: null, expected a string at line 1 column 64"},
      {"rules null", recipe_text("pcap-tindral.recipe.v1", "null"),
       "invalid type: null, expected a sequence at line 1 column 76"},
      {"duplicate key", R"({"name":"a","name":"b","schema":"pcap-tindral.recipe.v1","description":"d","rules":[]})",
       "duplicate field `name` at line 1 column 18"},
      {"unknown key with a malformed value",
       R"({"schema":"pcap-tindral.recipe.v1","x":[1,],"name":"n","description":"d","rules":[]})",
       "syntax error"},
      {"second document", recipe_text("pcap-tindral.recipe.v1") + " {}", "trailing characters"},
      {"stray character after the document", recipe_text("pcap-tindral.recipe.v1") + "\n x", "trailing characters"},
      {"byte-order mark", "\xEF\xBB\xBF" + recipe_text("pcap-tindral.recipe.v1"), "expected value"},
      {"not UTF-8", recipe_text("pcap-tindral.recipe.v1", "[]\xFF"), "stream did not contain valid UTF-8"},
      {"not UTF-8 inside a string", "{\"schema\":\"\xC3\x28\"}", "stream did not contain valid UTF-8"},
      {"empty file", "", "EOF while parsing a value"},
      {"deep nesting in an unknown key",
       "{\"x\":" + std::string(200, '[') + std::string(200, ']') + ",\"schema\":\"s\"}",
       "recursion limit exceeded"},
  };
  for (const Refusal& c : cases) {
    auto r = parse_recipe_file(c.text);
    ASSERT_FALSE(r) << c.what;
    // A substring match, because syntax errors are listed here without the position that the full
    // message may carry.
    EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.what << ": " << r.error().message;
    // These two kinds must match in full, so a position added to them would fail the test.
    if (c.message.starts_with("Unsupported") || c.message.starts_with("stream")) {
      EXPECT_EQ(r.error().message, c.message) << c.what;
    }
  }
  // The counterpart of the refusals: an array works when it has exactly four elements in field
  // order, and a repeated key is tolerated only if it is unknown, whereas a second "name" is
  // refused above.
  const std::vector<std::pair<const char*, std::string>> accepted = {
      {"array of four", R"(["pcap-tindral.recipe.v1","n","d",[]])"},
      {"extra key version", R"({"version":2,"schema":"pcap-tindral.recipe.v1","name":"n","description":"d","rules":[]})"},
      {"keys in another order", R"({"rules":[],"description":"d","name":"n","schema":"pcap-tindral.recipe.v1"})"},
      {"unknown key twice", R"({"x":1,"x":[{}],"schema":"pcap-tindral.recipe.v1","name":"n","description":"d","rules":[]})"},
      {"trailing white space", recipe_text("pcap-tindral.recipe.v1") + " \t\r\n\n"},
      {"leading white space", "\n\r\t " + recipe_text("pcap-tindral.recipe.v1")},
  };
  for (const auto& [what, text] : accepted) {
    auto r = parse_recipe_file(text);
    // The streamed message is evaluated only when the expectation fails, so error() is not called
    // on a successful result.
    EXPECT_TRUE(r) << what << ": " << r.error().message;
  }
}

TEST(RecipeFileRead, RulesKeepFileOrderAndFields) {
  // Ids b, a and times 9, 1 both run against sorted order, so sorting by either would be noticed.
  // The rules also omit label, and one omits filter, the other enabled: a rule may be read without
  // them.
  const std::string text = recipe_text(
      "pcap-tindral.recipe.v1",
      R"([{"id":"b","createdAtMs":9,"enabled":false,"action":{"kind":"zero_payloads"}},
          {"id":"a","createdAtMs":1,"filter":{"protocol":"DNS"},"action":{"kind":"drop_matching"}}])");
  auto r = parse_recipe_file(text);
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_EQ(r->rules.size(), 2u);
  EXPECT_EQ(r->rules[0].id, "b");
  EXPECT_FALSE(r->rules[0].enabled);
  EXPECT_EQ(r->rules[1].id, "a");
  EXPECT_EQ(r->rules[1].filter.protocol, "DNS");
}

class RecipeFileOnDisk : public pcaptest::TempDirTest {};

TEST_F(RecipeFileOnDisk, ReadsARegularFileThroughASymlink) {
  const std::string text = serialize_saved_recipe_file(recipe_of(pcaptest::sample_rules()));
  pcaptest::write_file(dir_.file("r.json"), text);
  std::filesystem::create_symlink(dir_.file("r.json"), dir_.file("link.json"));
  auto r = read_recipe_file(dir_.file("link.json"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->rules, pcaptest::sample_rules());
}

TEST_F(RecipeFileOnDisk, RefusesWhatIsNotASmallRegularFileWithoutBlocking) {
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would wait
  // forever.
  ASSERT_EQ(::mkfifo(dir_.file("fifo").c_str(), 0600), 0);
  // The link's target decides: /dev/zero never reaches an end of file, so it has to be refused by
  // its type and not by reading until the limit.
  std::filesystem::create_symlink("/dev/zero", dir_.file("device.json"));
  {
    // Sparse: 64 MiB + 1 byte without writing them.
    const int fd = ::open(dir_.file("big.json").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // One byte over the limit, 67108865 in all, is the smallest size that must be refused.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxRecipeFileBytes + 1)), 0);
    ::close(fd);
  }
  const std::vector<std::pair<std::string, std::string>> cases = {
      {dir_.file("fifo"), "recipe file is not a regular file"},
      {dir_.file("device.json"), "recipe file is not a regular file"},
      {dir_.path().string(), "recipe file is not a regular file"},
      {dir_.file("big.json"), "recipe file is larger than 64 MiB"},
      {dir_.file("missing.json"), "No such file or directory (os error 2)"},
  };
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [path, message] : cases) {
    auto r = read_recipe_file(path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().message, message) << path;
  }
  // The bound covers all five reads together, on a clock that changes to the system time do not
  // affect.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(RecipeFileOnDisk, FileBytesGoThroughTheSameChecks) {
  pcaptest::write_file(dir_.file("bom.json"), "\xEF\xBB\xBF" + recipe_text("pcap-tindral.recipe.v1"));
  pcaptest::write_file(dir_.file("v2.json"), recipe_text("pcap-tindral.recipe.v2"));
  // In Latin-1 the accented letter is the single byte E9, which is not valid UTF-8 before a quote.
  // The tag is wrong as well, but the encoding error is the one reported.
  pcaptest::write_file(dir_.file("latin1.json"), recipe_text("caf\xE9"));
  // The mark is itself valid UTF-8, so it passes the encoding check and is refused by the JSON
  // parser at the very first column instead of being skipped.
  EXPECT_NE(read_recipe_file(dir_.file("bom.json")).error().message.find("at line 1 column 1"), std::string::npos);
  EXPECT_EQ(read_recipe_file(dir_.file("v2.json")).error().message,
            "Unsupported recipe schema 'pcap-tindral.recipe.v2'.");
  EXPECT_EQ(read_recipe_file(dir_.file("latin1.json")).error().message, "stream did not contain valid UTF-8");
}

}  // namespace

}  // namespace recipe_file_test
