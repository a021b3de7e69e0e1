// The transport layer of the inventory's packet scan: the TCP/UDP/ICMP view of an IP payload, the DNS question
// names, and the payload scan that records DNS names, TLS server names, HTTP hosts and printable runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/privacy/inventory/builder.hpp"

namespace pcap {

enum class TransportKind : std::uint8_t { Tcp, Udp, Icmp, Icmpv6, Other, Unavailable };

// The transport of one IP payload. `payload` views the packet's bytes.
struct TransportView {
  TransportKind kind = TransportKind::Unavailable;
  std::uint8_t protocol = 0;  // the IP protocol number (for Other)
  std::span<const std::uint8_t> payload;
  std::optional<std::uint16_t> source_port;
  std::optional<std::uint16_t> destination_port;
  bool header_incomplete = false;
};

// The view of bytes[start, end) (empty when not start <= end <= size) as the transport `protocol`: TCP (ports,
// data offset), UDP (ports, length field), ICMP, ICMPv6 or another protocol. Never reads outside `bytes`.
TransportView classify_ip_payload(std::uint8_t protocol, std::span<const std::uint8_t> bytes, std::size_t start,
                                  std::size_t end) noexcept;

// A view that holds no payload: Unavailable, with or without an incomplete header.
inline TransportView unavailable_transport(bool header_incomplete) noexcept {
  TransportView view;
  view.header_incomplete = header_incomplete;
  return view;
}

// "TCP", "UDP", "ICMP", "ICMPv6", "IP protocol {n}" or "unavailable".
std::string transport_label(const TransportView& view);

// The question names of a DNS message.
struct DnsQuestionNames {
  std::vector<std::string> names;  // no duplicates, in order of first appearance, the root left out
  bool incomplete = false;         // a name or question could not be read whole
  bool over_bound = false;         // more than 32 questions
  friend bool operator==(const DnsQuestionNames&, const DnsQuestionNames&) = default;
};

// Reads at most 32 question names: labels of 1 to 63 bytes within the message (cleaned with
// sanitize_dns_label), compression pointers (at most 16 per name, within the message), at most 255 name bytes,
// and each question's type and class within the message. The first bad name or question ends the reading as
// incomplete; the names read so far stay. Never fails, never reads outside `message`.
DnsQuestionNames read_dns_question_names(std::span<const std::uint8_t> message);

// Calls visit(start, run) for every maximal run of at least six bytes from 0x20 to 0x7E.
template <class Visit>
void for_each_printable_run(std::span<const std::uint8_t> payload, Visit&& visit) {
  constexpr std::size_t kMinRun = 6;
  std::size_t i = 0;
  while (i < payload.size()) {
    if (payload[i] < 0x20 || payload[i] > 0x7E) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < payload.size() && payload[i] >= 0x20 && payload[i] <= 0x7E) ++i;
    if (i - start >= kMinRun) visit(start, payload.subspan(start, i - start));
  }
}

// Records what the transport view's payload exposes (DNS names, the TLS server name, the HTTP Host value,
// printable runs) and its transport-header note. True for Tcp, Udp, Icmp and Icmpv6; false for Other and
// Unavailable. `protocol_text` is the index row's protocol column. Never fails.
bool scan_transport_payload(InventoryBuilder& builder, std::uint64_t packet_key, std::uint64_t packet_number,
                            std::string_view protocol_text, const TransportView& view);

}  // namespace pcap
