// The application layers of the packet detail decoder (the DNS header, HTTP, the TLS record), the ClientHello
// walk and the HTTP evidence text of the capture analysis. Pure functions that read only inside the bytes they
// are given, cost linear time and never fail; every text they give is valid UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pcap/index/store/decode.hpp"

namespace pcap {

// The DNS header layer of a UDP payload that starts at `offset` in the packet; nothing under 12 bytes.
void decode_dns_layer(DecodedLayers& layers, PacketBytes payload, std::size_t offset);

// The "HTTP" layer (start line and at most 10 header fields) or the "TLS" layer (server name and ALPN of a
// ClientHello, "-" where absent) of a TCP payload that starts at `offset`; nothing for anything else.
void decode_application_layer(DecodedLayers& layers, PacketBytes payload, std::size_t offset);

// True when the payload begins with "GET ", "PUT ", "POST ", "HEAD ", "PATCH ", "DELETE ", "OPTIONS " or
// "HTTP/" (upper case only); false under 4 bytes.
bool looks_like_http(PacketBytes payload);

// The server name and ALPN protocol of a TLS ClientHello.
struct TlsClientHelloInfo {
  std::optional<std::string> server_name;  // the first host name of the last server-name extension
  std::optional<std::string> alpn;         // the first protocol of the last ALPN extension
  friend bool operator==(const TlsClientHelloInfo&, const TlsClientHelloInfo&) = default;
};

// Walks a ClientHello in a TCP payload that begins with its TLS record, as far as the bytes present and the
// declared lengths allow; both parts absent when it is none or its lengths do not hold. A name that is not
// valid UTF-8 is absent.
TlsClientHelloInfo parse_tls_client_hello(PacketBytes payload);

// The text of the "HTTP request evidence" finding for an IPv4 TCP or UDP payload in an Ethernet frame that
// looks like HTTP: the trimmed info line when it is not blank, else the payload's start line ("-" when it is
// not valid UTF-8); none when the payload is no HTTP.
std::optional<std::string> http_request_text(std::uint32_t link_type, PacketBytes bytes,
                                             std::optional<std::string_view> info);

}  // namespace pcap
