// A saved recipe: a rule pipeline with a format tag, a name and a description, carried from one capture to
// another as a UTF-8 JSON document. This file holds the record and its JSON form; recipe_reader.hpp reads a
// recipe file from disk with its limits and checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pcap/json/value.hpp"
#include "pcap/json/write.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/result.hpp"

namespace pcap {

// The format tag of every recipe the system writes, and the only one it loads.
inline constexpr std::string_view kRecipeSchema = "pcap-tindral.recipe.v1";

struct SavedRecipeFile {
  std::string schema;       // the format tag
  std::string name;         // for people; loading does not use it
  std::string description;  // for people; loading does not use it
  std::vector<PcapEditRule> rules;  // the pipeline in order; may be empty

  friend bool operator==(const SavedRecipeFile&, const SavedRecipeFile&) = default;
};

// Writes the whole recipe document at the writer's position: one object with "schema", "name", "description"
// and "rules" in that order, each rule written by serialize_edit_rule_pretty. With a pretty writer at the start
// of a document this is the recipe file's exact text: entries two spaces in, rule objects four, rule keys six,
// "[]" on the key's line for an empty pipeline, and nothing after the closing brace. Never fails.
void serialize_saved_recipe_file(const SavedRecipeFile& recipe, json::Writer& writer);

// The recipe file's bytes: the pretty document above in a fresh buffer (no final line feed). Never fails.
std::string serialize_saved_recipe_file(const SavedRecipeFile& recipe);

// Reads one recipe from a value: an object in which all four keys are required ("schema", "name" and
// "description" strings, null refused; "rules" an array of rules, the first bad rule failing the recipe), or an
// array of exactly four values by position. A wrong type fails with the expected text "struct SavedRecipeFile",
// a wrong array length with "struct SavedRecipeFile with 4 elements". The tag is not checked here. On failure
// the JSON reader's error with its line and column; never a partial recipe.
Result<SavedRecipeFile> deserialize_saved_recipe(const json::Value& value);
// The same over a whole text, after which only JSON white space may follow.
Result<SavedRecipeFile> deserialize_saved_recipe(std::string_view text);

}  // namespace pcap
