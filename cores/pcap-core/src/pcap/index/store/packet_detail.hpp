// The packet detail: what the inspector shows for one packet. Its stored row with the latest note, the bytes
// the capture file holds for it, the bytes it has now, where the two differ, the checksum status of each, and
// the decoded layer tree of the bytes it has now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pcap/editing/checksums.hpp"
#include "pcap/index/store/decode.hpp"
#include "pcap/index/store/packet_detail_records.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// The detail query, 23 columns, its one parameter ?1 the packet number.
extern const std::string_view PACKET_DETAIL_QUERY;

// Binds ?1 of the prepared detail query to the packet number, steps once and maps the row: none when there is
// no such packet; an SQLite error, or the column error of the first column that cannot be read (a port above
// 65535, a null where a value is needed), otherwise. Resets the statement.
Result<std::optional<PacketDetailRow>> query_packet_detail_row(Statement& stmt, std::uint64_t packet_number);

// The positions at which two byte strings differ, ascending: where both have a byte and the bytes differ, and
// every position that only one of them has.
std::vector<std::size_t> changed_byte_offsets(std::span<const std::uint8_t> captured,
                                              std::span<const std::uint8_t> effective);

// Loads one packet's detail: opens its own connection to the index, reads the row, reads the captured bytes
// from the capture file (opened read-only for this one read), and closes the connection on every path. Fails
// with "packet {} not found" for a number the index does not hold, with the SQLite error text, or with the file
// read's error text when the capture file is gone or shorter than the row says; never gives a partial detail.
// Writes nothing.
Result<PacketDetail> load_packet_detail(const IndexedCapture& capture, std::uint64_t packet_number);

}  // namespace pcap
