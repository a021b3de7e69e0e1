// Small texts that the exported documents (manifest, AI brief, review report) share: the display name of a
// path's last component, the wall clock as Unix milliseconds and as RFC 3339 UTC text, and the endpoint
// text of a sampled packet, and whether a document's verdict lets it call what it shows sanitised. The clock is
// always passed in, so that documents are reproducible in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pcap/privacy/inventory/secrets.hpp"

namespace tindral {

// The last normal component of a path text: "/" separates, empty and "." components are skipped (so a
// trailing separator is ignored). None when the text has no component (empty, a bare root, only "."), when
// the last one is "..", or when it is not valid UTF-8. Callers choose their own fallback. Never fails.
std::optional<std::string> last_path_component(std::string_view path_text);

// The time as milliseconds since the Unix epoch (truncated); 0 for a time before the epoch. Never fails.
std::uint64_t unix_milliseconds(std::chrono::system_clock::time_point when);

// The time as RFC 3339 UTC text, "YYYY-MM-DDTHH:MM:SS+00:00", with the seconds' fraction written with 3, 6 or
// 9 digits, the fewest that hold it exactly, and none when it is 0 (".500", ".000001", ".000000001"). A time
// before the epoch is written as such (proleptic Gregorian calendar). Never fails.
std::string rfc3339_utc_text(std::chrono::system_clock::time_point when);

// A sampled packet's endpoint: "{address}:{port}" with both, the address alone without a port, and
// `no_address` (the brief's "-", the report's empty cell) without an address. Never fails.
std::string sample_endpoint_text(const std::optional<std::string>& address, std::optional<std::uint16_t> port,
                                 std::string_view no_address);

// Whether the brief and the report may head what they list "Sanitized" (the brief's conversations and packet
// ladder, the report's conversations): only while their verdict is one of the clean ones. With leaks remaining
// the same sections list the real endpoints, and are headed without the word. Never fails.
bool verdict_allows_sanitized_headings(pcap::SecretsVerdict verdict) noexcept;

}  // namespace tindral
