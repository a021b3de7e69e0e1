// Seeds of fuzz_rule_build: each kind with texts that build a rule, texts that build none, the range edges
// (VLAN 4095/4096, priority 7/8, DSCP 63/64), scale factors that are no factor, quotes and control characters,
// Unicode digits and a long paste.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "seed_registry.hpp"

namespace seeds_rule_build {

namespace {

using tindralfuzz::Seed;

// Packs one input the way the target unpacks it. The target splits at the first zero byte, so
// field A must hold none, or its remainder would land in field B; later zero bytes stay in B.
std::string seed(std::uint8_t kind, bool scoped, std::string_view a, std::string_view b) {
  std::string out;
  out.push_back(static_cast<char>(kind));
  out.push_back(scoped ? '\x01' : '\x00');
  out.append(a);
  out.push_back('\0');
  out.append(b);
  return out;
}

static tindralfuzz::RegisterSeeds rule_build("fuzz_rule_build", [] {
  std::vector<Seed> seeds;
  // The target also uses field B as the filter's text, and the scope flag puts that filter on a
  // built rule, so the quotes, line feed and 0x01 have to survive the JSON round trip.
  seeds.push_back({"text", seed(0, true, "  api.internal.example", "it's \"x\"\n\x01")});
  seeds.push_back({"hex", seed(1, false, " de ad be ef ", "")});
  seeds.push_back({"ipv4", seed(2, false, "10.24.8.14", "198.51.100.14")});
  seeds.push_back({"prefix", seed(3, false, "   ", "")});
  seeds.push_back({"port", seed(4, true, " +0080 ", "65535")});
  seeds.push_back({"port-refused", seed(4, false, "65536", "-1")});
  seeds.push_back({"mac", seed(5, false, "00:1a:2b:3c:4d:5e", "02:00:00:00:00:01")});
  seeds.push_back({"vlan-edge", seed(6, false, "4095", "7")});
  seeds.push_back({"vlan-past", seed(6, false, "4096", "8")});
  seeds.push_back({"dscp-past", seed(7, false, "64", "64")});
  seeds.push_back({"flags", seed(8, false, "0x0x18", "")});
  seeds.push_back({"flags-refused", seed(8, false, "0X0x18", "")});
  seeds.push_back({"mask", seed(9, false, " \t secret\r\n", "")});
  seeds.push_back({"scale", seed(10, false, "+2.5e-1", "")});
  // Past the largest finite double, about 1.8e308.
  seeds.push_back({"scale-none", seed(10, false, "1e309", "")});
  seeds.push_back({"scale-nan", seed(10, false, "-nan", "")});
  seeds.push_back({"drop", seed(11, true, "", "")});
  seeds.push_back({"keep", seed(12, false, "x", "y")});
  // Kinds run from 0 to 12, and 13 % 16 is still 13, so this is the first value with no kind: the
  // target returns before it builds anything.
  seeds.push_back({"past-kinds", seed(13, false, "x", "y")});
  seeds.push_back({"unicode-digits", seed(4, false, "\xd9\xa8\xd9\xa0", "\xef\xbc\x98\xef\xbc\x90")});
  // 2 + 8000 + 1 + 8000 = 16003 bytes; a shorter input limit would cut field B.
  seeds.push_back({"long-paste", seed(6, false, std::string(8000, '9'), std::string(8000, ' '))});
  return seeds;
});

}  // namespace

}  // namespace seeds_rule_build
