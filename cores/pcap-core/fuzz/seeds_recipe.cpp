// Seeds of the recipe reader: recipe files as the system writes them, the array form, and a few refusals.
#include <string>
#include <vector>

#include "pcap/model/recipe_file.hpp"
#include "seeds.hpp"
#include "support/edit_model_samples.hpp"

namespace seeds_recipe {

namespace {

using pcapfuzz::Seed;

static pcapfuzz::RegisterSeeds recipes("fuzz_recipe_reader", [] {
  const std::string description = "Reusable non-destructive sanitization recipe exported from PCAP Tindral";
  std::vector<Seed> seeds;
  seeds.push_back({"empty", pcap::serialize_saved_recipe_file(
                                {std::string(pcap::kRecipeSchema), "capture.pcap recipe", description, {}})});
  // One recipe per sample rule: a recipe of all of them is larger than the target's inputs.
  std::size_t n = 0;
  for (const pcap::PcapEditRule& rule : pcaptest::sample_rules()) {
    seeds.push_back({"rule-" + std::to_string(n++),
                     pcap::serialize_saved_recipe_file(
                         {std::string(pcap::kRecipeSchema), "caf\xC3\xA9 \"q\" recipe", description, {rule}})});
  }
  seeds.push_back({"array", R"(["pcap-tindral.recipe.v1","n","d",[{"action":{"kind":"zero_payloads"}}]])"});
  seeds.push_back({"version-2", R"({"schema":"pcap-tindral.recipe.v2","name":"n","description":"d","rules":[]})"});
  seeds.push_back({"extra-key", R"({"version":1,"schema":"pcap-tindral.recipe.v1","name":"n","description":null})"});
  seeds.push_back({"bom", "\xEF\xBB\xBF{\"schema\":\"pcap-tindral.recipe.v1\"}"});
  return seeds;
});

}  // namespace

}  // namespace seeds_recipe
