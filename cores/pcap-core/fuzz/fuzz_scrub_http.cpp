// The HTTP scrubber over any TCP payload, inside an IPv4 and an IPv6 frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pcap/editing/scrub.hpp"
#include "scrub_checks.hpp"
#include "support/frames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pcaptest;
  const std::span<const std::uint8_t> payload(data, std::min(size, pcapfuzz::kMaxFuzzPayload));
  const TcpFields tcp = tcp_fields(40000, 80, tcp_flags::kTcpPsh | tcp_flags::kTcpAck);
  const ByteBuffer v4 = ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), tcp, payload), 0x0800);
  const ByteBuffer v6 = ethernet(ipv6_tcp(ip6("2001:db8::1"), ip6("2001:db8::2"), tcp, payload), 0x86DD);
  // The IPv6 header is 40 bytes against 20 for IPv4, so the payload moves from 54 to 74 and the
  // TCP checksum from 50 to 70.
  for (const auto& [frame, shape] : {std::pair{v4, pcapfuzz::FrameShape{54, payload.size(), 50}},
                                     std::pair{v6, pcapfuzz::FrameShape{74, payload.size(), 70}}}) {
    ByteBuffer edited = frame;
    const pcap::PacketRewriteOutcome outcome = pcap::scrub_http_secrets_in_packet(1, 1, edited);
    // Not exact: bytes_changed may be above the number of payload bytes that differ, as when a
    // byte is overwritten with the value it already had, but a lower count traps.
    pcapfuzz::check_scrub(frame, edited, shape, outcome, false);
  }
  return 0;
}
