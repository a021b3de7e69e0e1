// The one write path of changed packet bytes: the rewrite passes, find and replace and the rebuild's manual
// payloads and byte overrides all store through store_edited_packet, which also decodes the packet again so
// that later rules filter on the edited values.
#pragma once

#include <cstdint>
#include <vector>

#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// Stores `new_bytes` as the packet's edited payload, their first min(64, length) bytes as its preview, and the
// protocol, addresses, ports and info of reannotate_packet over them; adds `checksum_repairs` to the row's
// count and sets raw_byte_edited when `raw_byte_edited` is true (never clears it). Runs on the caller's
// connection inside its transaction. A packet number without a row changes nothing and does not fail. Fails
// with the statement's SQLite error. Never touches the capture file, the mark, the order, the timestamps, the
// offsets or the lengths (captured_len keeps the captured length even when the new bytes are longer).
Result<void> store_edited_packet(SqliteConnection& conn, const StoredPacketRecord& record,
                                 std::vector<std::uint8_t> new_bytes, std::uint64_t checksum_repairs,
                                 bool raw_byte_edited);

}  // namespace pcap
