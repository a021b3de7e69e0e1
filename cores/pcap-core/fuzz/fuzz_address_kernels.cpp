// The address kernels over any bytes: the first byte picks the link type, the rest is the packet. The maps are
// collected from the packet itself. Every kernel keeps the length, the payload locators never point past the
// bytes, and after the IPv4 anonymiser every IPv4 address the kernels would rewrite is one of the map's values.
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "pcap/editing/address_rewrite.hpp"
#include "pcap/net/embedded_addresses.hpp"

namespace {

constexpr std::uint32_t kLinkTypes[] = {0, 1, 101, 113, 276, 147};

void check_locators(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (const auto arp = pcap::net::locate_arp_addresses(bytes, 0)) {
    if (arp->target_ipv4 + 4 > n) __builtin_trap();
  }
  for (const auto& quote : {pcap::net::locate_icmp_quote(bytes, 0, n), pcap::net::locate_icmpv6_quote(bytes, 0, n)}) {
    if (!quote) continue;
    for (const auto at : {quote->source, quote->destination}) {
      if (at && *at + quote->address_length > quote->end) __builtin_trap();
    }
    for (const auto at : {quote->header_checksum, quote->transport_checksum}) {
      if (at && *at + 2 > quote->end) __builtin_trap();
    }
    if (quote->end > n) __builtin_trap();
  }
  pcap::net::DnsAnswerWalk walk(bytes, 0, n);
  while (const auto answer = walk.next()) {
    if (answer->offset + answer->length > n) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t link_type = kLinkTypes[data[0] % std::size(kLinkTypes)];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  check_locators(bytes);

  std::set<pcap::Ipv4Address> v4;
  std::set<pcap::MacAddress> macs;
  std::set<pcap::Ipv6Address> v6;
  pcap::collect_ipv4_addresses_of_packet(link_type, bytes, v4);
  pcap::collect_macs_of_frame(link_type, bytes, macs);
  pcap::collect_ipv6_addresses_of_packet(link_type, bytes, v6);
  const pcap::Ipv4AnonymizationMap map4 = pcap::build_ipv4_anonymization_map(v4, {198, 18});

  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  (void)pcap::anonymize_ipv4_in_packet(1, link_type, copy, map4);
  std::set<pcap::Ipv4Address> after;
  pcap::collect_ipv4_addresses_of_packet(link_type, copy, after);
  for (const pcap::Ipv4Address& a : after) {
    if (a[0] != 198 || a[1] != 18) __builtin_trap();
  }
  (void)pcap::anonymize_macs_in_frame(link_type, copy, pcap::build_mac_anonymization_map(macs));
  (void)pcap::anonymize_ipv6_in_packet(link_type, copy, pcap::build_ipv6_anonymization_map(v6));
  if (!v4.empty()) (void)pcap::rewrite_ipv4_in_packet(1, link_type, copy, *v4.begin(), {192, 0, 2, 1});
  if (!macs.empty()) (void)pcap::rewrite_mac_in_frame(1, link_type, copy, *macs.begin(), {2, 0, 0, 0, 0, 1});
  if (copy.size() != bytes.size()) __builtin_trap();
  return 0;
}
