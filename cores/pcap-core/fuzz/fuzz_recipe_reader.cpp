// The recipe reader over any bytes: the record read whole-text and nested with the round-trip property, and the
// file checks (encoding, tag) that must accept only what the record reader accepts.
#include "json_roundtrip.hpp"
#include "pcap/model/recipe_file.hpp"
#include "pcap/model/recipe_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pcapfuzz::check_json_record(
      data, size, [](std::string_view t) { return pcap::deserialize_saved_recipe(t); },
      [](const pcap::json::Value& v) { return pcap::deserialize_saved_recipe(v); },
      [](const pcap::SavedRecipeFile& recipe, pcap::json::Writer& w) { pcap::serialize_saved_recipe_file(recipe, w); });

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto checked = pcap::parse_recipe_file(text);
  if (checked) {
    auto plain = pcap::deserialize_saved_recipe(text);
    if (!plain || !(*plain == *checked) || checked->schema != pcap::kRecipeSchema) __builtin_trap();
    // What is loaded is saved as a file that loads again to the same recipe.
    auto again = pcap::parse_recipe_file(pcap::serialize_saved_recipe_file(*checked));
    if (!again || !(*again == *checked)) __builtin_trap();
  }
  return 0;
}
