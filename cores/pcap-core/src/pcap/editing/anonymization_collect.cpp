/*
 * Gathers the distinct addresses that the anonymisers are about to replace and turns them into
 * replacement maps. Two choices meet here: where the packets come from, a walk function, and which
 * address families are wanted, a set of bits. The overloads that take a capture path wrap it in an
 * index walk and pass that to the overloads that take a walk, which run the shared collection with
 * one bit set and hand the sorted result to the map builder. The first error stops the walk and is
 * returned in place of a result.
 */
#include "pcap/editing/anonymization_collect.hpp"

#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/index/store/packet_bytes.hpp"

namespace pcap {

TargetBytesWalk index_target_bytes(const std::filesystem::path& capture_path, SqliteConnection& conn,
                                   const PacketFilter& filter) {
  // The walk holds references, not copies: the path, the connection and the filter must outlive
  // every call of the returned function. The reader is opened inside, so each call of the walk
  // starts with a fresh one.
  return [&capture_path, &conn, &filter](const TargetBytesVisitor& visit) -> Result<void> {
    EffectivePacketReader reader(capture_path);
    return for_each_rewrite_target(conn, filter, [&](StoredPacketRecord& record) -> Result<void> {
      auto bytes = reader.view(record);
      if (!bytes) return fail(bytes.error());
      visit(record.link_type, *bytes);
      return {};
    });
  };
}

// The bits of several actions can be joined with | and collected in one walk; the 0 of any other
// action adds nothing to the join.
unsigned anonymization_family(const PcapEditAction& action) noexcept {
  switch (edit_action_kind(action)) {
    case EditActionKind::AnonymizeIpv4: return kAnonymizeIpv4;
    case EditActionKind::AnonymizeMac: return kAnonymizeMac;
    case EditActionKind::AnonymizeIpv6: return kAnonymizeIpv6;
    default: return 0;
  }
}

// A single pass serves every requested family: with families 5 (1 | 4) each packet goes to the
// IPv4 and IPv6 collectors, and mac comes back empty. The stored families value lets a caller tell
// a family that was not asked for from one that had no addresses.
Result<AnonymizationAddresses> collect_anonymization_addresses(const TargetBytesWalk& targets, unsigned families) {
  AddressCollector<4> ipv4;
  AddressCollector<6> mac;
  AddressCollector<16> ipv6;
  auto walked = targets([&](std::uint32_t link, std::span<const std::uint8_t> bytes) {
    if (families & kAnonymizeIpv4) collect_ipv4_addresses_of_packet(link, bytes, ipv4);
    if (families & kAnonymizeMac) collect_macs_of_frame(link, bytes, mac);
    if (families & kAnonymizeIpv6) collect_ipv6_addresses_of_packet(link, bytes, ipv6);
  });
  if (!walked) return fail(walked.error());
  return AnonymizationAddresses{families, ipv4.take(), mac.take(), ipv6.take()};
}

// The collected addresses arrive sorted and without repeats, and the braces build the builder's
// container from that range.
Result<Ipv4AnonymizationMap> collect_ipv4_anonymization_map(const TargetBytesWalk& targets,
                                                            const std::array<std::uint8_t, 2>& prefix) {
  auto addresses = collect_anonymization_addresses(targets, kAnonymizeIpv4);
  if (!addresses) return fail(addresses.error());
  return build_ipv4_anonymization_map({addresses->ipv4.begin(), addresses->ipv4.end()}, prefix);
}

Result<MacAnonymizationMap> collect_mac_anonymization_map(const TargetBytesWalk& targets) {
  auto addresses = collect_anonymization_addresses(targets, kAnonymizeMac);
  if (!addresses) return fail(addresses.error());
  return build_mac_anonymization_map({addresses->mac.begin(), addresses->mac.end()});
}

Result<Ipv6AnonymizationMap> collect_ipv6_anonymization_map(const TargetBytesWalk& targets) {
  auto addresses = collect_anonymization_addresses(targets, kAnonymizeIpv6);
  if (!addresses) return fail(addresses.error());
  return build_ipv6_anonymization_map({addresses->ipv6.begin(), addresses->ipv6.end()});
}

Result<Ipv4AnonymizationMap> collect_ipv4_anonymization_map(const std::filesystem::path& capture_path,
                                                            SqliteConnection& conn, const PacketFilter& filter,
                                                            const std::array<std::uint8_t, 2>& prefix) {
  // The temporary walk lives until this call returns, and it refers only to this function's own
  // reference parameters, so nothing it holds ends too early.
  return collect_ipv4_anonymization_map(index_target_bytes(capture_path, conn, filter), prefix);
}

Result<MacAnonymizationMap> collect_mac_anonymization_map(const std::filesystem::path& capture_path,
                                                          SqliteConnection& conn, const PacketFilter& filter) {
  return collect_mac_anonymization_map(index_target_bytes(capture_path, conn, filter));
}

Result<Ipv6AnonymizationMap> collect_ipv6_anonymization_map(const std::filesystem::path& capture_path,
                                                            SqliteConnection& conn, const PacketFilter& filter) {
  return collect_ipv6_anonymization_map(index_target_bytes(capture_path, conn, filter));
}

}  // namespace pcap
