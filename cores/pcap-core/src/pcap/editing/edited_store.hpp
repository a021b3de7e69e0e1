// The one write path of changed packet bytes: the rewrite passes, find and replace and the rebuild's manual
// payloads and byte overrides all store through store_edited_packet, which also decodes the packet again so
// that later rules filter on the edited values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pcap/capture/annotation.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// The indexed summary columns of a packet row as they stand. Every column an UPDATE assigns moves the row in
// every index on that column, even when the value stays the same; so the writers of packet rows assign the
// protocol, the address pair and the port pair only when the new value differs.
struct IndexedSummaryColumns {
  std::string protocol;
  std::optional<std::string> src;
  std::optional<std::string> dst;
  std::optional<std::uint16_t> src_port;
  std::optional<std::uint16_t> dst_port;
};

// The groups of indexed summary columns, as bits.
inline constexpr unsigned kSummaryProtocol = 1;
inline constexpr unsigned kSummaryAddresses = 2;
inline constexpr unsigned kSummaryPorts = 4;
inline constexpr unsigned kAllSummaryGroups = 7;

// Reads protocol, src, dst, src_port and dst_port from columns first .. first+4 of the current row. None when
// a column holds what the writers never store there (another storage class, a port out of range): the caller
// then assigns every group, as a full write would.
std::optional<IndexedSummaryColumns> read_indexed_summary(const Statement& stmt, int first);

// The groups whose stored values differ from the annotation's; all of them when nothing could be read.
unsigned changed_summary_groups(const std::optional<IndexedSummaryColumns>& stored, const PacketAnnotation& a);

// Appends the assignments of the given groups to an UPDATE's SET list, each preceded by a comma, with the
// protocol bound at ?first and src, dst, src_port, dst_port at the next four parameters.
void append_summary_assignments(std::string& sql, unsigned groups, int first);

// The annotation's protocol, src, dst, src_port and dst_port as the values of those five parameters; the texts
// view the annotation's strings.
std::array<SqlParam, 5> summary_params(const PacketAnnotation& a);

// Stores `new_bytes` as the packet's edited payload, their first min(64, length) bytes as its preview, and the
// protocol, addresses, ports and info of reannotate_packet over them; adds `checksum_repairs` to the row's
// count and sets raw_byte_edited when `raw_byte_edited` is true (never clears it). Runs on the caller's
// connection inside its transaction. A packet number without a row changes nothing and does not fail. Fails
// with the statement's SQLite error. Never touches the capture file, the mark, the order, the timestamps, the
// offsets or the lengths (captured_len keeps the captured length even when the new bytes are longer). Reads
// the row's indexed summary first and assigns only the groups that change.
Result<void> store_edited_packet(SqliteConnection& conn, const StoredPacketRecord& record,
                                 std::vector<std::uint8_t> new_bytes, std::uint64_t checksum_repairs,
                                 bool raw_byte_edited);

}  // namespace pcap
