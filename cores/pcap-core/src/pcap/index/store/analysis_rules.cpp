#include "pcap/index/store/analysis_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "pcap/index/store/decode_application.hpp"
#include "pcap/index/store/decode_network.hpp"
#include "pcap/index/store/decode_transport.hpp"
#include "pcap/net/bytes.hpp"

namespace pcap {
namespace {

constexpr std::uint16_t kSyn = 0x002, kRst = 0x004, kAck = 0x010;

void append_number(std::string& out, std::uint64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  out.append(buf, end);
}

// Reports at most kPendingReported entries of a pending table, lowest packet numbers first.
void report_pending(const std::unordered_map<std::string, PendingAnswer>& pending, std::string_view category,
                    std::string_view title, std::string_view evidence, std::vector<CaptureFinding>& findings) {
  std::vector<const PendingAnswer*> order;
  order.reserve(pending.size());
  for (const auto& [key, entry] : pending) order.push_back(&entry);
  const std::size_t count = std::min(order.size(), kPendingReported);
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                    [](const PendingAnswer* a, const PendingAnswer* b) { return a->packet_number < b->packet_number; });
  for (std::size_t i = 0; i < count; ++i)
    push_finding(findings, "warning", category, title, std::string(evidence), order[i]->packet_number,
                 order[i]->conversation_id);
}

}  // namespace

void tcp_stream_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                         AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                         AnalysisCounters& counters, std::uint64_t direction_key) {
  const PacketBytes preview(row.preview);
  const auto tcp = parse_tcp_segment_info(row.link_type, preview);
  if (!tcp) {
    if (equals_ascii_lower(row.protocol, "udp")) ++counters.udp_packets;
    return;
  }
  ++counters.tcp_segments;
  const std::uint64_t number = row.packet_number;
  // The forward direction text, made only where it is needed.
  std::string& forward = tables.scratch;
  bool forward_made = false;
  const auto forward_text = [&]() -> const std::string& {
    if (!forward_made) write_conversation_direction(forward, row, false);
    forward_made = true;
    return forward;
  };
  const bool ack = (tcp->flags & kAck) != 0;

  if (tcp->flags & kSyn) {
    ++counters.tcp_syns;
    if (ack)
      tables.pending_syns.erase(format_conversation_reverse(row));
    else
      tables.pending_syns.insert_or_assign(forward_text(), PendingAnswer{number, conversation});
  }
  if (tcp->flags & kRst) {
    ++counters.tcp_resets;
    push_finding(findings, "high", "tcp", "TCP reset",
                 "RST flag from " + format_endpoint(row.source, row.source_port), number, conversation);
  }
  if (ack && tcp->window == 0)
    push_finding(findings, "high", "tcp", "TCP zero window",
                 format_endpoint(row.source, row.source_port) + " advertised a zero receive window", number,
                 conversation);

  if (direction_key == kDirectionByText)
    direction_key = kDirectionTextTag | tables.direction_texts.find_or_add(forward_text()).first;
  const auto direction = static_cast<std::uint32_t>(tables.directions.find_or_add(direction_key).first);
  if (tcp->payload_len > 0) {
    if (!tables.retransmission_keys.try_emplace(RetransmissionKey{direction, tcp->seq, static_cast<std::uint32_t>(tcp->payload_len)}).second)
      push_finding(findings, "warning", "tcp", "Possible TCP retransmission",
                   fmt::format("same sequence {} and payload length {} appeared again", tcp->seq, tcp->payload_len),
                   number, conversation);
    std::uint64_t& last = tables.directions[direction].last_sequence;
    const std::uint64_t previous = last;
    last = tcp->seq;
    if (previous != kNoSequence && tcp->seq < previous)
      push_finding(findings, "warning", "tcp", "Possible TCP out-of-order segment",
                   fmt::format("sequence {} arrived after higher sequence {}", tcp->seq, previous), number,
                   conversation);
  } else if (ack) {
    if (++*tables.ack_repeats.try_emplace(std::uint64_t{direction} << 32 | tcp->ack).first == 3)
      push_finding(findings, "warning", "tcp", "Duplicate TCP ACK train",
                   fmt::format("ACK {} repeated three times", tcp->ack), number, conversation);
  }

  if (const auto payload = locate_transport_payload(row.link_type, preview); payload && payload->protocol == 6) {
    const PacketBytes p = payload->payload;
    if (p.size() >= 6 && (p[0] & 0xFC) == 0x14 && p[1] == 3 && p[2] < 5 && p[5] == 1) {
      const TlsClientHelloInfo hello = parse_tls_client_hello(p);
      push_finding(findings, "info", "tls", "TLS ClientHello",
                   fmt::format("SNI {} ALPN {}", hello.server_name.value_or("-"), hello.alpn.value_or("-")), number,
                   conversation);
    }
  }
  const std::optional<std::string_view> info =
      row.info ? std::optional<std::string_view>(*row.info) : std::nullopt;
  if (auto text = http_request_text(row.link_type, preview, info))
    push_finding(findings, "info", "http", "HTTP request evidence", std::move(*text), number, conversation);
}

void dns_error_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                        AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings) {
  if (!equals_ascii_lower(row.protocol, "dns")) return;
  const auto payload = locate_transport_payload(row.link_type, PacketBytes(row.preview));
  if (!payload || payload->payload.size() < 12) return;
  const std::uint16_t id = net::read_be16(payload->payload, 0);
  const std::uint16_t flags = net::read_be16(payload->payload, 2);
  const std::string source = format_endpoint(row.source, row.source_port);
  const std::string destination = format_endpoint(row.destination, row.destination_port);
  auto key_of = [id](const std::string& from, const std::string& to) {
    std::string key = from;
    key.push_back('>');
    key.append(to);
    key.push_back(':');
    append_number(key, id);
    return key;
  };
  if (flags & 0x8000) {
    tables.pending_queries.erase(key_of(destination, source));
    const unsigned rcode = flags & 0x000F;
    if (rcode == 3)
      push_finding(findings, "warning", "dns", "DNS NXDOMAIN", fmt::format("response id 0x{:04x} returned NXDOMAIN", id),
                   row.packet_number, conversation);
    else if (rcode == 2)
      push_finding(findings, "warning", "dns", "DNS SERVFAIL", fmt::format("response id 0x{:04x} returned SERVFAIL", id),
                   row.packet_number, conversation);
  } else {
    tables.pending_queries.insert_or_assign(key_of(source, destination), PendingAnswer{row.packet_number, conversation});
  }
}

void network_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                      AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings) {
  const PacketBytes preview(row.preview);
  if (auto sender = arp_sender_binding(preview)) {
    auto [it, inserted] = tables.arp_bindings.try_emplace(sender->ip, ArpBindingEntry{sender->mac, row.packet_number});
    if (!inserted && it->second.mac != sender->mac)
      push_finding(findings, "high", "arp", "ARP duplicate IP signal",
                   fmt::format("{} appeared with MAC {} at packet #{} and {} here", sender->ip, it->second.mac,
                               it->second.packet_number, sender->mac),
                   row.packet_number, std::nullopt);
  }
  if (const auto ip = ipv4_header_facts(preview, row.link_type); ip && ip->offset + 8 <= preview.size()) {
    const std::uint16_t word = net::read_be16(preview, ip->offset + 6);
    if (word & 0x3FFF)
      push_finding(findings, "info", "icmp", "IPv4 fragmentation signal",
                   fmt::format("IPv4 flags/fragment field 0x{:04x}, offset {}", word, word & 0x1FFF), row.packet_number,
                   conversation);
  }
  if (auto text = icmp_frag_needed_text(row.link_type, preview))
    push_finding(findings, "warning", "icmp", "ICMP fragmentation needed", std::move(*text), row.packet_number,
                 conversation);
}

void tcp_handshake_findings(const AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings) {
  report_pending(tables.pending_syns, "tcp", "TCP SYN without SYN-ACK", "no reverse SYN-ACK was observed in this capture",
                 findings);
}

void dns_response_findings(const AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings) {
  report_pending(tables.pending_queries, "dns", "DNS query without response",
                 "no matching response id was observed in this capture", findings);
}

}  // namespace pcap
