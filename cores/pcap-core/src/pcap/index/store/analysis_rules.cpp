/*
 * Turns each row's stored packet preview into findings, and remembers in the shared
 * AnalysisRuleTables what later rows are compared with. The three per-row functions work
 * independently of one another, but each needs its rows in capture order and the same tables
 * throughout, since "again", "after" and "first" mean earlier calls. SYNs and DNS queries are
 * entered under their forward direction key and removed by an answer that computes the same key
 * from its reversed direction. What is left when the rows end is reported by the two closing
 * functions, which only read the tables.
 */
#include "pcap/index/store/analysis_rules.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "pcap/index/store/decode_application.hpp"
#include "pcap/index/store/decode_network.hpp"
#include "pcap/index/store/decode_transport.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/net/vlan.hpp"

namespace pcap {
namespace {

constexpr std::uint16_t kSyn = 0x002, kRst = 0x004, kAck = 0x010;

// The row's direction key: its own, or for a direction found by its text the number of that text.
std::uint64_t forward_direction_key(const AnalysisRow& row, AnalysisRuleTables& tables, std::uint64_t direction) {
  // Endpoint-number keys pass straight through; only kDirectionByText costs a text and a table
  // lookup. The tag keeps text numbers apart from endpoint pairs, so both kinds can share one
  // table.
  if (direction != kDirectionByText) return direction;
  write_conversation_direction(tables.scratch, row, false);
  return kDirectionTextTag | tables.direction_texts.find_or_add(tables.scratch).first;
}

// The key of the row's reverse direction, none when it is found by a text never seen (nothing waits on it).
std::optional<std::uint64_t> reverse_direction_key(const AnalysisRow& row, AnalysisRuleTables& tables,
                                                   std::uint64_t direction) {
  // Swapping the halves exchanges source and destination: 0x0000000500000009 (5 to 9) becomes
  // 0x0000000900000005 (9 to 5).
  if (direction != kDirectionByText) return direction >> 32 | direction << 32;
  write_conversation_direction(tables.scratch, row, true);
  // Uses find, not find_or_add, so a reverse lookup never adds a direction. This overwrites the
  // scratch text, which is harmless to a forward key because that holds a number, not a view.
  const auto text = tables.direction_texts.find(tables.scratch);
  if (!text) return std::nullopt;
  return kDirectionTextTag | *text;
}

// The row's conversation as a pending answer keeps it.
std::uint32_t kept_conversation(const std::optional<std::string>& conversation, AnalysisRuleTables& tables,
                                std::uint32_t number) {
  // A number from the pass, kNoConversation included, is kept as it is. Only kConversationByText
  // goes on to store the text, and equal texts share one number.
  if (number != kConversationByText) return number;
  if (!conversation) return kNoConversation;
  return kRuleConversationTag | static_cast<std::uint32_t>(tables.conversation_texts.find_or_add(*conversation).first);
}

// Reports at most kPendingReported entries of a pending table, lowest packet numbers first.
template <class Pending>
void report_pending(const Pending& pending, const AnalysisRuleTables& tables,
                    const ConversationText& conversation_text, std::string_view category, std::string_view title,
                    std::string_view evidence, std::vector<CaptureFinding>& findings) {
  // The table yields its entries in no particular order, so they are copied out and sorted by
  // packet number to make the report repeatable.
  std::vector<PendingAnswer> order;
  order.reserve(pending.size());
  pending.for_each([&order](const auto&, const PendingAnswer& entry) { order.push_back(entry); });
  const std::size_t count = std::min(order.size(), kPendingReported);
  // Only the first `count` places need to be in order; with 10000 entries waiting, the other 9950
  // are never fully sorted.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                    [](const PendingAnswer& a, const PendingAnswer& b) { return a.packet_number < b.packet_number; });
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t number = order[i].conversation;
    std::optional<std::string> conversation;
    // kNoConversation has all bits set, so it also carries kRuleConversationTag and must be tested
    // first; otherwise it would be taken for a text number. Untagged numbers call
    // conversation_text, which therefore must not be empty when the pass supplied numbers.
    if (number == kNoConversation)
      ;
    else if (number & kRuleConversationTag)
      conversation.emplace(tables.conversation_texts.text(number & ~kRuleConversationTag));
    else
      conversation.emplace(conversation_text(number));
    push_finding(findings, "warning", category, title, std::string(evidence), order[i].packet_number, conversation);
  }
}

}  // namespace

void tcp_stream_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                         AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                         AnalysisCounters& counters, std::uint64_t direction_key,
                         std::uint32_t conversation_number) {
  const PacketBytes preview(row.preview);
  const auto tcp = parse_tcp_segment_info(row.link_type, preview);
  if (!tcp) {
    if (equals_ascii_lower(row.protocol, "udp")) ++counters.udp_packets;
    return;
  }
  ++counters.tcp_segments;
  const std::uint64_t number = row.packet_number;
  const bool ack = (tcp->flags & kAck) != 0;
  // Computed only once the row is known to be a TCP segment, so other rows add no direction text.
  const std::uint64_t forward = forward_direction_key(row, tables, direction_key);

  if (tcp->flags & kSyn) {
    ++counters.tcp_syns;
    // A repeated SYN in the same direction replaces the entry, so the report names the latest one.
    // A SYN-ACK from B to A removes the SYN waiting from A to B, matched by direction alone and
    // not by sequence number.
    if (!ack)
      tables.pending_syns.insert_or_assign(
          forward, PendingAnswer{number, kept_conversation(conversation, tables, conversation_number)});
    else if (const auto reverse = reverse_direction_key(row, tables, direction_key))
      tables.pending_syns.erase(*reverse);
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

  // The direction's position in the table stands in for its 64-bit key in the retransmission and
  // ACK keys, which keeps those entries small.
  const auto direction = static_cast<std::uint32_t>(
      tables.directions
          .find_or_add(forward,
                       [forward] {
                         // The halves must join back to exactly `forward` in DirectionKeyOf,
                         // because lookups compare that key and growth rehashes it.
                         return DirectionEntry{static_cast<std::uint32_t>(forward >> 32),
                                               static_cast<std::uint32_t>(forward), 0};
                       })
          .first);
  if (tcp->payload_len > 0) {
    // The insertion fails when direction, sequence and length were all seen before. Sequence 1000
    // with 500 bytes is reported on its second and each later appearance, but 1000 with 300 bytes
    // is a new key.
    if (!tables.retransmission_keys.try_emplace(RetransmissionKey{direction, tcp->seq, static_cast<std::uint32_t>(tcp->payload_len)}).second)
      push_finding(findings, "warning", "tcp", "Possible TCP retransmission",
                   fmt::format("same sequence {} and payload length {} appeared again", tcp->seq, tcp->payload_len),
                   number, conversation);
    std::uint32_t& last = tables.directions[direction].last_sequence;
    // The last sequence is replaced even by a lower one, so each data segment is compared with the
    // one just before it, not with the highest. For 1000, 3000, 2000, 2500 only 2000 is reported.
    const std::uint32_t previous = last;
    last = tcp->seq;
    if (tcp->seq < previous)
      push_finding(findings, "warning", "tcp", "Possible TCP out-of-order segment",
                   fmt::format("sequence {} arrived after higher sequence {}", tcp->seq, previous), number,
                   conversation);
  } else if (ack) {
    // A new key starts at 0, so the third payload-free segment with the same ACK number brings the
    // count to 3. Testing for equality gives one finding per direction and ACK number, however
    // long the train; data segments in between do not reset the count.
    if (++*tables.ack_repeats.try_emplace(AckKey{direction, tcp->ack}).first == 3)
      push_finding(findings, "warning", "tcp", "Duplicate TCP ACK train",
                   fmt::format("ACK {} repeated three times", tcp->ack), number, conversation);
  }

  if (const auto payload = locate_transport_payload(row.link_type, preview); payload && payload->protocol == 6) {
    const PacketBytes p = payload->payload;
    // The size test comes first because the last condition reads p[5], the handshake type that
    // follows the five-byte record header; 1 means ClientHello.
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
                        AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                        std::uint64_t direction, std::uint32_t conversation_number) {
  if (!equals_ascii_lower(row.protocol, "dns")) return;
  const auto payload = locate_transport_payload(row.link_type, PacketBytes(row.preview));
  // The fixed DNS header is 12 bytes; a shorter payload is skipped, which also keeps the two reads
  // below within bounds.
  if (!payload || payload->payload.size() < 12) return;
  const std::uint16_t id = net::read_be16(payload->payload, 0);
  const std::uint16_t flags = net::read_be16(payload->payload, 2);
  // A response answers the query of the reverse direction with its id.
  if (flags & 0x8000) {
    // Done before the response code is looked at, so a failure also counts as an answer. Flags
    // 0x8183, for example, remove the query and then give code 3, NXDOMAIN.
    if (const auto reverse = reverse_direction_key(row, tables, direction))
      tables.pending_queries.erase(PendingQueryKey{*reverse, id});
    const unsigned rcode = flags & 0x000F;
    if (rcode == 3)
      push_finding(findings, "warning", "dns", "DNS NXDOMAIN", fmt::format("response id 0x{:04x} returned NXDOMAIN", id),
                   row.packet_number, conversation);
    else if (rcode == 2)
      push_finding(findings, "warning", "dns", "DNS SERVFAIL", fmt::format("response id 0x{:04x} returned SERVFAIL", id),
                   row.packet_number, conversation);
  } else {
    // A query sent again with the same id and direction replaces the waiting one, so at most one
    // is reported, with the latest packet number.
    tables.pending_queries.insert_or_assign(
        PendingQueryKey{forward_direction_key(row, tables, direction), id},
        PendingAnswer{row.packet_number, kept_conversation(conversation, tables, conversation_number)});
  }
}

void network_findings(const AnalysisRow& row, const std::optional<std::string>& conversation,
                      AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings) {
  const PacketBytes preview(row.preview);
  if (const auto arp = arp_sender_offset(preview)) {
    ArpBindingEntry seen{{}, row.packet_number};
    // In an Ethernet/IPv4 ARP message the sender's hardware address starts at byte 8 and its IPv4
    // address at byte 14. Neither read is checked here, so arp_sender_offset must only return
    // offsets with these 18 bytes present.
    std::copy_n(preview.begin() + static_cast<std::ptrdiff_t>(*arp + 8), seen.mac.size(), seen.mac.begin());
    const std::uint32_t ip = net::read_be32(preview, *arp + 14);
    // The first binding is never replaced, so later frames are compared with it: senders A, B, A,
    // B for one address give two findings, both against A.
    auto [first, inserted] = tables.arp_bindings.try_emplace(std::uint64_t{ip}, seen);
    if (!inserted && first->mac != seen.mac) {
      // The address texts are made only on a conflict. The result is used unchecked, so
      // arp_sender_binding has to decode every frame that arp_sender_offset accepts.
      const auto sender = arp_sender_binding(preview);
      push_finding(findings, "high", "arp", "ARP duplicate IP signal",
                   fmt::format("{} appeared with MAC {} at packet #{} and {} here", sender->ip,
                               net::format_mac_text(first->mac), first->packet_number, sender->mac),
                   row.packet_number, std::nullopt);
    }
  }
  if (const auto ip = ipv4_header_facts(preview, row.link_type); ip && ip->offset + 8 <= preview.size()) {
    const std::uint16_t word = net::read_be16(preview, ip->offset + 6);
    // The mask takes the more-fragments bit (0x2000) and the 13-bit offset but leaves out
    // don't-fragment, so 0x4000 gives nothing. 0x2000 is a first fragment, and 0x00B9 a last one
    // at offset 185; the offset is reported in the header's units of 8 bytes.
    if (word & 0x3FFF)
      push_finding(findings, "info", "icmp", "IPv4 fragmentation signal",
                   fmt::format("IPv4 flags/fragment field 0x{:04x}, offset {}", word, word & 0x1FFF), row.packet_number,
                   conversation);
  }
  if (auto text = icmp_frag_needed_text(row.link_type, preview))
    push_finding(findings, "warning", "icmp", "ICMP fragmentation needed", std::move(*text), row.packet_number,
                 conversation);
}

void tcp_handshake_findings(const AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                            const ConversationText& conversation_text) {
  // Meaningful only after the last row, since until then a SYN-ACK may still remove an entry.
  report_pending(tables.pending_syns, tables, conversation_text, "tcp", "TCP SYN without SYN-ACK", "no reverse SYN-ACK was observed in this capture",
                 findings);
}

void dns_response_findings(const AnalysisRuleTables& tables, std::vector<CaptureFinding>& findings,
                           const ConversationText& conversation_text) {
  // Queries share the SYN report's path but have a limit of their own, so many waiting SYNs do not
  // use up the places for queries here.
  report_pending(tables.pending_queries, tables, conversation_text, "dns", "DNS query without response",
                 "no matching response id was observed in this capture", findings);
}

}  // namespace pcap
