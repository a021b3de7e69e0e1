// Seeds of the window shell's readers: state files as the shell writes them, URI lists as drag sources send
// them, and a few refusals.
#include <string>
#include <vector>

#include "seed_registry.hpp"
#include "shell/state_file.hpp"

namespace seeds_shell {

namespace {

using tindralfuzz::Seed;

static tindralfuzz::RegisterSeeds window_state("fuzz_window_state", [] {
  std::vector<Seed> seeds;
  seeds.push_back({"x11", zintu::write_window_state({1360, 860, 40, 40, false, R"({"5d2f0c7a91e4b3a8":"de"})"})});
  seeds.push_back({"wayland", zintu::write_window_state({980, 620, std::nullopt, std::nullopt, true, "{}"})});
  seeds.push_back({"wrong-type", R"({"width": "wide", "height": 600})"});
  seeds.push_back({"half-position", R"({"width": 800, "height": 600, "x": 3})"});
  return seeds;
});

static tindralfuzz::RegisterSeeds uri_list("fuzz_uri_list", [] {
  return std::vector<Seed>{
      {"one", "file:///tmp/B%C3%BCro%20Mitschnitt.pcap\r\n"},
      {"several", "# from a file manager\r\nfile://localhost/a.pcap\r\nfile:///b.pcap\r\n"},
      {"not-a-file", "https://example.org/c.pcap\r\n"},
      {"broken-escape", "file:///d%2"},
  };
});

}  // namespace

}  // namespace seeds_shell
