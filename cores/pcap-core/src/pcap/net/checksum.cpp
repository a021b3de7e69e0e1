/*
 * Sums bytes as big-endian 16-bit words and turns the sum into an internet checksum. The checksum
 * functions gather what they cover with ones_complement_add, bring it to 16 bits with
 * fold_ones_complement and return the complement. A part that more data follows must have an even
 * length, because the add pads an odd last byte as if the data ended there.
 */
#include "pcap/net/checksum.hpp"

namespace pcap::net {

std::uint64_t ones_complement_add(std::uint64_t acc, Bytes bytes) noexcept {
  const std::size_t pairs = bytes.size() / 2;
  const std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < pairs; ++i, p += 2) acc += (std::uint64_t{p[0]} << 8) | p[1];
  if (bytes.size() % 2 != 0) acc += std::uint64_t{bytes.back()} << 8;
  return acc;
}

// One pass can leave a new carry, hence the loop: 0x1FFFF becomes 0xFFFF + 1 = 0x10000, and the
// second pass gives 1.
std::uint16_t fold_ones_complement(std::uint64_t acc) noexcept {
  while (acc >> 16) acc = (acc & 0xFFFF) + (acc >> 16);
  return static_cast<std::uint16_t>(acc);
}

std::uint16_t internet_checksum(Bytes bytes) noexcept {
  return static_cast<std::uint16_t>(~fold_ones_complement(ones_complement_add(0, bytes)));
}

std::uint16_t updated_checksum(std::uint16_t checksum, Bytes before, Bytes after) noexcept {
  // HC' = ~(~HC + ~m + m'), m and m' the one's-complement sums of the old and the new bytes.
  std::uint64_t acc = static_cast<std::uint16_t>(~checksum);
  // Cut to 16 bits before adding: as a promoted int the complement would be negative and fill the
  // upper accumulator bits. For a lone word going from 1 to 3, checksum 0xFFFE gives 1 + 0xFFFE +
  // 3 = 0x10002, folded 3, result 0xFFFC.
  acc += static_cast<std::uint16_t>(~fold_ones_complement(ones_complement_add(0, before)));
  acc = ones_complement_add(acc, after);
  return static_cast<std::uint16_t>(~fold_ones_complement(acc));
}

std::uint16_t ipv4_pseudo_header_sum(std::span<const std::uint8_t, 4> source,
                                     std::span<const std::uint8_t, 4> destination, std::uint8_t protocol,
                                     Bytes segment) noexcept {
  std::uint64_t acc = ones_complement_add(0, source);
  acc = ones_complement_add(acc, destination);
  acc += protocol;
  acc += segment.size() & 0xFFFF;
  acc = ones_complement_add(acc, segment);
  return static_cast<std::uint16_t>(~fold_ones_complement(acc));
}

std::uint16_t ipv6_pseudo_header_sum(std::span<const std::uint8_t, 16> source,
                                     std::span<const std::uint8_t, 16> destination, std::uint8_t next_header,
                                     Bytes bytes) noexcept {
  std::uint64_t acc = ones_complement_add(0, source);
  acc = ones_complement_add(acc, destination);
  const std::uint64_t length = static_cast<std::uint32_t>(bytes.size());
  acc += (length >> 16) + (length & 0xFFFF);
  acc += next_header;
  acc = ones_complement_add(acc, bytes);
  return static_cast<std::uint16_t>(~fold_ones_complement(acc));
}

}  // namespace pcap::net
