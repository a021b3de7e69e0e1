// The residual search over any bytes, with a small identifier set that holds every form (an IPv4 address, a MAC,
// an IPv6 address, a name of 253 characters with its parent, a short name, an e-mail address): byte 0 picks the
// link type as in the matcher's target (1 when even), the rest is the packet. Every hit must lie inside the
// packet and hold its identifier there; the scan around it must keep its counts and caps.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "pcap/privacy/inventory/residual.hpp"
#include "pcap/privacy/inventory/secrets.hpp"

#include "leak_scan_checks.hpp"

namespace {

const pcap::ResidualIdentifiers& identifiers() {
  static const pcap::ResidualIdentifiers set = [] {
    pcap::ResidualIdentifiers s;
    const std::uint8_t v4[4] = {10, 24, 8, 14};
    const std::uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    const std::uint8_t v6[16] = {0xfd, 0x00, 0xac, 0x10, 0x00, 0x24, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x00, 0x14};
    s.add_ipv4(std::span<const std::uint8_t, 4>(v4));
    s.add_mac(std::span<const std::uint8_t, 6>(mac));
    s.add_ipv6(std::span<const std::uint8_t, 16>(v6));
    const std::string label(63, 'a');
    s.add_name(pcap::LeakKind::DnsHost, "b." + label + "." + label + "." + label + "." + std::string(59, 'c'));
    s.add_name(pcap::LeakKind::DnsHost, "checkout.acme-prod.internal");
    s.add_name(pcap::LeakKind::TlsSni, "a.io");
    s.add_name(pcap::LeakKind::Email, "ana@acme.internal");
    return s;
  }();
  return set;
}

bool folded_equal(const std::uint8_t* bytes, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto fold = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (fold(bytes[i]) != fold(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint32_t link = (data[0] & 1) == 0 ? 1 : data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const pcap::ResidualIdentifiers& set = identifiers();
  pcap::for_each_residual_hit(set, bytes, [&](const pcap::ResidualHit& hit) {
    if (hit.offset > bytes.size() || hit.length > bytes.size() - hit.offset || hit.length == 0) std::abort();
    const std::uint8_t* at = bytes.data() + hit.offset;
    if (hit.form == pcap::ResidualForm::Bytes &&
        (hit.address_length != hit.length || std::memcmp(at, hit.address.data(), hit.length) != 0)) {
      std::abort();
    }
    const std::string text = pcap::residual_hit_text(hit, bytes);
    if (hit.form == pcap::ResidualForm::Text && hit.fingerprint != 0 &&
        (text.size() != hit.length || !folded_equal(at, text))) {
      std::abort();
    }
    if (hit.fingerprint != 0 && hit.fingerprint != pcap::residual_name_fingerprint(text)) std::abort();
  });

  pcap::SecretsScanState state;
  state.anonymized_ipv4_prefixes = {{10, 77}};
  state.residual = &set;
  state.packets_scanned = 1;
  pcap::scan_packet_for_leaks(state, 1, link, bytes);
  const pcap::SecretsScanReport report = pcap::finish_secrets_scan(std::move(state));
  pcapfuzz::check_one_packet_report(report, bytes.size());
  return 0;
}
