// Payload scrubbers: hide what a packet's TCP or UDP payload reveals without changing its length. HTTP
// secrets (credential and identity headers, tokens with known prefixes, e-mail addresses), the server name of
// a TLS ClientHello, the names of DNS questions and answers, every occurrence of a byte pattern, and zeroing.
// Also the ClientHello server-name reader that the privacy inventory and the secrets scan use.
//
// Sections: Kernels · Readers.
//
// Every kernel starts from locate_l4_payload (IPv4 and IPv6 alike), overwrites bytes in place, counts only the
// bytes whose value changed and, when it changed any, repairs the transport checksum (repair_l4_checksum). None
// fails, raises a warning, reads or writes outside the payload, or allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pcap/editing/layer_layout.hpp"

namespace pcap {

// [SECTION] Kernels

// Three passes: the header table (only when the payload begins with a request or status line), the eight token
// prefixes over the whole payload, then e-mail addresses. Each pass counts its own changes.
PacketRewriteOutcome scrub_http_secrets_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                  std::span<std::uint8_t> bytes);

// Overwrites the first server name of a TLS ClientHello (TCP only) with the TLS placeholder and filler x.
PacketRewriteOutcome scrub_tls_sni_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                             std::span<std::uint8_t> bytes);

// Rewrites the labels of the first 32 question names and the first 32 answer names of a DNS message (port 53
// or 5353, over UDP or behind the 2-byte length of DNS over TCP) to h00, h01, ... with filler x. Compression
// pointers end a name and are never followed. Bytes rewritten in a name that later proves malformed count as
// changed, so such a packet is repaired and stored like any other changed packet.
PacketRewriteOutcome scrub_dns_names_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                               std::span<std::uint8_t> bytes);

// Overwrites every non-overlapping occurrence of `pattern` (byte for byte, or under ASCII case folding) with
// the replacement byte, used as given when it is 33 to 126, else X. An empty pattern changes nothing.
PacketRewriteOutcome scrub_pattern_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                             std::span<std::uint8_t> bytes, std::span<const std::uint8_t> pattern,
                                             bool case_sensitive, std::uint8_t replacement);

// Sets every payload byte to 0; counts the bytes that were not 0. Headers are kept.
PacketRewriteOutcome zero_payload_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                            std::span<std::uint8_t> bytes);

// What scrub_dns_name_labels did to one name: where the name ends (none when it is malformed: a length byte
// from 64 to 191, a label past the message end, a cut pointer, more than 64 labels, or an offset outside the
// message), and the bytes it changed, those of a malformed name's labels included.
struct DnsNameScrub {
  std::optional<std::size_t> next_offset;
  std::uint64_t bytes_changed = 0;
};

// Rewrites the labels of the name at `offset` of a DNS message, label k to "h" and k in two digits, filler x.
// A label ending exactly at the message end is rewritten before the name fails as unterminated.
DnsNameScrub scrub_dns_name_labels(std::span<std::uint8_t> message, std::size_t offset) noexcept;

// [SECTION] Readers

// The server name a TLS ClientHello in a transport payload carries: the first extension of type 0 decides
// (read_server_name_extension of its body). None for anything else. The name holds only ASCII letters,
// digits, "-", "." and "_".
std::optional<std::string> read_tls_client_hello_sni(std::span<const std::uint8_t> payload);

// The first valid host name of a server_name extension body: entries of type 0, valid UTF-8, trimmed, not
// empty, only ASCII letters, digits, "-", "." and "_". An entry that does not fit, or a type-0 name that is not
// valid UTF-8 or holds another character, gives none.
std::optional<std::string> read_server_name_extension(std::span<const std::uint8_t> body);

}  // namespace pcap
