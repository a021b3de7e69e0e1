// Big-endian field reads and writes over packet bytes. Callers check the length first; these helpers never
// check it themselves, so they stay one load or store in the per-packet paths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace pcap::net {

using Bytes = std::span<const std::uint8_t>;

// The big-endian 16-bit value at bytes[at], bytes[at + 1]. The caller guarantees at + 2 <= bytes.size().
inline std::uint16_t read_be16(Bytes bytes, std::size_t at) noexcept {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// The big-endian 32-bit value at bytes[at..at + 4). The caller guarantees at + 4 <= bytes.size().
inline std::uint32_t read_be32(Bytes bytes, std::size_t at) noexcept {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// The N bytes at bytes[at..at + N) as an address value (IPv4 4, MAC 6, IPv6 16). The caller guarantees
// at + N <= bytes.size().
template <std::size_t N>
std::array<std::uint8_t, N> address_at(Bytes bytes, std::size_t at) noexcept {
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), bytes.data() + at, N);
  return out;
}

// Stores a big-endian 16-bit value at out[at]. The caller guarantees the room.
inline void write_be16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) noexcept {
  out[at] = static_cast<std::uint8_t>(value >> 8);
  out[at + 1] = static_cast<std::uint8_t>(value);
}

// A text's bytes as they stand (no encoding step).
inline std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Appends a big-endian 16-bit or 32-bit value to a growing frame.
inline void append_be16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}
inline void append_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// True when the bytes begin like a TLS record header: at least 3 bytes, a content type of 20 to 23, major
// version 3 and a minor version below 5. Every decoder and scanner that tells TLS from other payloads asks this.
inline bool looks_like_tls_record(Bytes payload) noexcept {
  return payload.size() >= 3 && payload[0] >= 20 && payload[0] <= 23 && payload[1] == 3 && payload[2] < 5;
}

}  // namespace pcap::net
