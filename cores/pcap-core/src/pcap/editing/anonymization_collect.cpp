#include "pcap/editing/anonymization_collect.hpp"

#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/index/store/packet_bytes.hpp"

namespace pcap {

TargetBytesWalk index_target_bytes(const std::filesystem::path& capture_path, SqliteConnection& conn,
                                   const PacketFilter& filter) {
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

Result<Ipv4AnonymizationMap> collect_ipv4_anonymization_map(const TargetBytesWalk& targets,
                                                            const std::array<std::uint8_t, 2>& prefix) {
  std::set<Ipv4Address> addresses;
  auto walked = targets([&](std::uint32_t link, std::span<const std::uint8_t> bytes) {
    collect_ipv4_addresses_of_packet(link, bytes, addresses);
  });
  if (!walked) return fail(walked.error());
  return build_ipv4_anonymization_map(addresses, prefix);
}

Result<MacAnonymizationMap> collect_mac_anonymization_map(const TargetBytesWalk& targets) {
  std::set<MacAddress> addresses;
  auto walked = targets([&](std::uint32_t link, std::span<const std::uint8_t> bytes) {
    collect_macs_of_frame(link, bytes, addresses);
  });
  if (!walked) return fail(walked.error());
  return build_mac_anonymization_map(addresses);
}

Result<Ipv6AnonymizationMap> collect_ipv6_anonymization_map(const TargetBytesWalk& targets) {
  std::set<Ipv6Address> addresses;
  auto walked = targets([&](std::uint32_t link, std::span<const std::uint8_t> bytes) {
    collect_ipv6_addresses_of_packet(link, bytes, addresses);
  });
  if (!walked) return fail(walked.error());
  return build_ipv6_anonymization_map(addresses);
}

Result<Ipv4AnonymizationMap> collect_ipv4_anonymization_map(const std::filesystem::path& capture_path,
                                                            SqliteConnection& conn, const PacketFilter& filter,
                                                            const std::array<std::uint8_t, 2>& prefix) {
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
