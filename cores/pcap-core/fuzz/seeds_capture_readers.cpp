// Seeds of the capture reader targets, made by the test-support writers.
#include "seeds.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"

namespace seeds_capture_readers {

namespace {

// Makes seed files for the classic pcap and pcapng readers out of frames filled with a simple byte
// pattern. Both seed functions loop over the two byte orders, keep each finished file whole and
// also cut short, and then add files with a single contradiction, such as a length that does not
// match the data.
std::string frame(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  // The value wraps at 256, and the seed shifts the pattern so that frames differ: with seed 1,
  // byte 20 is 261, stored as 5.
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
      // The second record is empty yet passes a length of 60, and the third has 100 bytes but
      // passes 1514, as in a capture that kept less than was on the wire.
      w.add(1732800000, 10, frame(60, 1)).add(1732800000, 999, frame(0, 2), 60).add(1732800001, 5, frame(100, 3), 1514);
      seeds.push_back({std::string(big ? "be" : "le") + (ns ? "-ns" : "-us"), w.bytes()});
      // Seven bytes less ends the file inside the last record's 100 bytes of data, after a
      // complete record header.
      seeds.push_back({std::string(big ? "be" : "le") + (ns ? "-ns" : "-us") + "-cut", w.cut(w.bytes().size() - 7)});
    }
  }
  // The length claimed is 4294967295 while 40 bytes follow, so a reader that allocates before it
  // checks would ask for 4 GiB.
  seeds.push_back({"claims-4gib", pcaptest::ClassicPcapWriter().add_claiming(1, 0, 0xFFFFFFFF, 60, frame(40, 4)).bytes()});
  seeds.push_back({"header-only", pcaptest::ClassicPcapWriter().bytes()});
  return seeds;
}

std::vector<pcapfuzz::Seed> pcapng_seeds() {
  using pcaptest::if_tsresol;
  std::vector<pcapfuzz::Seed> seeds;
  for (const bool big : {false, true}) {
    pcaptest::PcapngBuilder b;
    // if_tsresol 0x86 has the high bit set, which means a power of two: 2^-6, hence the factor 64
    // in that interface's timestamp. The second section flips the byte order and starts interface
    // ids again at 0, so the last packet belongs to the interface with link type 228.
    b.section_header(big, {{4, "seed"}})
        .interface(1, 65535, {if_tsresol(9), {2, "eth0"}})
        .interface(113, 96, {if_tsresol(0x86)})
        .enhanced_packet(0, 1732800000ull * 1000000000 + 5, frame(60, 1))
        .name_resolution(0x0A000001, "host.internal")
        .enhanced_packet(1, 1732800000ull * 64 + 7, frame(0, 2), 60)
        .simple_packet(frame(20, 3))
        .interface_statistics(0, 1)
        .custom_block(32473, frame(9, 4))
        .section_header(!big)
        .interface(228, 0, {if_tsresol(3)})
        .enhanced_packet(0, 12345, frame(33, 5), 100);
    const std::string name = big ? "be" : "le";
    seeds.push_back({name, b.bytes()});
    // A block ends with a 4-byte copy of its length, so dropping 5 bytes removes that trailer and
    // one byte before it.
    seeds.push_back({name + "-cut", b.cut(b.bytes().size() - 5)});
  }
  // A 20-byte body plus 12 bytes of framing makes 32, which the leading length states; the
  // trailing one says 36 and disagrees.
  seeds.push_back({"wrong-trailer", pcaptest::PcapngBuilder().section_header().block(6, std::string(20, '\0'), {32, 36}).bytes()});
  seeds.push_back({"wrong-magic", pcaptest::PcapngBuilder().section_header_with_magic("abcd").bytes()});
  return seeds;
}

const pcapfuzz::RegisterSeeds classic("fuzz_classic_pcap", classic_seeds);
const pcapfuzz::RegisterSeeds pcapng("fuzz_pcapng", pcapng_seeds);

}  // namespace

}  // namespace seeds_capture_readers
