// The seed registry of every core's fuzz targets: each fuzz/seeds_<topic>.cpp registers the seed files of its
// targets, made by that core's test-support builders, and the one seeds program (seeds_main.cpp, linked into
// each core's <core>-fuzz-seeds) writes them all into <dir>/<target>/ at build time. Nothing is downloaded.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tindralfuzz {

struct Seed {
  std::string name;   // file name inside the target's folder
  std::string bytes;  // the whole input
};

struct SeedSource {
  std::string target;  // the fuzz target's name, e.g. "fuzz_classic_pcap"
  std::function<std::vector<Seed>()> make;
};

inline std::vector<SeedSource>& seed_sources() {
  static std::vector<SeedSource> sources;
  return sources;
}

// Registers at static initialisation: `static tindralfuzz::RegisterSeeds r("fuzz_x", [] { return ...; });`
struct RegisterSeeds {
  RegisterSeeds(std::string target, std::function<std::vector<Seed>()> make) {
    seed_sources().push_back({std::move(target), std::move(make)});
  }
};

}  // namespace tindralfuzz
