/*
 * Interprets what an IP packet carries and records the names, hosts and printable text found in
 * it. classify_ip_payload turns the bytes into a TransportView with kind, ports and payload, and
 * scan_transport_payload then picks the content readers from that view and the row's protocol
 * text. A damaged header is only flagged in the view, so the scan can note it and still use what
 * was readable. DNS names, TLS server names and HTTP hosts are looked for independently of one
 * another, so one payload can give several kinds of exposure.
 */
#include "pcap/privacy/inventory/packet_payload.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "pcap/editing/scrub.hpp"
#include "pcap/editing/scrub_text.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/privacy/inventory/http.hpp"

namespace pcap {

TransportView classify_ip_payload(std::uint8_t protocol, std::span<const std::uint8_t> bytes, std::size_t start,
                                  std::size_t end) noexcept {
  std::span<const std::uint8_t> ip;
  // A range that is reversed or passes the end leaves `ip` empty, which TCP and UDP below then
  // flag as an incomplete header.
  if (start <= end && end <= bytes.size()) ip = bytes.subspan(start, end - start);
  TransportView view;
  view.protocol = protocol;
  switch (protocol) {
    case 6: {
      view.kind = TransportKind::Tcp;
      if (ip.size() < 20) {
        view.header_incomplete = true;
        return view;
      }
      view.source_port = net::read_be16(ip, 0);
      view.destination_port = net::read_be16(ip, 2);
      // The upper four bits count 32-bit words: 0x80 gives 8, a 32-byte header. Fewer than 5 words
      // or more than there is data leaves the payload empty, but the ports already read stay set.
      const std::size_t data_offset = ip[12] >> 4;
      const std::size_t header = data_offset * 4;
      if (data_offset < 5 || header > ip.size()) {
        view.header_incomplete = true;
        return view;
      }
      view.payload = ip.subspan(header);
      return view;
    }
    case 17: {
      view.kind = TransportKind::Udp;
      if (ip.size() < 8) {
        view.header_incomplete = true;
        return view;
      }
      view.source_port = net::read_be16(ip, 0);
      view.destination_port = net::read_be16(ip, 2);
      const std::size_t length = net::read_be16(ip, 4);
      // A declared length of 20 in 30 bytes gives a 12-byte payload. A length below 8 cannot be
      // used, so everything after the header is taken and the view is flagged. As `stop` is at
      // least 8 in both cases, the subtraction cannot wrap.
      const std::size_t stop = length >= 8 ? std::min(ip.size(), length) : ip.size();
      view.payload = ip.subspan(8, stop - 8);
      view.header_incomplete = length < 8 || length > ip.size();
      return view;
    }
    case 1: view.kind = TransportKind::Icmp; break;
    case 58: view.kind = TransportKind::Icmpv6; break;
    default: view.kind = TransportKind::Other; break;
  }
  view.payload = ip;
  return view;
}

std::string transport_label(const TransportView& view) {
  switch (view.kind) {
    case TransportKind::Tcp: return "TCP";
    case TransportKind::Udp: return "UDP";
    case TransportKind::Icmp: return "ICMP";
    case TransportKind::Icmpv6: return "ICMPv6";
    case TransportKind::Other: return fmt::format("IP protocol {}", view.protocol);
    case TransportKind::Unavailable: break;
  }
  return "unavailable";
}

// Reads the questions one after another, following compression pointers, and keeps each distinct
// name in the order first met. Names read before a broken question are still returned, along with
// the incomplete flag.
DnsQuestionNames read_dns_question_names(std::span<const std::uint8_t> message) {
  constexpr std::size_t kMaxQuestions = 32;
  constexpr std::size_t kMaxPointers = 16;
  constexpr std::size_t kMaxNameBytes = 255;
  DnsQuestionNames result;
  if (message.size() < 12) {
    result.incomplete = true;
    return result;
  }
  const std::size_t count = net::read_be16(message, 4);
  // Only the first 32 questions are read; a larger count sets this flag and does not stop them
  // from being read.
  result.over_bound = count > kMaxQuestions;
  std::size_t at = 12;
  for (std::size_t q = 0; q < std::min(count, kMaxQuestions); ++q) {
    std::string name;
    std::size_t pos = at;
    std::size_t pointers = 0;
    std::size_t name_bytes = 0;
    std::optional<std::size_t> after_pointer;
    bool valid = false;
    // The loop ends because a label uses up part of the 255-byte budget and a pointer one of 16
    // jumps, so pointers that form a circle run out.
    for (;;) {
      if (pos >= message.size()) break;
      const std::uint8_t length = message[pos];
      if (length == 0) {
        if (!after_pointer) after_pointer = pos + 1;
        valid = true;
        break;
      }
      if (length <= 63) {
        if (pos + 1 + length > message.size()) break;
        name_bytes += std::size_t{length} + 1;
        if (name_bytes > kMaxNameBytes) break;
        if (!name.empty()) name += '.';
        name += sanitize_dns_label(message.subspan(pos + 1, length));
        pos += 1 + std::size_t{length};
        continue;
      }
      if (length < 192) break;
      if (pos + 2 > message.size() || pointers == kMaxPointers) break;
      ++pointers;
      // Only the first pointer sets where the question goes on. With "www" at offset 12 and a
      // pointer at 16, this is 18; type and class fill 18 to 21, and the next question starts at
      // 22.
      if (!after_pointer) after_pointer = pos + 2;
      // The low 14 bits are an offset from the start of the message: 0xC0 0x0C leads to 12. A
      // target past the end is caught at the top of the loop.
      pos = (std::size_t{length & 0x3Fu} << 8) | message[pos + 1];
    }
    // A valid name has set after_pointer, so the dereference holds. The 4 bytes are type and
    // class. After a failure the start of the next question is unknown, so reading stops.
    if (!valid || *after_pointer + 4 > message.size()) {
      result.incomplete = true;
      return result;
    }
    at = *after_pointer + 4;
    // The root name is empty and is left out.
    if (!name.empty() && std::find(result.names.begin(), result.names.end(), name) == result.names.end()) {
      result.names.push_back(std::move(name));
    }
  }
  return result;
}

namespace {

// `upper` must already be upper case, since only `text` is folded, and only for ASCII letters.
bool upper_equals(std::string_view text, std::string_view upper) noexcept {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// A port that was never read is an empty optional and equals neither number.
bool is_dns_port(const std::optional<std::uint16_t>& port) noexcept { return port == 53 || port == 5353; }

void record_printable_runs(InventoryBuilder& builder, std::uint64_t packet_key, std::uint64_t packet_number,
                           std::span<const std::uint8_t> payload) {
  for_each_printable_run(payload, [&](std::size_t, std::span<const std::uint8_t> run) {
    inventory_add_exposure(builder, ExposureCategory::PrintablePayload, packet_key, packet_number,
                           std::string_view(reinterpret_cast<const char*>(run.data()), run.size()));
  });
}

}  // namespace

bool scan_transport_payload(InventoryBuilder& builder, std::uint64_t packet_key, std::uint64_t packet_number,
                            std::string_view protocol_text, const TransportView& view) {
  // The note does not end the scan: the ports and payload that could be read are still used below.
  if (view.header_incomplete) {
    inventory_add_unresolved(builder, UnresolvedKind::MalformedPacket, packet_key, packet_number,
                             fmt::format("{} transport header is incomplete", transport_label(view)));
  }
  const bool tcp = view.kind == TransportKind::Tcp;
  // ICMP and ICMPv6 count as decoded although their payload is not searched; other kinds return
  // false, which the IP scans pass on.
  if (!tcp && view.kind != TransportKind::Udp) {
    return view.kind == TransportKind::Icmp || view.kind == TransportKind::Icmpv6;
  }
  const std::span<const std::uint8_t> payload = view.payload;
  if (is_dns_port(view.source_port) || is_dns_port(view.destination_port) || upper_equals(protocol_text, "DNS")) {
    std::span<const std::uint8_t> message = payload;
    // DNS over TCP puts a two-byte length before the message. It is skipped, not checked; a
    // payload shorter than that gives an empty message, which is reported as incomplete.
    if (tcp) message = payload.size() < 2 ? std::span<const std::uint8_t>{} : payload.subspan(2);
    const DnsQuestionNames names = read_dns_question_names(message);
    for (const std::string& name : names.names) {
      inventory_add_exposure(builder, ExposureCategory::DnsName, packet_key, packet_number, name);
    }
    // At most one of the two notes is added, and the bound comes first when both flags are set.
    if (names.over_bound) {
      inventory_add_unresolved_text(builder, UnresolvedKind::DecoderLimitReached, packet_key, packet_number,
                                    "DNS question scan reached its per-packet bound");
    } else if (names.incomplete) {
      inventory_add_unresolved_text(builder, UnresolvedKind::DecoderLimitReached, packet_key, packet_number,
                                    "DNS question names were incomplete in this packet");
    }
  }
  // UDP ends here, so a DNS message over UDP is searched for printable runs in addition to its
  // names.
  if (!tcp) {
    record_printable_runs(builder, packet_key, packet_number, payload);
    return true;
  }
  // Payloads taken for TLS are not searched for printable runs; they yield a server name or
  // nothing.
  if (upper_equals(protocol_text, "TLS") || net::looks_like_tls_record(payload)) {
    if (auto name = read_tls_client_hello_sni(payload)) {
      inventory_add_exposure(builder, ExposureCategory::TlsSni, packet_key, packet_number, *name);
    }
  } else {
    record_printable_runs(builder, packet_key, packet_number, payload);
  }
  // This test stands apart from the one above, so a plain HTTP request gives both its printable
  // runs and its Host value.
  if (upper_equals(protocol_text, "HTTP") || starts_with_http_method(payload)) {
    if (auto host = scan_http_headers(payload)) {
      inventory_add_exposure(builder, ExposureCategory::HttpHost, packet_key, packet_number, *host);
    }
  }
  return true;
}

}  // namespace pcap
