// The analysis parsers on a packet cut by editcap's snapshot length: the TCP facts keep the declared payload
// length, and the transport payload is the part the capture holds.
#include <gtest/gtest.h>

#include "pcap/index/store/decode_network.hpp"
#include "pcap/index/store/decode_transport.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace decode_tools_test {

class DecodeEditcap : public pcaptest::TempDirTest {};

TEST_F(DecodeEditcap, CutSegmentKeepsDeclaredLength) {
  using namespace pcaptest;
  const ByteBuffer payload(400, 'x');
  const ByteBuffer frame = ethernet(
      ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), tcp_fields(40000, 80, tcp_flags::kTcpAck), payload), 0x0800);
  ClassicPcapWriter writer;
  writer.add(1700000000, 0, std::string(frame.begin(), frame.end()));
  writer.write(dir_.file("full.pcap"));
  run_checker({"editcap", "-F", "pcap", "-s", "60", dir_.file("full.pcap"), dir_.file("cut.pcap")});
  const std::string cut_file = read_file(dir_.file("cut.pcap"));
  ASSERT_EQ(cut_file.size(), 24u + 16 + 60);
  const std::vector<std::uint8_t> cut(cut_file.begin() + 40, cut_file.end());

  auto info = parse_tcp_segment_info(1, cut);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->payload_len, 400u);
  auto located = locate_transport_payload(1, cut);
  ASSERT_TRUE(located);
  EXPECT_EQ(located->payload.size(), 60u - 54);
}

}  // namespace decode_tools_test
}  // namespace pcap
