// Raw frame pieces for the layer tests: headers with chosen fields and zero checksums, so that a test can
// build exactly the malformed packet it needs (cut tags, odd IHL, lying lengths).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace layertest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline Bytes be16(unsigned v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }

inline Bytes ethernet(unsigned type) {
  return cat({{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb}, be16(type)});
}
// A 20-byte IPv4 header 192.168.1.1 -> 192.168.1.2 whose total length covers `payload` bytes after it.
inline Bytes ipv4(std::uint8_t protocol, std::size_t payload, std::uint8_t ttl = 64) {
  return cat({{0x45, 0xb9}, be16(unsigned(20 + payload)), {0, 1, 0, 0, ttl, protocol, 0, 0, 192, 168, 1, 1, 192, 168, 1, 2}});
}
inline Bytes ipv6(std::uint8_t next, std::size_t payload_len) {
  Bytes h = cat({{0x60, 0, 0, 0}, be16(unsigned(payload_len)), {next, 255}});
  Bytes src(16, 0), dst(16, 0);
  src[0] = 0x20, src[1] = 0x01, src[2] = 0x0d, src[3] = 0xb8, src[15] = 1;
  dst[10] = 0xff, dst[11] = 0xff, dst[12] = 10, dst[15] = 1;
  return cat({h, src, dst});
}
inline Bytes tcp(unsigned sp, unsigned dp, std::uint16_t flags, unsigned data_offset = 5) {
  return cat({be16(sp), be16(dp), {0, 0, 0, 7, 0, 0, 0, 9},
              {std::uint8_t((data_offset << 4) | (flags >> 8)), std::uint8_t(flags)}, be16(1024), {0, 0, 0, 0}});
}
inline Bytes udp(unsigned sp, unsigned dp, unsigned length) { return cat({be16(sp), be16(dp), be16(length), {0, 0}}); }

inline Bytes eth_ipv4_tcp(const Bytes& payload, std::uint16_t flags = 0x18) {
  return cat({ethernet(0x0800), ipv4(6, 20 + payload.size()), tcp(40000, 80, flags), payload});
}

}  // namespace layertest
