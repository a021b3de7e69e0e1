// The collectors of the anonymisation maps: they read every packet a rule's filter selects from the capture's
// index, gather the distinct addresses into an ordered set and build the map by rank.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>
#include <span>

#include "pcap/editing/address_rewrite.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/edit_action.hpp"
#include "pcap/model/packet_filter.hpp"

namespace pcap {

// A walk over the packets a rule visits, giving each one's link type and effective bytes to the visitor; the
// first error ends it. The collectors below read through one, so the rebuild can give them bytes it holds in
// memory instead of rows of the index.
using TargetBytesVisitor = std::function<void(std::uint32_t link_type, std::span<const std::uint8_t> bytes)>;
using TargetBytesWalk = std::function<Result<void>(const TargetBytesVisitor&)>;

// The walk over the filter's targets in the index (for_each_rewrite_target) and their effective bytes.
TargetBytesWalk index_target_bytes(const std::filesystem::path& capture_path, SqliteConnection& conn,
                                   const PacketFilter& filter);

// The families of addresses the anonymisers replace, as bits.
enum AnonymizationFamily : unsigned {
  kAnonymizeIpv4 = 1,  // anonymize_ipv4: collect_ipv4_addresses_of_packet
  kAnonymizeMac = 2,   // anonymize_mac: collect_macs_of_frame
  kAnonymizeIpv6 = 4,  // anonymize_ipv6: collect_ipv6_addresses_of_packet
};

// The family an action anonymises, 0 for every other kind.
unsigned anonymization_family(const PcapEditAction& action) noexcept;

// The distinct addresses of some families over the packets of one walk, in ascending order without repeats,
// each as that family's collector alone would gather them.
struct AnonymizationAddresses {
  unsigned families = 0;
  std::vector<Ipv4Address> ipv4;
  std::vector<MacAddress> mac;
  std::vector<Ipv6Address> ipv6;
};

// Reads the walk once and gathers the addresses of every family in `families`; the walk's first error, no
// partial sets.
Result<AnonymizationAddresses> collect_anonymization_addresses(const TargetBytesWalk& targets, unsigned families);

// The maps over the packets a walk gives; the walk's first error, no partial map.
Result<Ipv4AnonymizationMap> collect_ipv4_anonymization_map(const TargetBytesWalk& targets,
                                                            const std::array<std::uint8_t, 2>& prefix);
Result<MacAnonymizationMap> collect_mac_anonymization_map(const TargetBytesWalk& targets);
Result<Ipv6AnonymizationMap> collect_ipv6_anonymization_map(const TargetBytesWalk& targets);

// Each reads the targets with select_rewrite_targets and each target's effective bytes, on the caller's
// connection, and returns the map, or the first error of the target query or of a packet read (no partial map).
// Writes nothing.

// Every IPv4 address the IPv4 kernels rewrite (collect_ipv4_addresses_of_packet), whatever its kind.
Result<Ipv4AnonymizationMap> collect_ipv4_anonymization_map(const std::filesystem::path& capture_path,
                                                            SqliteConnection& conn, const PacketFilter& filter,
                                                            const std::array<std::uint8_t, 2>& prefix);
// Every unicast MAC address the MAC kernels rewrite (collect_macs_of_frame).
Result<MacAnonymizationMap> collect_mac_anonymization_map(const std::filesystem::path& capture_path,
                                                          SqliteConnection& conn, const PacketFilter& filter);
// Every IPv6 address the IPv6 anonymiser rewrites (collect_ipv6_addresses_of_packet).
Result<Ipv6AnonymizationMap> collect_ipv6_anonymization_map(const std::filesystem::path& capture_path,
                                                            SqliteConnection& conn, const PacketFilter& filter);

}  // namespace pcap
