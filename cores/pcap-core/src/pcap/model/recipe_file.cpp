// The recipe record's JSON form, on the shared field tables of the edit model.
#include "pcap/model/recipe_file.hpp"

#include <array>

#include "pcap/json/fields.hpp"

namespace pcap {

namespace {

using json::FieldSpec;
using json::Presence;
using json::Value;

// Rules are written in vector order, which is the pipeline order, and read_rules restores the same
// order.
void write_rules(const std::vector<PcapEditRule>& rules, json::Writer& w) {
  w.begin_array();
  for (const PcapEditRule& rule : rules) serialize_edit_rule_pretty(rule, w);
  w.end_array();
}

// Counterpart of write_rules in the field table; each element goes through the same reader as a
// single rule.
Result<std::vector<PcapEditRule>> read_rules(const Value& v) { return deserialize_edit_rule_list(v); }

// With every entry required, an object that lacks "description" fails instead of yielding an empty
// text.
const std::array<FieldSpec<SavedRecipeFile>, 4> kRecipeFields = {{
    json::field<&SavedRecipeFile::schema>("schema", Presence::Required),
    json::field<&SavedRecipeFile::name>("name", Presence::Required),
    json::field<&SavedRecipeFile::description>("description", Presence::Required),
    json::FieldOf<&SavedRecipeFile::rules>::with<read_rules, write_rules>("rules", Presence::Required),
}};

// The writer's buffer starts at this size; a recipe is rarely smaller.
constexpr std::size_t kInitialBufferBytes = 128;

}  // namespace

void serialize_saved_recipe_file(const SavedRecipeFile& recipe, json::Writer& writer) {
  writer.begin_object();
  // The "rules" entry of the table leads back through write_rules to the rule serializer, on this
  // same writer, so nesting and indentation carry on from here.
  json::write_fields(recipe, kRecipeFields, writer);
  writer.end_object();
}

std::string serialize_saved_recipe_file(const SavedRecipeFile& recipe) {
  std::string out;
  // Only a starting capacity; the string still grows as needed for longer recipes.
  out.reserve(kInitialBufferBytes);
  json::Writer writer(out, json::Layout::Pretty);
  serialize_saved_recipe_file(recipe, writer);
  return out;
}

Result<SavedRecipeFile> deserialize_saved_recipe(const Value& value) {
  // A recipe with a foreign schema text still succeeds here; parse_recipe_file compares the tag
  // afterwards and can therefore quote it in its error.
  return json::read_record(value, SavedRecipeFile{}, kRecipeFields, "struct SavedRecipeFile",
                           "struct SavedRecipeFile with 4 elements");
}

Result<SavedRecipeFile> deserialize_saved_recipe(std::string_view text) {
  return json::read_document(text, [](const Value& v) { return deserialize_saved_recipe(v); });
}

}  // namespace pcap
