// Seeds of the import targets: small captures of both formats made by the test-support builders.
#include "seeds.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"

namespace seeds_index {

namespace {

// Makes small captures of UDP packets in both file formats and registers the same list for the
// index import and the live import targets, so that the two start from identical inputs.
std::string udp(std::uint16_t port) {
  auto b = pcaptest::ethernet(
      pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2"), port, 53, pcaptest::bytes_of("payload")),
      0x0800);
  return std::string(b.begin(), b.end());
}

std::vector<pcapfuzz::Seed> index_seeds() {
  std::vector<pcapfuzz::Seed> seeds;
  pcaptest::ClassicPcapWriter w;
  // The empty record between two full ones gives a packet with a header and no data, so the third
  // record's header directly follows the second's.
  w.add(1700000000, 1, udp(1000)).add(1700000000, 2, "").add(1700000001, 3, udp(53));
  seeds.push_back({"classic", w.bytes()});
  // Three bytes less ends the file inside the last packet's 7-byte payload.
  seeds.push_back({"classic-cut", w.cut(w.bytes().size() - 3)});
  pcaptest::PcapngBuilder b;
  // The first interface counts nanoseconds and the second, without the option, the default
  // microseconds. Both timestamps fall in the same microsecond, but the raw numbers differ by a
  // factor of about 1000, so each must be read with its own interface's unit.
  b.section_header()
      .interface(1, 65535, {pcaptest::if_tsresol(9)})
      .interface(1, 65535)
      .enhanced_packet(0, 1700000000123456789ull, udp(1000))
      .enhanced_packet(1, 1700000000123456ull, udp(2000));
  seeds.push_back({"pcapng-mixed-units", b.bytes()});
  return seeds;
}

const pcapfuzz::RegisterSeeds seeds("fuzz_index_import", index_seeds);
const pcapfuzz::RegisterSeeds live_seeds("fuzz_live_import", index_seeds);

}  // namespace

}  // namespace seeds_index
