// The built-in example capture: an incident on a small checkout service, synthesised in memory as a classic
// pcap file of 37 Ethernet frames (ARP, DNS answer and NXDOMAIN, UDP telemetry, a TLS handshake with a server
// name, a retransmitted HTTP request, a zero window, a 504 and a reset, an IPv6 exchange, and planted fake
// credentials, cookies and e-mail addresses for the privacy checks).
#pragma once

#include <string>
#include <string_view>

#include "pcap/capture/sample_capture_builders.hpp"
#include "pcap/result.hpp"

namespace pcap {

namespace sample {

// The demo names. All live under the reserved label "internal" (never ".invalid", which the secrets scan takes
// for an already scrubbed name). Their lengths are fixed: sequence numbers and TLS lengths follow from them.
inline constexpr std::string_view kDemoZone = "acme-prod.internal";                   // 18
inline constexpr std::string_view kCheckoutHost = "checkout.acme-prod.internal";      // 27
inline constexpr std::string_view kMissingHost = "legacy-vault.acme-prod.internal";   // 31
inline constexpr std::string_view kPaymentsHost = "payments-gw01.acme-prod.internal"; // 32
inline constexpr std::string_view kMeshHost = "mesh-v6.acme-prod.internal";           // 26
inline constexpr std::string_view kWorkerHost = "worker-node.acme-prod.internal";     // 30
inline constexpr std::string_view kCustomerEmail = "ana.silva@acme.internal";         // 23
inline constexpr std::string_view kOnCallEmail = "pager@acme.internal";               // 19

}  // namespace sample

// The whole example capture as the bytes of a classic pcap file (little-endian, microseconds, link type 1,
// 4,731 bytes). Cannot fail; the same bytes on every call.
sample::ByteBuffer build_sample_capture();

// Writes build_sample_capture() to `path`: creates the parent folder and any missing ancestors (mode 0777 before
// the umask; nothing when the path has no parent), then writes a temporary file beside the target, syncs it and
// renames it over the target, so that an existing file (perhaps the capture that is open) is replaced whole or
// not at all. The file gets mode 0600 (a capture is private). Returns the first operating-system error (kind
// Io, the text "<message> (os error N)"); a failed write leaves the old file as it was and no temporary file
// behind.
Result<void> write_sample_capture(const std::string& path);

}  // namespace pcap
