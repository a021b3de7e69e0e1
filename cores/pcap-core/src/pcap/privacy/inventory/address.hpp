// The per-packet address sets of the inventory's packet scan and the noting of IPv4 and IPv6 identifiers: an
// address already recorded for a packet is never recorded again for it, whichever layer meets it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pcap/privacy/inventory/builder.hpp"

namespace pcap {

// A short set of fixed-size addresses, searched linearly. A packet meets at most six addresses of one family
// (two row texts, two ARP, two header fields), so the set lives inline and never allocates.
template <std::size_t N>
class SmallAddressSet {
 public:
  using Address = std::array<std::uint8_t, N>;
  // Adds the address; false when it was already there (or the set is full, which no packet reaches).
  bool insert(const Address& address) noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
      if (items_[i] == address) return false;
    }
    if (count_ == items_.size()) return false;
    items_[count_++] = address;
    return true;
  }
  std::size_t size() const noexcept { return count_; }

 private:
  std::array<Address, 8> items_{};
  std::size_t count_ = 0;
};

// The three address sets of one packet.
struct PacketAddressSets {
  SmallAddressSet<4> ipv4;
  SmallAddressSet<16> ipv6;
  SmallAddressSet<6> mac;
};

// When the address is not yet in the packet's set: adds it and records it as ipv4_identifier (dotted quad) or
// ipv6_identifier (RFC 5952 text). Otherwise nothing. Never fails.
void note_ipv4_example(PacketAddressSets& sets, const std::array<std::uint8_t, 4>& address, InventoryBuilder& builder,
                       std::uint64_t packet_key, std::uint64_t packet_number);
void note_ipv6_example(PacketAddressSets& sets, const std::array<std::uint8_t, 16>& address,
                       InventoryBuilder& builder, std::uint64_t packet_key, std::uint64_t packet_number);
// The same for a MAC address (mac_identifier, lower-case colon text).
void note_mac_example(PacketAddressSets& sets, const std::array<std::uint8_t, 6>& address, InventoryBuilder& builder,
                      std::uint64_t packet_key, std::uint64_t packet_number);

// An index row's address text noted as IPv4 or IPv6 when it parses in the usual text form (dotted quad, or
// the IPv6 text forms that inet_pton reads); any other text is ignored.
void note_row_address_text(PacketAddressSets& sets, std::string_view text, InventoryBuilder& builder,
                           std::uint64_t packet_key, std::uint64_t packet_number);

}  // namespace pcap
