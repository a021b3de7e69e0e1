// Recipe files end to end, as the worker saves and loads them: the record serialised and written with the
// atomic output file, then read back with the recipe reader and made the pipeline of another capture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pcap/editing/rule_ops.hpp"
#include "pcap/model/recipe_file.hpp"
#include "pcap/model/recipe_reader.hpp"
#include "platform/files/atomic_file.hpp"
#include "support/effective_capture.hpp"
#include "support/index_probe.hpp"
#include "support/rules_fixture.hpp"
#include "support/temp_dir.hpp"

namespace recipe_files_test {

namespace {

using namespace pcap;
using namespace pcaptest;

// What the worker's save does: serialise into a buffer, write the buffer atomically.
platform::IoResult<void> save_recipe(const std::string& path, const SavedRecipeFile& recipe) {
  return platform::write_file_atomically(path, serialize_saved_recipe_file(recipe));
}

// What the worker's load does below its capture check: read the file, then replace the pipeline.
Result<std::vector<PcapEditRule>> load_recipe(const std::string& path, const IndexedCapture& capture) {
  // A file that cannot be read or parsed returns here, before the capture is touched. Only the
  // rules go on to the pipeline; the recipe's name and description are not used.
  auto recipe = read_recipe_file(path);
  if (!recipe) return fail(std::move(recipe.error()));
  return replace_edit_rules(capture, std::move(recipe->rules));
}

SavedRecipeFile recipe_of(std::vector<PcapEditRule> rules) {
  return {std::string(kRecipeSchema), "capture.pcap recipe",
          "Reusable non-destructive sanitization recipe exported from PCAP Tindral", std::move(rules)};
}

// The two rules are built so that file order differs from every other likely order: by id a-drop
// comes first, and by creation time 5 comes before 900. A load that sorted by either would swap
// them and fail.
std::vector<PcapEditRule> pipeline() {
  PcapEditRule anonymize;
  anonymize.id = "b-anon";
  anonymize.label = "Anonymise";
  anonymize.filter.protocol = "UDP";
  anonymize.action = action::AnonymizeIpv4{"10.0.0.0/8"};
  anonymize.createdAtMs = 900;  // later times first: the file's order wins
  // A count that the small captures in these tests cannot produce, so a preview carried over from
  // the file is told apart from one computed on load.
  PcapRulePreview stale;
  stale.matchingPackets = 12345;
  anonymize.preview = stale;
  PcapEditRule drop;
  drop.id = "a-drop";
  drop.label = "Drop the first";
  // Disabled on purpose, so that the round trip also shows a value of the enabled flag that
  // differs from the other rule's.
  drop.enabled = false;
  drop.filter.packetEnd = 1;
  drop.action = action::DropMatching{};
  drop.createdAtMs = 5;
  return {anonymize, drop};
}

// Looks only at the folder's direct entries, so callers pass the very folder in which the
// temporary output would lie.
bool has_leftover(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".output-")) return true;
  }
  return false;
}

class RecipeFiles : public TempDirTest {};

TEST_F(RecipeFiles, SavedThenLoadedOntoAnotherCaptureKeepsTheRulesInFileOrder) {
  // Neither parent folder is made by the test, so the save has to create both.
  const std::string path = dir_.file("new/folders/capture.pcaptindral.json");
  ASSERT_TRUE(save_recipe(path, recipe_of(pipeline())));
  EXPECT_EQ(read_file(path), serialize_saved_recipe_file(recipe_of(pipeline())));
  EXPECT_FALSE(has_leftover(std::filesystem::path(path).parent_path()));

  const IndexedCapture other = effective_capture(dir_.path().string(), "other.pcap", udp_frames(4));
  // Taken before the load, as the lower bound for the times the load gives the rules.
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  auto loaded = load_recipe(path, other);
  ASSERT_TRUE(loaded) << loaded.error().message;
  ASSERT_EQ(loaded->size(), 2u);
  const std::vector<PcapEditRule> saved = pipeline();
  for (std::size_t i = 0; i < 2; ++i) {
    const PcapEditRule& got = (*loaded)[i];
    EXPECT_EQ(got.id, saved[i].id);
    EXPECT_EQ(got.label, saved[i].label);
    EXPECT_EQ(got.enabled, saved[i].enabled);
    EXPECT_EQ(got.filter, saved[i].filter);
    EXPECT_EQ(got.action, saved[i].action);
    // Only the preview's presence is checked for both rules, since its content is computed anew
    // and differs from the saved one.
    ASSERT_TRUE(got.preview);
  }
  // The saved times 900 and 5 are replaced by the time of the load, rising by 1 per rule. That is
  // what lets a later read ordered by created_at_ms return the rules in file order.
  EXPECT_GE((*loaded)[0].createdAtMs, static_cast<std::uint64_t>(before));
  EXPECT_EQ((*loaded)[1].createdAtMs, (*loaded)[0].createdAtMs + 1);
  EXPECT_EQ((*loaded)[0].preview->matchingPackets, 4u);  // fresh, not the file's
  // Reads the stored table and not the returned vector, so the order is shown to have reached the
  // index too.
  EXPECT_EQ(query_value(other, "select group_concat(id) from (select id from edit_rules order by created_at_ms)"),
            "b-anon,a-drop");
}

TEST_F(RecipeFiles, AnEmptyPipelineEmptiesTheCapturesPipeline) {
  const IndexedCapture capture = effective_capture(dir_.path().string(), "c.pcap", udp_frames(3));
  // Rules are put in first, so that the count of 0 at the end comes from the load and not from a
  // capture that never had any.
  set_rules(capture, pipeline());
  ASSERT_TRUE(save_recipe(dir_.file("empty.json"), recipe_of({})));
  auto loaded = load_recipe(dir_.file("empty.json"), capture);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_TRUE(loaded->empty());
  EXPECT_EQ(query_value(capture, "select count(*) from edit_rules"), "0");
}

TEST_F(RecipeFiles, AFailedLoadLeavesRulesAndPacketsAsTheyWere) {
  const IndexedCapture capture = effective_capture(dir_.path().string(), "c.pcap", udp_frames(3));
  set_rules(capture, pipeline());
  const std::string dump = dump_index(capture.index_path.string());
  PcapEditRule bad;
  bad.id = "bad";
  bad.action = action::RewriteIpv4{"not an address", "10.0.0.9"};
  // A valid rule stands before the bad one: a replace that wrote rules one at a time, without
  // undoing them on failure, would show up in the dump.
  ASSERT_TRUE(save_recipe(dir_.file("bad-rule.json"), recipe_of({pipeline()[1], bad})));
  write_file(dir_.file("v2.json"),
             R"({"schema":"pcap-tindral.recipe.v2","name":"n","description":"d","rules":[]})");
  write_file(dir_.file("trailing.json"), serialize_saved_recipe_file(recipe_of({})) + "x");
  // The files fail at different points: a rule with an invalid address, another schema, text after
  // the end of the JSON, and no file at all. Each is held against the same first dump, so a change
  // left by one would also show in those after it.
  for (const char* name : {"bad-rule.json", "v2.json", "trailing.json", "missing.json"}) {
    EXPECT_FALSE(load_recipe(dir_.file(name), capture)) << name;
    EXPECT_EQ(dump_index(capture.index_path.string()), dump) << name;
  }
}

TEST_F(RecipeFiles, AFailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
  const std::filesystem::path folder = dir_.path() / "locked";
  std::filesystem::create_directory(folder);
  const std::string path = (folder / "r.json").string();
  ASSERT_TRUE(save_recipe(path, recipe_of(pipeline())));
  const std::string old = read_file(path);
  // Without write permission on the folder no new file can be made in it, while the existing
  // recipe stays readable for the comparison below.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  // The result is kept and the mode restored before any assertion, because a failing ASSERT
  // returns at once and would leave a locked folder for the clean-up.
  auto r = save_recipe(path, recipe_of({}));
  ::chmod(folder.c_str(), 0755);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "permission denied");
  EXPECT_EQ(read_file(path), old);
  EXPECT_FALSE(has_leftover(folder));

  // A folder that cannot be made: its place is taken by a file.
  write_file(dir_.file("plain"), "x");
  // The path runs through a regular file, so creating the parent folder fails. The leftover check
  // covers the level above it.
  auto vanished = save_recipe(dir_.file("plain/sub/r.json"), recipe_of({}));
  ASSERT_FALSE(vanished);
  EXPECT_NE(vanished.error().text().find("(os error "), std::string::npos) << vanished.error().text();
  EXPECT_FALSE(has_leftover(dir_.path()));
}

}  // namespace

}  // namespace recipe_files_test
