// A packet filter turned into SQL over the packets table: the where-clause, its text parameters, the bare
// condition for embedding, the emptiness test, and binding and counting with such parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pcap/model/packet_filter.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// The translation of a filter: `where_sql` is empty or "where " and the clauses joined by " and "; params[i]
// is bound as text to ?{i+1}. No user text is ever part of `where_sql`.
struct FilterSql {
  std::string where_sql;
  std::vector<std::string> params;
  friend bool operator==(const FilterSql&, const FilterSql&) = default;
};

// The where-clause of a filter for a capture whose fractions count `timestamp_resolution` units per second.
// Clauses in the order protocol, src, dst, srcPort, dstPort, anyPort, mark, packetStart, packetEnd, time start,
// time end, editedOnly, droppedOnly, endpoint, conversation, text; texts are trimmed of Unicode white space and
// blank ones give no clause. Pure; cannot fail.
FilterSql packet_filter_sql(const PacketFilter& filter, std::uint32_t timestamp_resolution);

// True when the filter has a protocol clause (a protocol text that is not blank).
bool filter_selects_protocol(const PacketFilter& filter);

// The filter's bare condition for embedding in a larger statement: the clauses without "where ", or "1=1"
// when there are none, with the same parameters. Reads the timestamp resolution on `conn`; fails only with
// that read's SQLite error.
Result<FilterSql> filter_condition_sql(SqliteConnection& conn, const PacketFilter& filter);

// True when the filter sets no selector at all. A present time bound counts even when it is not finite.
bool packet_filter_is_empty(const PacketFilter& filter);

// Binds texts[i] as text to ?{i+1}; the count must equal the statement's parameter count, else
// "Wrong number of parameters passed to query. Got {}, needed {}" and nothing is bound.
Result<void> bind_text_params(Statement& stmt, const std::vector<std::string>& texts);

// Binds as bind_text_params, steps to the first row and reads column 0 as a signed 64-bit count. No row is
// "Query returned no rows"; other failures are SQLite's. The statement is reset afterwards.
Result<std::int64_t> query_count_with_text_params(Statement& stmt, const std::vector<std::string>& texts);

// The shortest decimal text that reads back as the same double, never in exponent notation ("2", "1.5",
// "0.0000001", "-3.25"). Only for finite values.
std::string shortest_fixed_decimal(double value);

}  // namespace pcap
