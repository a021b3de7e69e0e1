// Seeds of fuzz_settings_file: settings files as the application writes them, and a few it refuses.
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "seed_registry.hpp"

namespace seeds_settings {

namespace {

using tindralfuzz::Seed;

static tindralfuzz::RegisterSeeds settings("fuzz_settings_file", [] {
  std::vector<Seed> seeds;
  tindral::AppSettings defaults;
  // Written by the serializer, so this seed and "recent" follow a change of the file format by
  // themselves; the literal texts further down have to be edited by hand.
  seeds.push_back({"defaults", tindral::serialize_settings(defaults)});
  tindral::AppSettings full;
  full.theme = tindral::ThemeSetting::System;
  full.language = "zh-Hant";
  full.left_rail_open = false;
  full.anonymize_prefix = "10.1.0.0/16";
  // The third value comes out as 0, 1000 and 2000, so one entry covers zero; the fourth is the
  // same in all three.
  for (int i = 0; i < 3; ++i) {
    full.recent_captures.push_back({"trace" + std::to_string(i) + ".pcap", "/data/trace" + std::to_string(i) + ".pcap",
                                    static_cast<std::uint64_t>(i) * 1000, 1700000000u});
  }
  seeds.push_back({"recent", tindral::serialize_settings(full)});
  seeds.push_back({"duplicate", R"({"schema_version":1,"schema_version":2})"});
  seeds.push_back({"wrong-type", R"({"schema_version":"1","theme":"Dark"})"});
  // Ends after the colon, with neither a value nor the closing brace, so the text stops inside an
  // open object.
  seeds.push_back({"truncated", "{\n  \"theme\": "});
  return seeds;
});

}  // namespace

}  // namespace seeds_settings
