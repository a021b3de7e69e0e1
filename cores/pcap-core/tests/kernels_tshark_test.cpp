// tshark as the independent judge of the kernels: a capture generated here (Ethernet with and without a VLAN
// tag, IPv4 and IPv6, TCP, UDP, DNS query and response, ICMPv6 echo, an HTTP request with credentials, a TLS
// ClientHello) is run through every kernel in memory, written out, and read back by tshark with checksum
// validation on: lengths kept, every applicable checksum good, and the rewritten fields as intended.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <tuple>

#include "kernel_test_frames.hpp"
#include "pcap/editing/address_rewrite.hpp"
#include "pcap/editing/find_replace.hpp"
#include "pcap/editing/header_rewrite.hpp"
#include "pcap/editing/scrub.hpp"
#include "pcap/editing/scrub_text.hpp"
#include "pcap/net/checksum.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace kernels_tshark_test {

using namespace kerneltest;

// Six fixture frames are edited in memory, collected in one capture file and read back as rows of
// text fields. The link between a row and the edit that made it is position alone, so the order of
// frames, kernels and writes must stay the same on both sides. The first test applies each kernel
// alone to a new copy of each frame and looks at lengths and checksums; the second applies the
// anonymisers and scrubbers one after another to the same frame and looks at the resulting values.
// The address maps are built from the unedited frames before any edit.
Bytes icmpv6_echo(std::string_view src, std::string_view dst) {
  // Type 128 is an echo request. Bytes 2 and 3 hold the checksum and must be zero while the sum is
  // taken.
  Bytes message = {128, 0, 0, 0, 0x12, 0x34, 0, 1, 'p', 'i', 'n', 'g', '-', 'd', 'a', 't', 'a'};
  Bytes packet = ipv6(ip6(src), ip6(dst), 58, message);
  // ICMPv6 sums a pseudo-header too: the source address at bytes 8 to 23, the destination at 24 to
  // 39 and next header 58, followed by the message from byte 40.
  const std::uint16_t sum = net::ipv6_pseudo_header_sum(std::span<const std::uint8_t, 16>(packet.data() + 8, 16),
                                                        std::span<const std::uint8_t, 16>(packet.data() + 24, 16), 58,
                                                        std::span<const std::uint8_t>(packet).subspan(40));
  // The checksum lies 2 bytes into the message, so at 40 + 2 = 42, high byte first.
  packet[42] = std::uint8_t(sum >> 8), packet[43] = std::uint8_t(sum);
  return ethernet(packet, 0x86DD, {}, kMacB, MacAddress{0x00, 0x1b, 0x21, 0x3a, 0x4b, 0x5c});
}

std::vector<Bytes> fixture_frames() {
  const Bytes http = pcaptest::http_request("GET", "/account", "shop.example",
                                            {"Authorization: Bearer abcdef123456", "Cookie: session=0123456789"});
  const Bytes query = pcaptest::dns_query(0x4242, "www.example.org");
  const Bytes response = pcaptest::dns_response(0x4242, "www.example.org", 0, ip4("192.0.2.80"));
  const VlanSpec tag{0x8100, 100, 3, false};
  // The order is part of the contract: the field test picks row 0 for HTTP, 1 for the tagged DNS
  // query, 3 for TLS and 5 for ICMPv6.
  return {
      eth4_tcp("192.168.1.10", "203.0.113.5", 40000, 80, http),
      ethernet(ipv4_udp(ipv4_fields("192.168.1.10", "192.168.1.1"), 5353, 53, query), 0x0800, {tag}),
      ethernet(ipv4_udp(ipv4_fields("192.168.1.1", "192.168.1.10"), 53, 5353, response), 0x0800, {tag}),
      eth6_tcp("2001:db8:1::10", "2001:db8:2::443", 40001, 443, tls_client_hello("secret-service.example.com")),
      eth6_udp("2001:db8:1::10", "2001:db8:2::53", 5000, 53, pcaptest::dns_query(7, "mail.example.net")),
      icmpv6_echo("2001:db8:1::10", "2001:db8:2::1"),
  };
}

// The three anonymisation maps over the fixture's addresses, the IPv4 one under the default prefix.
std::tuple<Ipv4AnonymizationMap, MacAnonymizationMap, Ipv6AnonymizationMap> maps_of(const std::vector<Bytes>& frames) {
  // Sets, because the same hosts recur across the frames and each address needs just one entry in
  // its map.
  std::set<Ipv4Address> v4;
  std::set<MacAddress> macs;
  std::set<Ipv6Address> v6;
  for (const Bytes& f : frames) {
    if (auto e = ipv4_endpoints_of_packet(1, f)) v4.insert({e->first, e->second});
    // Either side may be empty, so destination and source are tested separately.
    auto [d, s] = unicast_macs_of_frame(1, f);
    if (d) macs.insert(*d);
    if (s) macs.insert(*s);
    if (auto e = ipv6_endpoints_of_packet(1, f)) v6.insert({e->first, e->second});
  }
  return {build_ipv4_anonymization_map(v4, *parse_anonymization_prefix(std::nullopt)),
          build_mac_anonymization_map(macs), build_ipv6_anonymization_map(v6)};
}

using Kernel = std::function<void(std::uint64_t, Bytes&)>;

std::vector<std::vector<std::string>> tshark_fields(const std::string& path, const std::vector<std::string>& names) {
  // With -n the addresses stay numeric, and occurrence=f prints only the first value of a repeated
  // field. The three -o settings switch on checksum validation, without which a status would say
  // nothing about the sum.
  std::vector<std::string> argv = {"tshark", "-n",
                                   "-r",     path,
                                   "-o",     "ip.check_checksum:TRUE",
                                   "-o",     "tcp.check_checksum:TRUE",
                                   "-o",     "udp.check_checksum:TRUE",
                                   "-T",     "fields",
                                   "-E",     "separator=|",
                                   "-E",     "occurrence=f"};
  for (const auto& n : names) argv.insert(argv.end(), {"-e", n});
  std::istringstream lines(pcaptest::run_checker(argv));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> row;
    std::size_t start = 0;
    // Empty columns are kept, also at the end: "a||" gives "a", "" and "". A protocol missing from
    // a packet therefore doesn't shift the later fields, and callers can index by the order of
    // names.
    for (std::size_t bar = line.find('|');; bar = line.find('|', start)) {
      row.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(KernelsTshark, EveryKernelKeepsLengthsAndChecksums) {
  const std::vector<Bytes> frames = fixture_frames();
  // Named references, not structured bindings: the lambdas below capture them, which clang 14 refuses for a
  // structured binding.
  const auto maps = maps_of(frames);
  const Ipv4AnonymizationMap& map4 = std::get<0>(maps);
  const MacAnonymizationMap& map_mac = std::get<1>(maps);
  const Ipv6AnonymizationMap& map6 = std::get<2>(maps);
  // This address is an endpoint of the first three frames, as source in two and as destination in
  // the DNS response, so both directions are rewritten.
  const Ipv4Address from4 = *parse_ipv4_rewrite_address("192.168.1.10"),
                    to4 = *parse_ipv4_rewrite_address("198.51.100.7");

  // The lambdas give kernels with different parameters one signature. Each runs over all six
  // frames, also those without the protocol it edits, such as the VLAN rewrite on untagged frames.
  const std::vector<std::pair<const char*, Kernel>> kernels = {
      {"rewrite_ipv4", [&](std::uint64_t n, Bytes& b) { rewrite_ipv4_in_packet(n, 1, b, from4, to4); }},
      {"anonymize_ipv4", [&](std::uint64_t n, Bytes& b) { anonymize_ipv4_in_packet(n, 1, b, map4); }},
      {"rewrite_mac",
       [&](std::uint64_t n, Bytes& b) {
         rewrite_mac_in_frame(n, 1, b, kMacA, MacAddress{2, 9, 9, 9, 9, 9});
       }},
      {"anonymize_mac", [&](std::uint64_t, Bytes& b) { anonymize_macs_in_frame(1, b, map_mac); }},
      {"anonymize_ipv6", [&](std::uint64_t, Bytes& b) { anonymize_ipv6_in_packet(1, b, map6); }},
      {"rewrite_port", [&](std::uint64_t n, Bytes& b) { rewrite_ports_in_packet(n, 1, b, std::nullopt, 53, 5300); }},
      {"rewrite_vlan", [&](std::uint64_t n, Bytes& b) { rewrite_vlan_tag(n, 1, b, 200, 5); }},
      {"rewrite_ipv4_field", [&](std::uint64_t n, Bytes& b) { rewrite_ipv4_fields_in_packet(n, 1, b, 9, 46, 1); }},
      {"rewrite_tcp_flags", [&](std::uint64_t n, Bytes& b) { rewrite_tcp_flags_in_packet(n, 1, b, 0x018); }},
      {"scrub_http", [&](std::uint64_t n, Bytes& b) { scrub_http_secrets_in_packet(n, 1, b); }},
      {"scrub_dns", [&](std::uint64_t n, Bytes& b) { scrub_dns_names_in_packet(n, 1, b); }},
      {"scrub_tls", [&](std::uint64_t n, Bytes& b) { scrub_tls_sni_in_packet(n, 1, b); }},
      {"scrub_pattern",
       [&](std::uint64_t n, Bytes& b) { scrub_pattern_in_packet(n, 1, b, bytes_of("example"), false, '*'); }},
      {"zero_payload", [&](std::uint64_t n, Bytes& b) { zero_payload_in_packet(n, 1, b); }},
      {"replace_payload",
       [&](std::uint64_t n, Bytes& b) {
         // This one returns a new packet instead of editing in place. "example" becomes "ex", 7
         // bytes to 2, so the frame may shrink and is left out of the equal-length check below.
         b = replace_payload_in_packet(n, 1, b, bytes_of("example"), bytes_of("ex"), true, true)->bytes;
       }},
  };

  pcaptest::TempDir dir;
  pcaptest::ClassicPcapWriter all;
  std::vector<std::size_t> lengths;
  std::uint64_t number = 0;
  for (const auto& [name, kernel] : kernels) {
    for (const Bytes& frame : frames) {
      // A copy for each run, so that no kernel sees the edits of the one before it.
      Bytes edited = frame;
      kernel(++number, edited);
      if (std::string_view(name) != "replace_payload") {
        EXPECT_EQ(edited.size(), frame.size()) << name;
      }
      // Recorded in the order of the packets in the file, for comparison with the length tshark
      // reports. This also covers the frames whose size changed.
      lengths.push_back(edited.size());
      all.add(1700000000, std::uint32_t(number),
              std::string_view(reinterpret_cast<const char*>(edited.data()), edited.size()));
    }
  }
  const std::string path = dir.file("kernels.pcap");
  all.write(path);
  const auto rows = tshark_fields(path, {"frame.len", "ip.checksum.status", "tcp.checksum.status",
                                         "udp.checksum.status", "icmpv6.checksum.status", "_ws.expert.message"});
  // Must stop the test on failure, because the loop uses the row number to index lengths and
  // kernels.
  ASSERT_EQ(rows.size(), lengths.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Rows come in blocks of six. Row 20, for example, is kernel 20 / 6 = 3, anonymize_mac, and
    // packet 20 % 6 = 2, the DNS response.
    const char* kernel = kernels[i / frames.size()].first;
    ASSERT_EQ(rows[i].size(), 6u);
    EXPECT_EQ(rows[i][0], std::to_string(lengths[i])) << kernel << " packet " << i % frames.size();
    for (std::size_t f = 1; f <= 4; ++f) {
      // tshark prints 1 for a good checksum and leaves the field empty when the packet lacks that
      // protocol. A bad or unverified checksum prints another number and fails.
      EXPECT_TRUE(rows[i][f].empty() || rows[i][f] == "1")
          << kernel << " packet " << i % frames.size() << " field " << f << " = " << rows[i][f];
    }
  }
}

TEST(KernelsTshark, AnonymisedAndScrubbedFields) {
  const std::vector<Bytes> frames = fixture_frames();
  // Named references, not structured bindings: the lambdas below capture them, which clang 14 refuses for a
  // structured binding.
  const auto maps = maps_of(frames);
  const Ipv4AnonymizationMap& map4 = std::get<0>(maps);
  const MacAnonymizationMap& map_mac = std::get<1>(maps);
  const Ipv6AnonymizationMap& map6 = std::get<2>(maps);
  pcaptest::TempDir dir;
  pcaptest::ClassicPcapWriter out;
  std::uint64_t number = 0;
  // The frame is taken by value because all the edits below pile up on it, and the fixture must
  // stay as it was.
  for (Bytes frame : frames) {
    ++number;
    anonymize_ipv4_in_packet(number, 1, frame, map4);
    anonymize_ipv6_in_packet(1, frame, map6);
    anonymize_macs_in_frame(1, frame, map_mac);
    scrub_http_secrets_in_packet(number, 1, frame);
    scrub_dns_names_in_packet(number, 1, frame);
    scrub_tls_sni_in_packet(number, 1, frame);
    out.add(1700000000, std::uint32_t(number),
            std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
  }
  const std::string path = dir.file("anonymised.pcap");
  out.write(path);
  const auto rows = tshark_fields(
      path, {"ip.src", "ip.dst", "ipv6.src", "eth.src", "dns.qry.name", "tls.handshake.extensions_server_name",
             "http.authorization", "icmpv6.checksum.status", "frame.protocols"});
  ASSERT_EQ(rows.size(), frames.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // Empty for the IPv6 frames, which have no IPv4 source. The other optional columns are guarded
    // the same way, while the Ethernet source is present in all rows.
    if (!r[0].empty()) {
      EXPECT_TRUE(r[0].starts_with("10.77.") && r[1].starts_with("10.77.")) << r[0] << " " << r[1];
    }
    if (!r[2].empty()) {
      EXPECT_TRUE(r[2].starts_with("2001:db8:cafe:")) << r[2];
    }
    EXPECT_TRUE(r[3].starts_with("02:54:49:")) << r[3];
    if (!r[4].empty()) {
      EXPECT_TRUE(r[4].starts_with("h00") && r[4].find(".h01") != std::string::npos) << r[4];
    }
  }
  EXPECT_EQ(rows[0][6], "REDACTEDxxxxxxxxxxx");  // "Bearer abcdef123456" is 19 bytes
  // The original name, secret-service.example.com, has 26 characters. The x padding fills what the
  // placeholder host leaves, so the lengths stored in the ClientHello still hold.
  EXPECT_EQ(rows[3][5], std::string(kTlsPlaceholderHost) + "xxxxxx");
  // Each label keeps its length, since DNS stores a length byte before it: www becomes h00,
  // example becomes h01xxxx and org becomes h02.
  EXPECT_EQ(rows[1][4], "h00.h01xxxx.h02");  // www.example.org
  // The ICMPv6 sum includes the IP addresses, so a 1 here shows that it was updated when they were
  // anonymised.
  EXPECT_EQ(rows[5][7], "1");
}

}  // namespace kernels_tshark_test
}  // namespace pcap
