// The TLS server-name scrubber and the ClientHello reader over any TCP payload.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pcap/editing/scrub.hpp"
#include "scrub_checks.hpp"
#include "support/frames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pcaptest;
  const std::span<const std::uint8_t> payload(data, std::min(size, pcapfuzz::kMaxFuzzPayload));
  // Finding no name is a valid result for arbitrary bytes; the scrub below runs either way.
  if (const auto name = pcap::read_tls_client_hello_sni(payload)) {
    for (const char c : *name) {
      // A byte of 0x80 or above falls in none of these ranges, whether char is signed or not, so a
      // name with non-ASCII text traps.
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_';
      if (!ok || name->empty()) __builtin_trap();
    }
  }
  const ByteBuffer frame = ethernet(
      ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), tcp_fields(40000, 443, tcp_flags::kTcpPsh), payload), 0x0800);
  ByteBuffer edited = frame;
  const pcap::PacketRewriteOutcome outcome = pcap::scrub_tls_sni_in_packet(1, 1, edited);
  // Exact: bytes_changed must equal the number of payload bytes that differ, so counting a byte
  // rewritten with its old value would trap.
  pcapfuzz::check_scrub(frame, edited, pcapfuzz::FrameShape{54, payload.size(), 50}, outcome, true);
  return 0;
}
