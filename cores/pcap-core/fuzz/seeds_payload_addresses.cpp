// Seeds with addresses inside payloads, for the kernels' targets (the address kernels, the layer locators and
// checksums, the secrets scan's matcher): ARP bodies, DNS answers and ICMP and ICMPv6 error quotes, each whole
// and with lengths that lie (answer counts and data lengths past the message, total lengths ending inside a
// quote, bodies one byte short), made by the test-support builders.
#include "pcap/net/bytes.hpp"
#include "seeds.hpp"
#include "support/frames.hpp"

namespace seeds_payload_addresses {

namespace {

using namespace pcaptest;

std::string text_of(const ByteBuffer& bytes) { return std::string(bytes.begin(), bytes.end()); }

ByteBuffer dns_with_answers() {
  ByteBuffer m = dns_response(0x4242, "shop.example", 0, ip4("172.16.40.9"));
  // A second answer, an AAAA record pointing back at the question name.
  m[7] = 2;
  const ByteBuffer aaaa = {0xc0, 0x0c, 0, 28, 0, 1, 0, 0, 0x0e, 0x10, 0, 16};
  m.insert(m.end(), aaaa.begin(), aaaa.end());
  const Ipv6Address v6 = ip6("fd00:ac10::9");
  m.insert(m.end(), v6.begin(), v6.end());
  return m;
}

ByteBuffer icmp_error(std::uint8_t type) {
  ByteBuffer rest = {0, 0, 0, 0};
  const ByteBuffer quoted = ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), 5000, 53, bytes_of("query"));
  rest.insert(rest.end(), quoted.begin(), quoted.end());
  return ethernet(ipv4(ipv4_fields("10.0.0.2", "10.0.0.1", 1), icmp(type, 1, rest)), 0x0800);
}

ByteBuffer icmpv6_error() {
  ByteBuffer message = {2, 0, 0, 0, 0, 0, 0x05, 0xdc};
  const ByteBuffer quoted = ipv6_udp(ip6("fd00::10"), ip6("fd00:2::20"), 5000, 53, bytes_of("query"));
  message.insert(message.end(), quoted.begin(), quoted.end());
  return ethernet(ipv6(ip6("fd00:2::1"), ip6("fd00::10"), 58, message), 0x86DD);
}

std::vector<std::pair<std::string, ByteBuffer>> frames() {
  std::vector<std::pair<std::string, ByteBuffer>> out;
  const ByteBuffer arp_reply = ethernet(arp(2, kMacB, ip4("172.16.40.9"), kMacA, ip4("10.24.8.14")), 0x0806);
  out.emplace_back("arp-reply", arp_reply);
  out.emplace_back("arp-short", ByteBuffer(arp_reply.begin(), arp_reply.end() - 1));
  ByteBuffer arp_wide = arp_reply;
  arp_wide[14 + 4] = 8;  // a hardware address length the body does not hold
  out.emplace_back("arp-wide", arp_wide);

  const ByteBuffer dns = dns_with_answers();
  const ByteBuffer udp = ethernet(ipv4_udp(ipv4_fields("10.0.0.53", "10.0.0.1"), 53, 40000, dns), 0x0800);
  const std::size_t m = 14 + 20 + 8;
  out.emplace_back("dns-answers", udp);
  ByteBuffer many = udp;
  many[m + 6] = many[m + 7] = 0xff;  // more answers than the message holds
  out.emplace_back("dns-answer-count-lies", many);
  ByteBuffer long_data = udp;
  long_data[long_data.size() - 17] = 0x7f;  // the AAAA data length runs past the message
  out.emplace_back("dns-data-length-lies", long_data);
  ByteBuffer cut = udp;
  pcap::net::write_be16(cut, 14 + 2, static_cast<std::uint16_t>(cut.size() - 14 - 10));  // ends inside the AAAA
  out.emplace_back("dns-total-length-short", cut);
  ByteBuffer prefix = dns_over_tcp(dns);
  prefix[0] = 0xff;  // a length prefix claiming more than the segment holds
  out.emplace_back("dns-tcp-prefix-lies",
                   ethernet(ipv6_tcp(ip6("2001:db8::53"), ip6("2001:db8::1"), tcp_fields(53, 40000, tcp_flags::kTcpAck),
                                     prefix),
                            0x86DD));

  out.emplace_back("icmp-unreachable", icmp_error(3));
  out.emplace_back("icmp-time-exceeded", icmp_error(11));
  ByteBuffer quote_cut = icmp_error(3);
  pcap::net::write_be16(quote_cut, 14 + 2, 20 + 8 + 18);  // ends inside the quoted destination
  out.emplace_back("icmp-total-length-in-quote", quote_cut);
  ByteBuffer wide_quote = icmp_error(12);
  wide_quote[14 + 20 + 8] = 0x4f;  // a quoted header length of 60 bytes
  out.emplace_back("icmp-quote-header-length-lies", wide_quote);
  out.emplace_back("icmpv6-too-big", icmpv6_error());
  ByteBuffer v6_cut = icmpv6_error();
  pcap::net::write_be16(v6_cut, 14 + 4, 8 + 30);  // the payload length ends inside the quoted destination
  out.emplace_back("icmpv6-payload-length-in-quote", v6_cut);
  return out;
}

// The layer seeds' form: one byte naming the link type (index 1 is Ethernet), then the frame.
std::vector<pcapfuzz::Seed> with_link_index() {
  std::vector<pcapfuzz::Seed> seeds;
  for (const auto& [name, frame] : frames()) seeds.push_back({"payload-" + name, "\x01" + text_of(frame)});
  return seeds;
}

// The secrets matcher's form: an even first byte means Ethernet.
std::vector<pcapfuzz::Seed> with_even_byte() {
  std::vector<pcapfuzz::Seed> seeds;
  for (const auto& [name, frame] : frames()) {
    seeds.push_back({"payload-" + name, std::string(1, '\0') + text_of(frame)});
  }
  return seeds;
}

const pcapfuzz::RegisterSeeds kernels("fuzz_address_kernels", with_link_index);
const pcapfuzz::RegisterSeeds layouts("fuzz_layout_checksums", with_link_index);
const pcapfuzz::RegisterSeeds leaks("fuzz_scan_packet_for_leaks", with_even_byte);
const pcapfuzz::RegisterSeeds residual("fuzz_residual_search", with_even_byte);

}  // namespace

}  // namespace seeds_payload_addresses
