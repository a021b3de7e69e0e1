// Writes every registered fuzz target's seeds into argv[1]/<target>/.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "seed_registry.hpp"

// Walks the registry that static constructors filled before main ran, calls each source's make
// once and writes the results in binary, replacing a file of the same name. Seed files that no
// source makes any more stay in the folder; the first failed write ends the run.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed-directory>\n", argv[0]);
    return 2;
  }
  for (const tindralfuzz::SeedSource& source : tindralfuzz::seed_sources()) {
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / source.target;
    std::filesystem::create_directories(dir);
    for (const tindralfuzz::Seed& seed : source.make()) {
      std::ofstream out(dir / seed.name, std::ios::binary | std::ios::trunc);
      out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
      if (!out) {
        std::fprintf(stderr, "cannot write seed %s\n", (dir / seed.name).c_str());
        return 1;
      }
    }
  }
  return 0;
}
