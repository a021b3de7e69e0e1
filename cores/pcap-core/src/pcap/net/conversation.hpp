// The conversation key of a packet: one text for both directions of a flow, which the packet rows, the packet
// detail and the capture analysis carry and the conversation filter matches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pcap::net {

// The endpoint text of one side: "{address}:{port}" when the port is present, else the address alone.
std::string endpoint_text(std::string_view address, std::optional<std::uint16_t> port);

// A conversation key with the two endpoint texts it was made of.
struct ConversationKey {
  std::string key;         // "{protocol}:{A}<->{B}"
  std::string endpoint_a;  // the bytewise smaller endpoint text (the source's when the two are equal)
  std::string endpoint_b;  // the other one
  friend bool operator==(const ConversationKey&, const ConversationKey&) = default;
};

// The key of conversation_key_text with its ordered endpoint texts; none when the source or the destination
// is missing. Cannot fail.
std::optional<ConversationKey> conversation_key(std::string_view protocol, const std::optional<std::string>& src,
                                                const std::optional<std::string>& dst,
                                                std::optional<std::uint16_t> src_port,
                                                std::optional<std::uint16_t> dst_port);

// endpoint_text appended to `out`.
void append_endpoint_text(std::string& out, std::string_view address, std::optional<std::uint16_t> port);

// Writes the key of two endpoint texts made by endpoint_text (the source's first) into `out`, replacing its
// content; gives the length of endpoint A, which starts after the protocol and its ":". Allocates only when
// `out` must grow.
std::size_t write_conversation_key(std::string& out, std::string_view protocol, std::string_view source_text,
                                   std::string_view destination_text);

// The key of two endpoint texts already made by endpoint_text (the source's first), taking them over.
ConversationKey conversation_key_of_endpoints(std::string_view protocol, std::string source_text,
                                             std::string destination_text);

// The conversation key "{protocol}:{A}<->{B}", or none when the source or the destination is missing.
// A and B are the two endpoint texts, the bytewise smaller first (the source first when they are equal);
// the protocol is ASCII upper-cased, with "HTTP" and "TLS" folded into "TCP" (so they join their TCP
// conversation; "DNS" stays "DNS"). Cannot fail.
std::optional<std::string> conversation_key_text(std::string_view protocol, const std::optional<std::string>& src,
                                                 const std::optional<std::string>& dst,
                                                 std::optional<std::uint16_t> src_port,
                                                 std::optional<std::uint16_t> dst_port);

}  // namespace pcap::net
