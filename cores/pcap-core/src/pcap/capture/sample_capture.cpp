// Sections: Hosts · Payloads · Frames · Writing.
#include "pcap/capture/sample_capture.hpp"

#include <filesystem>
#include <span>
#include <string>

#include <fmt/format.h>

#include "base/temp_file.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/token_prefixes.hpp"

namespace pcap {
namespace {

using namespace sample;

// [SECTION] Hosts

constexpr MacAddress kClientMac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
// The addresses are constants, as are the ports, sequence numbers and times in the frames below,
// so no clock or network state enters the capture.
constexpr MacAddress kServerMac = {0x00, 0x16, 0x3e, 0x7a, 0x8b, 0x9c};
constexpr MacAddress kResolverMac = {0x00, 0x50, 0x56, 0x99, 0xaa, 0xbb};
// Destination of the ARP request: the client can't address the server's hardware before it has
// learned the server's MAC address.
constexpr MacAddress kBroadcastMac = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
constexpr MacAddress kZeroMac = {};
constexpr Ipv4Address kClientIp = {10, 24, 8, 14};
constexpr Ipv4Address kServerIp = {172, 16, 40, 9};
constexpr Ipv4Address kResolverIp = {10, 24, 0, 53};
constexpr Ipv4Address kCollectorIp = {192, 168, 99, 200};
constexpr Ipv6Address kClientIp6 = {0xfd, 0x00, 0xac, 0x10, 0x00, 0x24, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x00, 0x14};
constexpr Ipv6Address kServerIp6 = {0xfd, 0x00, 0xac, 0x10, 0x00, 0x24, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x00, 0x09};

// The two directions of a conversation swap both the MAC and the IP addresses. Values follow the
// struct's field order: source MAC, destination MAC, source IP, destination IP. Both MACs share
// one type and both IPs another, so a mix-up would still compile.
constexpr Ipv4Ends kClientToServer = {kClientMac, kServerMac, kClientIp, kServerIp};
constexpr Ipv4Ends kServerToClient = {kServerMac, kClientMac, kServerIp, kClientIp};
constexpr Ipv4Ends kClientToResolver = {kClientMac, kResolverMac, kClientIp, kResolverIp};
constexpr Ipv4Ends kResolverToClient = {kResolverMac, kClientMac, kResolverIp, kClientIp};
// The collector sits behind the checkout server's MAC address.
constexpr Ipv4Ends kClientToCollector = {kClientMac, kServerMac, kClientIp, kCollectorIp};
constexpr Ipv6Ends kClientToServer6 = {kClientMac, kServerMac, kClientIp6, kServerIp6};
constexpr Ipv6Ends kServerToClient6 = {kServerMac, kClientMac, kServerIp6, kClientIp6};

// [SECTION] Payloads

using net::text_bytes;

// The text must stay 346 bytes long, because the server's later acknowledgement is the literal
// 20347 = 20001 + 346. That count includes the prefix, the host and the e-mail address filled in
// here. Doubled braces are format escapes and come out as single JSON braces.
ByteBuffer checkout_request() {
  return text_bytes(fmt::format(
      "POST /v1/checkout/authorize HTTP/1.1\r\n"
      "Host: {}\r\n"
      "Authorization: Bearer {}0b7d31e94fa2c86e50d3\r\n"
      "Cookie: session=stub_460573wxyz; region=eu-west\r\n"
      "X-Api-Key: qz_demo_3a9c0e71b58d24\r\n"
      "X-Forwarded-For: 203.0.113.42\r\n"
      "Content-Type: application/json\r\n"
      "\r\n"
      "{{\"orderId\":\"ORD-88412\",\"email\":\"{}\",\"amount\":14900}}",
      kCheckoutHost, net::payment_live_secret_key_prefix(), kCustomerEmail));
}

// Must stay 211 bytes long: the client's acknowledgement and the reset's sequence number are both
// the literal 70212 = 70001 + 211.
ByteBuffer gateway_timeout_reply() {
  return text_bytes(fmt::format(
      "HTTP/1.1 504 Gateway Timeout\r\n"
      "X-Upstream: {}\r\n"
      "Set-Cookie: trace=xk_30254613qe; Path=/\r\n"
      "Content-Type: application/json\r\n"
      "\r\n"
      "{{\"error\":\"upstream_timeout\",\"contact\":\"{}\"}}",
      kPaymentsHost, kOnCallEmail));
}

// A short name for the builder, so that a call reads as source port, destination port, sequence,
// acknowledgement, flags, window.
constexpr auto tcp = make_tcp_fields;

constexpr std::uint8_t kSynAck = kTcpSyn | kTcpAck;
constexpr std::uint8_t kPshAck = kTcpPsh | kTcpAck;

}  // namespace

// [SECTION] Frames

ByteBuffer build_sample_capture() {
  ByteBuffer capture;
  // More than the finished 4,731 bytes, so the buffer doesn't reallocate while the frames are
  // appended.
  capture.reserve(16384);
  // Has to come first: a classic pcap file opens with this header, and the records follow it
  // without an index.
  push_pcap_file_header(capture, 1);

  // 1-2: ARP resolution of the checkout server.
  push_sample_record(capture, 0, 10000,
                     build_ethernet_frame(kBroadcastMac, kClientMac, 0x0806,
                                          build_arp_body(1, kClientMac, kClientIp, kZeroMac, kServerIp)));
  push_sample_record(capture, 0, 12400,
                     build_ethernet_frame(kClientMac, kServerMac, 0x0806,
                                          build_arp_body(2, kServerMac, kServerIp, kZeroMac, kClientIp)));

  // 3-6: a DNS answer, then NXDOMAIN for a host that does not exist.
  push_ipv4_udp_frame(capture, {0, 45000}, kClientToResolver, 51420, 53, build_dns_query(0x4120, kCheckoutHost));
  // Answers the query by repeating its identifier 0x4120 and swapping the ports; a reader needs
  // both to pair the two messages.
  push_ipv4_udp_frame(capture, {0, 51200}, kResolverToClient, 53, 51420,
                      build_dns_response(0x4120, kCheckoutHost, 0, kServerIp));
  push_ipv4_udp_frame(capture, {0, 92000}, kClientToResolver, 51421, 53, build_dns_query(0x4121, kMissingHost));
  // Response code 3 is NXDOMAIN. Passing no address makes the answer count 0 and leaves out the
  // answer record.
  push_ipv4_udp_frame(capture, {0, 118500}, kResolverToClient, 53, 51421,
                      build_dns_response(0x4121, kMissingHost, 3, std::nullopt));

  // 7-10: telemetry heartbeats.
  for (std::uint32_t i = 0; i < 4; ++i) {
    // Rounds 0 to 3 use source ports 49100 to 49103, so the heartbeats form four separate UDP
    // flows. Their times run from 140000 to 245000, which keeps them before the handshake at
    // 290000.
    push_ipv4_udp_frame(capture, {0, 140000 + 35000 * i}, kClientToCollector, static_cast<std::uint16_t>(49100 + i),
                        8125, text_bytes(fmt::format("HB seq={} node={} ok=1", i, kWorkerHost)));
  }

  // 11-15: a TLS handshake that names the checkout host.
  push_ipv4_tcp_frame(capture, {0, 290000}, kClientToServer, tcp(53010, 443, 1000, 0, kTcpSyn, 64240), {});
  // A SYN uses up one sequence number, so the client's 1000 is acknowledged as 1001, and the
  // server's 8000 as 8001 in the next frame.
  push_ipv4_tcp_frame(capture, {0, 298400}, kServerToClient, tcp(443, 53010, 8000, 1001, kSynAck, 65160), {});
  push_ipv4_tcp_frame(capture, {0, 299100}, kClientToServer, tcp(53010, 443, 1001, 8001, kTcpAck, 64240), {});
  // Kept in a variable because its size is needed again for the server's acknowledgement.
  const ByteBuffer hello = build_tls_client_hello(kCheckoutHost);
  push_ipv4_tcp_frame(capture, {0, 302000}, kClientToServer, tcp(53010, 443, 1001, 8001, kPshAck, 64240), hello);
  // The acknowledgement is computed from the record: 97 bytes for the 27-character host, giving
  // 1001 + 97 = 1098.
  push_ipv4_tcp_frame(capture, {0, 314000}, kServerToClient,
                      tcp(443, 53010, 8001, static_cast<std::uint32_t>(1001 + hello.size()), kTcpAck, 65160), {});

  // 16-25: the checkout request, sent three times, a zero window, the 504 and the reset.
  push_ipv4_tcp_frame(capture, {0, 420000}, kClientToServer, tcp(54288, 8080, 20000, 0, kTcpSyn, 64240), {});
  push_ipv4_tcp_frame(capture, {0, 428500}, kServerToClient, tcp(8080, 54288, 70000, 20001, kSynAck, 65160), {});
  push_ipv4_tcp_frame(capture, {0, 429200}, kClientToServer, tcp(54288, 8080, 20001, 70001, kTcpAck, 64240), {});
  const ByteBuffer request = checkout_request();
  // Sequence number, acknowledgement and payload are the same in all three frames and only the
  // time differs, which is what makes the second and third retransmissions.
  for (const std::uint32_t usec : {435000u, 685000u, 940000u}) {
    push_ipv4_tcp_frame(capture, {0, usec}, kClientToServer, tcp(54288, 8080, 20001, 70001, kPshAck, 64240),
                        request);
  }
  // Acknowledges the whole request (20001 + 346 = 20347) but advertises a window of 0, so the
  // client may send no more data for now.
  push_ipv4_tcp_frame(capture, {1, 20000}, kServerToClient, tcp(8080, 54288, 70001, 20347, kTcpAck, 0), {});
  push_ipv4_tcp_frame(capture, {1, 210000}, kServerToClient, tcp(8080, 54288, 70001, 20347, kPshAck, 16384),
                      gateway_timeout_reply());
  push_ipv4_tcp_frame(capture, {1, 214500}, kClientToServer, tcp(54288, 8080, 20347, 70212, kTcpAck, 64240), {});
  // The sequence number continues right after the 211-byte reply, at the 70212 the client has just
  // acknowledged.
  push_ipv4_tcp_frame(capture, {1, 225000}, kServerToClient,
                      tcp(8080, 54288, 70212, 20347, kTcpRst | kTcpAck, 0), {});

  // 26-29: a health check over IPv6.
  push_ipv6_tcp_frame(capture, {1, 340000}, kClientToServer6, tcp(59100, 9090, 500, 0, kTcpSyn, 64000), {});
  push_ipv6_tcp_frame(capture, {1, 345000}, kServerToClient6, tcp(9090, 59100, 900, 501, kSynAck, 64000), {});
  // This frame both completes the handshake (901 = 900 + 1) and carries the request, so no bare
  // acknowledgement comes before it.
  push_ipv6_tcp_frame(capture, {1, 346200}, kClientToServer6, tcp(59100, 9090, 501, 901, kPshAck, 64000),
                      text_bytes(fmt::format("GET /healthz HTTP/1.1\r\nHost: {}\r\n\r\n", kMeshHost)));
  // 560 is 501 plus the 59 bytes of the request, 26 of which are the host name.
  push_ipv6_tcp_frame(capture, {1, 352800}, kServerToClient6, tcp(9090, 59100, 901, 560, kPshAck, 64000),
                      text_bytes("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK"));

  // 30-37: telemetry metrics.
  for (std::uint32_t i = 0; i < 8; ++i) {
    // Microseconds past second 1. The last round gives 420000 + 55000 * 7 = 805000, so the
    // division below yields 0 and all eight frames stay within that second; the split would carry
    // over if more rounds were added.
    const std::uint32_t usec = 420000 + 55000 * i;
    push_ipv4_udp_frame(capture, {1 + usec / 1000000, usec % 1000000}, kClientToCollector,
                        static_cast<std::uint16_t>(49200 + i), 8125,
                        text_bytes(fmt::format("METRIC cpu=42.{} host={}", i, kWorkerHost)));
  }
  return capture;
}

// [SECTION] Writing

Result<void> write_sample_capture(const std::string& path) {
  const std::filesystem::path target(path);
  // A bare file name has no parent path, so there is no folder to create.
  if (target.has_parent_path()) {
    std::error_code ec;
    // The error_code overload reports a file-system failure through `ec` instead of throwing. A
    // folder that already exists is not an error.
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return fail(tindral::io_error(ec.value()));
  }
  const ByteBuffer bytes = build_sample_capture();
  // Private to the user, whatever the umask: it is a capture, and it lies beside the scratch indexes.
  tindral::TempFileOptions options;
  options.mode = 0600;
  // Created in the target's own folder because a rename can't move a file from one file system to
  // another.
  auto temp = tindral::TempFile::create(tindral::parent_folder_of(path), ".output-", ".part", options);
  if (!temp) return fail(tindral::io_error(temp.error()));
  if (auto written = temp->write_all(std::as_bytes(std::span(bytes))); !written) {
    return fail(tindral::io_error(written.error()));
  }
  // Comes before the rename, so that after a crash the target's name can't refer to data that had
  // not yet reached the disk.
  if (auto synced = temp->sync(); !synced) return fail(tindral::io_error(synced.error()));
  if (auto renamed = temp->rename_to(path, true); !renamed) return fail(tindral::io_error(renamed.error()));
  // Follows the rename because the rename changes an entry in the folder, not the contents of the
  // file.
  tindral::sync_folder_of(path);
  return {};
}

}  // namespace pcap
