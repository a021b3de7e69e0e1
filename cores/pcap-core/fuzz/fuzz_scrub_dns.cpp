// The DNS scrubber over any message: as a UDP payload on port 53 and as a TCP payload behind its 2-byte length.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pcap/editing/scrub.hpp"
#include "scrub_checks.hpp"
#include "support/frames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pcaptest;
  const std::span<const std::uint8_t> message(data, std::min(size, pcapfuzz::kMaxFuzzPayload));
  const ByteBuffer over_tcp = dns_over_tcp(message);
  const ByteBuffer udp = ethernet(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.53"), 40000, 53, message), 0x0800);
  const ByteBuffer tcp = ethernet(
      ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.53"), tcp_fields(40000, 53, tcp_flags::kTcpPsh), over_tcp), 0x0800);
  // The offsets follow from the headers: 14 Ethernet + 20 IPv4 + 8 UDP puts the payload at 42,
  // with the UDP checksum 6 bytes into its header, at 40. A 20-byte TCP header gives 54 and 34 +
  // 16 = 50, and there the payload length also counts the 2-byte prefix.
  for (const auto& [frame, shape] : {std::pair{udp, pcapfuzz::FrameShape{42, message.size(), 40}},
                                     std::pair{tcp, pcapfuzz::FrameShape{54, over_tcp.size(), 50}}}) {
    // The scrubber edits in place, so it gets a copy and `frame` stays as the reference.
    ByteBuffer edited = frame;
    const pcap::PacketRewriteOutcome outcome = pcap::scrub_dns_names_in_packet(1, 1, edited);
    pcapfuzz::check_scrub(frame, edited, shape, outcome, true);
  }
  return 0;
}
