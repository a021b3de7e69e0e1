// Seeds of the privacy inventory and secrets scan targets, made by the test-support frame builders.
#include "seeds.hpp"
#include "support/frames.hpp"
#include "support/tunnel_frames.hpp"

namespace seeds_privacy {

namespace {

using namespace pcaptest;

// Supplies seeds for the privacy targets: link layer scan, leak scan, residual search, DNS
// question names, HTTP headers and tunnel walk. A shared set of frames goes into the first three,
// each time behind the leading bytes that target's input begins with, and the residual seeds
// extend the leak seeds. DNS and HTTP seeds are bare messages with no frame around them, while
// tunnel seeds are whole frames with no leading byte.
std::string text_of(const ByteBuffer& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<ByteBuffer> frames() {
  const Ipv4Fields v4 = ipv4_fields("10.0.0.1", "10.0.0.2");
  const TcpFields tcp = tcp_fields(40000, 80, tcp_flags::kTcpAck);
  // Between them the frames hold host names, cookies, an e-mail address, and MAC, IPv4 and IPv6
  // addresses, over plain and tagged Ethernet.
  return {
      ethernet(ipv4_udp(v4, 40000, 53, dns_query(1, "www.example.com")), 0x0800),
      ethernet(ipv4_tcp(v4, tcp, http_request("GET", "/", "www.example.com", {"Cookie: id=1", "Authorization: x"})),
               0x0800, {{0x8100, 5}}),
      ethernet(ipv4_tcp(v4, tcp_fields(40000, 443, tcp_flags::kTcpAck), tls_client_hello("secure.example.org")),
               0x0800),
      ethernet(ipv6_udp(ip6("2001:db8::1"), ip6("fe80::2"), 5353, 5353, bytes_of("mail a@b.example now")), 0x86DD),
      ethernet(arp(1, kMacA, ip4("10.0.0.1"), MacAddress{}, ip4("10.0.0.2")), 0x0806),
  };
}

std::vector<pcapfuzz::Seed> link_layer_seeds() {
  std::vector<pcapfuzz::Seed> out;
  int i = 0;
  for (const ByteBuffer& f : frames()) {
    // The explicit length 4 keeps the zero byte at the end of the prefix; built from the literal
    // alone, the string would stop before it and the fields after it would move up by one.
    out.push_back({"frame-" + std::to_string(++i), std::string("\x01\x16\x08\x00", 4) + "10.0.0.9" + text_of(f)});
  }
  out.push_back({"sll", std::string("\x02\x00\x00\x00", 4) + "abc"});
  return out;
}

std::vector<pcapfuzz::Seed> leak_seeds() {
  std::vector<pcapfuzz::Seed> out;
  int i = 0;
  // The count and character form is needed for the zero byte, since appending the literal "\0"
  // would add nothing and the frame's first byte would take its place.
  for (const ByteBuffer& f : frames()) out.push_back({"frame-" + std::to_string(++i), std::string(1, '\0') + text_of(f)});
  return out;
}

std::vector<pcapfuzz::Seed> dns_seeds() {
  ByteBuffer loop = dns_query(1, "a.example");
  // A second question whose name is just a compression pointer: C0 0C points to offset 12, right
  // after the DNS header, where the first question's name begins. Type 1 and class 1 follow.
  loop.insert(loop.end(), {0xC0, 12, 0, 1, 0, 1});
  // Byte 5 is the low half of the question count. Left at 1, a reader would stop before the
  // appended question.
  loop[5] = 2;
  return {{"query", text_of(dns_query(1, "www.example.com"))},
          {"response", text_of(dns_response(2, "mail.example.org", 0, ip4("192.0.2.1")))},
          {"pointer-loop", text_of(loop)}};
}

std::vector<pcapfuzz::Seed> http_seeds() {
  // The second request ends its lines with bare LF and writes HOST in capitals, for header
  // matching that depends on neither CR LF nor case.
  return {{"request", text_of(http_request("GET", "/", "www.example.com", {"Accept: */*"}))},
          {"lf-only", "POST / HTTP/1.1\nHOST: a.example\n\n"},
          {"response", text_of(http_response("HTTP/1.1 200 OK", {"Host: x"}))}};
}

// The frames, a payload that holds every identifier of the target's set in each form, and the long runs that
// make candidates cost the most (one-byte labels, dotted letters, colon-joined hexadecimal pairs).
std::vector<pcapfuzz::Seed> residual_seeds() {
  std::vector<pcapfuzz::Seed> out = leak_seeds();
  const std::string every_form =
      std::string("\x0a\x18\x08\x0e", 4) + std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6) +
      " 10.24.8.14 00-1A-2B-3C-4D-5E fd00:ac10:24:1::14 worker.acme-prod.internal ANA@acme.internal " +
      "\x08" "checkout" "\x09" "acme-prod" "\x08" "internal" + std::string(1, '\0');
  out.push_back({"every-form", std::string(1, '\0') + text_of(ethernet(ipv4_udp(ipv4_fields("10.24.8.14", "10.0.0.2"),
                                                                                 1, 2, bytes_of(every_form)),
                                                                        0x0800))});
  std::string labels(1, '\0'), dots(1, '\0'), pairs(1, '\0');
  for (int i = 0; i < 2000; ++i) {
    // Split for the same reason: "\x01a" would be the single byte 0x1A, not a length of 1 and a
    // letter. The loop makes 4000 bytes of labels.
    labels += "\x01" "a";
    dots += "a.";
    pairs += "00:";
  }
  out.push_back({"one-byte-labels", labels});
  out.push_back({"dotted-letters", dots});
  out.push_back({"hex-pairs", pairs});
  return out;
}

// One frame of each encapsulation, a tunnel in a tunnel, one nested past the walk's bound, a label stack of 16
// and each walked frame cut inside its tunnel header.
std::vector<pcapfuzz::Seed> tunnel_seeds() {
  const ByteBuffer inner =
      ethernet(ipv4_udp(ipv4_fields("192.168.77.5", "192.168.77.6"), 5000, 5001, bytes_of("inner")), 0x0800);
  const Ipv4Fields outer = ipv4_fields("10.1.0.1", "10.1.0.2");
  std::vector<pcapfuzz::Seed> out;
  for (const TunnelKind& kind : tunnel_kinds()) {
    const ByteBuffer frame = tunnelled_frame(kind.tunnel, inner, outer);
    out.push_back({kind.name, text_of(frame)});
    // 46 bytes hold the outer Ethernet (14) and IPv4 (20) headers and, for a tunnel over UDP, the
    // UDP header (8) and 4 bytes of what follows. The frame must be at least that long, or the end
    // iterator would pass its end.
    if (kind.walked) out.push_back({std::string(kind.name) + "-cut", text_of(ByteBuffer(frame.begin(), frame.begin() + 46))});
  }
  out.push_back({"vxlan-in-geneve", text_of(tunnelled_frame(Tunnel::Geneve, tunnelled_frame(Tunnel::Vxlan, inner, outer), outer))});
  ByteBuffer deep = inner;
  // Each round wraps the previous result, so GRE is innermost and VXLAN, from i = 9, outermost.
  // The depth must stay above the walk's bound for this seed to reach it.
  for (int i = 0; i < 10; ++i) deep = tunnelled_frame(i % 2 == 0 ? Tunnel::GreEthernet : Tunnel::Vxlan, deep, outer);
  out.push_back({"ten-deep", text_of(deep)});
  ByteBuffer labelled = mpls_stack(16);
  // The first 14 bytes are the inner Ethernet header; skipping them puts the IPv4 packet directly
  // behind the last label.
  labelled.insert(labelled.end(), inner.begin() + 14, inner.end());
  out.push_back({"mpls-16", text_of(ethernet(ipv4_udp(outer, 49152, 6635, labelled), 0x0800))});
  return out;
}

const pcapfuzz::RegisterSeeds tunnels("fuzz_tunnel_walk", tunnel_seeds);
const pcapfuzz::RegisterSeeds link_layer("fuzz_scan_link_layer", link_layer_seeds);
const pcapfuzz::RegisterSeeds residual("fuzz_residual_search", residual_seeds);
const pcapfuzz::RegisterSeeds leaks("fuzz_scan_packet_for_leaks", leak_seeds);
const pcapfuzz::RegisterSeeds dns("fuzz_read_dns_question_names", dns_seeds);
const pcapfuzz::RegisterSeeds http("fuzz_scan_http_headers", http_seeds);

}  // namespace

}  // namespace seeds_privacy
