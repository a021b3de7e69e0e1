// Seeds of the capture reader targets, made by the test-support writers.
#include "seeds.hpp"
#include "support/pcap_writer.hpp"

namespace {

std::string frame(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 13 + seed);
  return s;
}

std::vector<pcapfuzz::Seed> classic_seeds() {
  std::vector<pcapfuzz::Seed> seeds;
  for (const bool big : {false, true}) {
    for (const bool ns : {false, true}) {
      pcaptest::ClassicPcapFormat f;
      f.big_endian = big;
      f.nanoseconds = ns;
      pcaptest::ClassicPcapWriter w(f);
      w.add(1732800000, 10, frame(60, 1)).add(1732800000, 999, frame(0, 2), 60).add(1732800001, 5, frame(100, 3), 1514);
      seeds.push_back({std::string(big ? "be" : "le") + (ns ? "-ns" : "-us"), w.bytes()});
      seeds.push_back({std::string(big ? "be" : "le") + (ns ? "-ns" : "-us") + "-cut", w.cut(w.bytes().size() - 7)});
    }
  }
  seeds.push_back({"claims-4gib", pcaptest::ClassicPcapWriter().add_claiming(1, 0, 0xFFFFFFFF, 60, frame(40, 4)).bytes()});
  seeds.push_back({"header-only", pcaptest::ClassicPcapWriter().bytes()});
  return seeds;
}

const pcapfuzz::RegisterSeeds classic("fuzz_classic_pcap", classic_seeds);

}  // namespace
