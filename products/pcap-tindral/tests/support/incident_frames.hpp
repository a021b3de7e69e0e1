// Frames of the checkout incident's two hosts made in code, for the suites that sanitise a capture with the
// Vendor preset and read what is left: the hosts' MACs, addresses and name, a frame from the client to the
// server, the frames that carry the identifiers only where the preset rewrites them, and a capture of frames
// written to a file.
#pragma once

#include <string>
#include <vector>

#include "support/frames.hpp"

namespace tindraltest {

inline constexpr pcaptest::MacAddress kIncidentClientMac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
inline constexpr pcaptest::MacAddress kIncidentServerMac = {0x00, 0x16, 0x3e, 0x7a, 0x8b, 0x9c};
inline constexpr const char* kIncidentClient = "10.24.8.14";
inline constexpr const char* kIncidentServer = "172.16.40.9";
inline constexpr const char* kIncidentHost = "checkout.acme-prod.internal";

// Ethernet and IPv4 from the client to the server around a UDP datagram.
pcaptest::ByteBuffer incident_client_to_server(pcaptest::Bytes udp_payload, std::uint16_t sport, std::uint16_t dport);

// The identifiers only in the places the preset rewrites: the outer headers, a DNS question and its answer,
// a TLS server name and an HTTP Host header.
std::vector<pcaptest::ByteBuffer> identifiers_where_rewritten_frames();

// A classic pcap at `path` holding the frames one second apart; false when it could not be written.
bool write_frames_capture(const std::string& path, const std::vector<pcaptest::ByteBuffer>& frames);

}  // namespace tindraltest
