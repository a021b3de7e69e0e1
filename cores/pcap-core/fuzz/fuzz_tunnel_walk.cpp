// The tunnel walk over any Ethernet frame: from the outer IPv4 or IPv6 header, each carried frame it reaches
// must start inside the packet and after the header that carries it, and the walk ends within its depth; the
// secrets scan of the same frame (which walks the same tunnels) keeps every leak inside the packet and its
// counts consistent.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pcap/net/bytes.hpp"
#include "pcap/net/tunnels.hpp"
#include "pcap/privacy/inventory/residual.hpp"
#include "pcap/privacy/inventory/secrets.hpp"

#include "leak_scan_checks.hpp"

namespace {

// The IP header at `ip` of the frame: its protocol and where its payload starts; false when it does not fit.
bool ip_payload(std::span<const std::uint8_t> bytes, bool v6, std::size_t ip, std::uint8_t& protocol,
                std::size_t& payload) {
  if (v6) {
    if (bytes.size() - ip < 40) return false;
    protocol = bytes[ip + 6];
    payload = ip + 40;
    return true;
  }
  if (bytes.size() - ip < 20) return false;
  const std::size_t header = std::size_t{bytes[ip] & 0x0Fu} * 4;
  if (header < 20 || bytes.size() - ip < header) return false;
  protocol = bytes[ip + 9];
  payload = ip + header;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  pcap::net::TunnelStep step{pcap::net::TunnelStep::Kind::Inner, pcap::net::InnerFrame::Ethernet, 0};
  for (int depth = 0; depth <= pcap::net::kMaxTunnelDepth + 1; ++depth) {
    std::size_t ip = step.offset;
    bool v6 = step.frame == pcap::net::InnerFrame::Ipv6;
    if (step.frame == pcap::net::InnerFrame::Ethernet) {
      if (bytes.size() - ip < 14) break;
      const std::uint16_t type = pcap::net::read_be16(bytes, ip + 12);
      if (type != 0x0800 && type != 0x86DD) break;
      v6 = type == 0x86DD;
      ip += 14;
    }
    std::uint8_t protocol = 0;
    std::size_t payload = 0;
    if (!ip_payload(bytes, v6, ip, protocol, payload)) break;
    step = pcap::net::tunnel_step(bytes, protocol, payload, bytes.size());
    if (step.kind != pcap::net::TunnelStep::Kind::Inner) break;
    if (step.offset < payload || step.offset >= bytes.size()) std::abort();
  }

  pcap::ResidualIdentifiers collected;
  pcap::SecretsScanState state;
  state.collected = &collected;
  state.packets_scanned = 1;
  pcap::scan_packet_for_leaks(state, 1, 1, bytes);
  const pcap::SecretsScanReport report = pcap::finish_secrets_scan(std::move(state));
  pcapfuzz::check_one_packet_report(report, bytes.size());
  return 0;
}
