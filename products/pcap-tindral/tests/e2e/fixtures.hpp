// The files the roads open, made once per suite run over pcap-test-support: "mixed.pcap" (1,000 packets of
// mixed traffic whose first packet is an HTTP request carrying a planted Authorization value and whose second is
// a DNS answer naming a planted internal host), its pcapng copy made with editcap under a name with a space and
// an umlaut, and a text file named like a capture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace e2e {

inline constexpr std::uint64_t kMixedPackets = 1000;
// The planted values; the sanitised export may hold neither.
inline constexpr const char* kPlantedAuthorization = "Bearer e2e-planted-9f3c7a51d2";
inline constexpr const char* kPlantedHost = "vault-07.corp.internal";
inline constexpr const char* kPlantedHostAddress = "192.168.77.7";
// Packet 1: IPv4 TCP with an HTTP request between these two; its TTL and its last byte are what road 2 edits.
inline constexpr const char* kHttpClient = "192.168.77.20";
inline constexpr const char* kHttpServer = "192.168.77.80";
inline constexpr std::uint8_t kHttpTtl = 64;

struct Fixtures {
  std::filesystem::path mixed;          // mixed.pcap
  std::filesystem::path pcapng;         // "Büro Mitschnitt.pcapng"
  std::filesystem::path bad;            // bad.pcap, a text file
  std::uint64_t http_frame_length = 0;  // packet 1's length
};

// Packet 1's bytes with this TTL and, when given, this last byte, every checksum correct: the source's packet
// (kHttpTtl, none), or what an edit of those two must give.
std::string http_frame(std::uint8_t ttl, std::optional<std::uint8_t> last_byte = std::nullopt);

// Writes the fixtures into `dir`; nothing (with a test failure) when editcap failed.
std::optional<Fixtures> make_fixtures(const std::filesystem::path& dir);

}  // namespace e2e
