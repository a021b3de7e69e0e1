// The inventory's packet scan over any bytes: byte 0 picks the link type (1 or 113), byte 1 the truncated flag
// and whether the row texts are present, bytes 2 and 3 the lengths of the source and destination texts, then the
// texts and the packet. The builder's counts must stay consistent and its examples within the bound.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "pcap/privacy/inventory/packet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t link = (data[0] & 1) ? 1 : (data[0] & 2 ? 113 : data[0]);
  const bool truncated = data[1] & 1;
  std::size_t at = 4;
  auto text = [&](std::size_t length, bool present) -> std::optional<std::string> {
    length = std::min(length, size - at);
    std::string t(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if (!present) return std::nullopt;
    return t;
  };
  const auto src = text(data[2] % 48, data[1] & 2);
  const auto dst = text(data[3] % 48, data[1] & 4);
  const std::uint64_t bound = data[1] >> 4;
  pcap::InventoryBuilder builder(bound);
  const std::span<const std::uint8_t> bytes(data + at, size - at);
  for (std::uint64_t key = 1; key <= 2; ++key) {
    builder.packet_has_unresolved = false;
    pcap::scan_link_layer(builder, key, key, link, "UDP", src, dst, bytes, truncated);
  }
  for (const pcap::InventorySlot& slot : builder.categories) {
    if (slot.packets > slot.occurrences || slot.packets > 2 || slot.examples.size() > bound) std::abort();
    if (slot.occurrences > 0 && slot.packets == 0) std::abort();
  }
  for (const pcap::InventorySlot& slot : builder.unresolved) {
    if (slot.packets > slot.occurrences || slot.examples.size() > bound) std::abort();
  }
  // The same bytes give the same values in both packets.
  for (const pcap::InventorySlot& slot : builder.categories) {
    if (slot.occurrences % 2 != 0) std::abort();
  }
  return 0;
}
