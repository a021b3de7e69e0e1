// Duplicate and note rows: the existence test of a packet and the two writes that put a copy of a packet or a
// note on a packet into the index. They run on the caller's connection, inside the caller's transaction.
#pragma once

#include <cstdint>
#include <string_view>

#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// Whether a packet with this number is in the packets table, through a prepared
// "select exists(select 1 from packets where packet_number=?1)". Fails with SQLite's error.
Result<bool> packet_exists(SqliteConnection& conn, std::uint64_t packet_number);
// The one-value read of that statement (bound and stepped here; the value read as a signed 64-bit integer).
Result<bool> query_packet_exists(Statement& stmt, std::uint64_t packet_number);

// Places a copy of packet `source` after packet `after`: both must exist ("packet {} not found" naming the first
// that does not, nothing written); the row gets a new random UUID and `created_at_ms`. Callers that insert
// several copies in one go pass increasing times so that readers ordering by created_at_ms then id see them in
// insertion order. Fails with SQLite's error otherwise.
Result<void> insert_packet_duplicate(SqliteConnection& conn, std::uint64_t source, std::uint64_t after,
                                     std::uint64_t created_at_ms);
// The same at the current time.
Result<void> insert_packet_duplicate(SqliteConnection& conn, std::uint64_t source, std::uint64_t after);

// Stores the comment, trimmed of Unicode white space at both ends (it may become empty), as the packet's one
// note, replacing an earlier one, at the current time. A missing packet is "packet {} not found" and nothing
// is written. Fails with SQLite's error otherwise.
Result<void> upsert_packet_note(SqliteConnection& conn, std::uint64_t packet_number, std::string_view comment);

// "packet {} not found" with the number in decimal (kind NotFound).
Error packet_not_found_error(std::uint64_t packet_number);

}  // namespace pcap
