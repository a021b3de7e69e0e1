#include "pcap/editing/anonymization_collect.hpp"

#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/index/store/packet_bytes.hpp"

namespace pcap {

namespace {

// Calls add(link type, bytes) for every target's effective bytes; the first error ends the walk.
template <class Add>
Result<void> for_each_target_bytes(const std::filesystem::path& capture_path, SqliteConnection& conn,
                                   const PacketFilter& filter, Add&& add) {
  EffectivePacketReader reader(capture_path);
  return for_each_rewrite_target(conn, filter, [&](StoredPacketRecord& record) -> Result<void> {
    auto bytes = reader.view(record);
    if (!bytes) return fail(bytes.error());
    add(record.link_type, *bytes);
    return {};
  });
}

}  // namespace

Result<Ipv4AnonymizationMap> collect_ipv4_anonymization_map(const std::filesystem::path& capture_path,
                                                            SqliteConnection& conn, const PacketFilter& filter,
                                                            const std::array<std::uint8_t, 2>& prefix) {
  std::set<Ipv4Address> addresses;
  auto walked = for_each_target_bytes(capture_path, conn, filter, [&](std::uint32_t link, auto bytes) {
    collect_ipv4_addresses_of_packet(link, bytes, addresses);
  });
  if (!walked) return fail(walked.error());
  return build_ipv4_anonymization_map(addresses, prefix);
}

Result<MacAnonymizationMap> collect_mac_anonymization_map(const std::filesystem::path& capture_path,
                                                          SqliteConnection& conn, const PacketFilter& filter) {
  std::set<MacAddress> addresses;
  auto walked = for_each_target_bytes(capture_path, conn, filter, [&](std::uint32_t link, auto bytes) {
    collect_macs_of_frame(link, bytes, addresses);
  });
  if (!walked) return fail(walked.error());
  return build_mac_anonymization_map(addresses);
}

Result<Ipv6AnonymizationMap> collect_ipv6_anonymization_map(const std::filesystem::path& capture_path,
                                                            SqliteConnection& conn, const PacketFilter& filter) {
  std::set<Ipv6Address> addresses;
  auto walked = for_each_target_bytes(capture_path, conn, filter, [&](std::uint32_t link, auto bytes) {
    collect_ipv6_addresses_of_packet(link, bytes, addresses);
  });
  if (!walked) return fail(walked.error());
  return build_ipv6_anonymization_map(addresses);
}

}  // namespace pcap
