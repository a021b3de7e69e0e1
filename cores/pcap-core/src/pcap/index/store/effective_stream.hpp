// The effective packet stream: the captured packets as the edits leave them, read from the index in edit
// order, without dropped packets, with each duplicate copy right after the packet it was placed after. It is
// the only walk of the effective capture: the export, its dry run and the packet samples are visitors of it.
//
// Sections:
//   Rows      EXPORT_PACKET_COLUMNS, read_export_row and the small query routines
//   Tally     ExportTally and tally_export_row
//   Stream    for_each_effective_packet
//   Facts     EffectiveRowFacts and tally_effective_packets: the walk's tally without reading each row again
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "pcap/editing/export_row.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/packet_filter.hpp"

namespace pcap {

// [SECTION] Rows

// The select list of the stream and of one export row, read by read_export_row.
inline constexpr std::string_view EXPORT_PACKET_COLUMNS =
    "packet_number,data_offset,captured_len,original_len,coalesce(edited_timestamp_sec,timestamp_sec),"
    "coalesce(edited_timestamp_usec,timestamp_usec),link_type,edited_payload,mark,(mark='drop' or edited_payload "
    "is not null or edited_timestamp_sec is not null or edit_order != packet_number),checksum_repairs,"
    "raw_byte_edited,protocol,src,dst,src_port,dst_port,info";

// Which columns a reader turns into fields: all, or only packet_number to raw_byte_edited (the export's fields;
// the texts stay empty), which spares four text copies per row.
enum class ExportRowFields { All, ExportOnly };

// The current row of a statement over EXPORT_PACKET_COLUMNS. A column of another kind or out of its field's
// range fails with the column error (a negative length, a link type past 32 bits); a negative
// checksum_repairs reads as 0.
Result<ExportPacketRow> read_export_row(const Statement& stmt, ExportRowFields fields = ExportRowFields::All);

// Binds params in order, steps once and reads the row; no row is the no-rows error. Resets the statement.
Result<ExportPacketRow> query_export_row(Statement& stmt, std::span<const SqlParam> params,
                                         ExportRowFields fields = ExportRowFields::All);
// Steps once and gives column 0 as a signed 64-bit number; no row is the no-rows error.
Result<std::int64_t> query_single_count(Statement& stmt, std::span<const SqlParam> params = {});
// Steps once and gives column 0 as unsigned 32-bit (out of range is the range error); no row is the no-rows error.
Result<std::uint32_t> query_first_link_type(Statement& stmt, std::span<const SqlParam> params = {});
// Every row's column 0 as signed 64-bit, in row order; the first failing row ends it with its error.
Result<std::vector<std::int64_t>> collect_duplicate_sources(Statement& stmt, std::span<const SqlParam> params);

// The packet's export row, or none when no packet has that number. Through the connection's statement cache.
Result<std::optional<ExportPacketRow>> load_export_row(SqliteConnection& conn, std::int64_t packet_number,
                                                       ExportRowFields fields = ExportRowFields::All);
// The source packet numbers of the copies placed after the packet, oldest first, ties by id.
Result<std::vector<std::int64_t>> load_duplicate_sources(SqliteConnection& conn, std::int64_t packet_number);
// The link type of the packet with the lowest number, dropped or not; 1 when the index holds no packet.
Result<std::uint32_t> read_first_link_type(SqliteConnection& conn);
// The number of enabled edit rules.
Result<std::uint64_t> count_enabled_rules(SqliteConnection& conn);

// [SECTION] Tally

// An ordered set of packet numbers. Packet numbers are dense from 1, so it is a bitmap; numbers far outside
// that range (a damaged index) go to an ordinary set. Iterates in ascending order.
class PacketNumberSet {
 public:
  void insert(std::int64_t number);
  bool contains(std::int64_t number) const noexcept;
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  // The numbers in ascending order.
  std::vector<std::int64_t> values() const;
  friend bool operator==(const PacketNumberSet& a, const PacketNumberSet& b) { return a.values() == b.values(); }

 private:
  static constexpr std::int64_t kBitmapLimit = std::int64_t{1} << 27;  // 16 MiB of bits at most
  std::vector<std::uint64_t> bits_;
  std::set<std::int64_t> outliers_;
  std::size_t count_ = 0;
};

// The running totals of one walk. bytes counts record data plus 16 per record, without any file header (the
// dry run's figure); every counter starts at 0.
struct ExportTally {
  std::uint64_t packets = 0;           // rows emitted: kept packets and copies
  std::uint64_t dropped = 0;           // dropped rows met and skipped (copies never count here)
  std::uint64_t bytes = 0;             // 16 + data length for every emitted row
  std::uint64_t changed = 0;           // modified emitted and dropped rows, plus every copy
  std::uint64_t checksum_repairs = 0;  // over the emitted rows
  std::uint64_t raw_byte_edited = 0;   // emitted rows with raw byte edits
  PacketNumberSet packet_numbers;      // of the emitted rows (a copy adds its source's number)
  std::set<std::uint32_t> link_types;  // of the emitted rows
  friend bool operator==(const ExportTally&, const ExportTally&) = default;
};

// Adds one emitted row: packets + 1, bytes + its data length + 16, changed + 1 for a copy else + modified,
// its repairs, its raw byte flag, its number and link type into the sets.
void tally_export_row(ExportTally& tally, const ExportPacketRow& row, bool duplicate);

// [SECTION] Stream

// A visitor's answer: go on with the stream, or stop it here (successfully). An error ends the walk with it.
enum class StreamStep { GoOn, Stop };

// How a row of the stream is met: a dropped row of the main query (it is skipped with its copies), an
// emitted row of the main query, or a duplicate copy emitted right after it.
enum class EffectiveRowKind { Dropped, Emitted, Copy };
using EffectiveRowVisitor = std::function<Result<StreamStep>(const Statement& row, EffectiveRowKind kind)>;

// How much of the stream a visitor means to read. Where no packet has been moved from its captured place, the
// whole stream is read fastest in rowid order, but telling that reads the whole order index; a visitor that
// stops after its first rows (a sample) has the walk follow the order index instead.
enum class StreamExtent { Whole, Head };

// The one walk of the effective stream, over any select list whose column 0 is packet_number and whose column
// `mark_column` is the mark: "select {columns} from packets {filter} order by edit_order,packet_number" on conn
// (inside the caller's transaction, if any). A dropped row (mark_is_drop) is visited as Dropped, and the walk
// goes on with the next row whatever the visitor answers unless it fails; every other row is visited as
// Emitted, then its copies (the packet_duplicates rows placed after it, oldest first, ties by id) as Copy, each
// the source's row as it is now, read with the same select list; absent or dropped sources are skipped
// silently, and copies do not pass through the filter. The statement stands on the visited row. Fails with the
// first query, column or visitor error; a Stop ends the walk successfully. Holds one row at a time (and the set
// of packets that have copies, read once, so that only those are looked up); writes nothing.
Result<void> walk_effective_rows(SqliteConnection& conn, const std::optional<PacketFilter>& filter,
                                 std::string_view columns, int mark_column, const EffectiveRowVisitor& visitor,
                                 StreamExtent extent = StreamExtent::Whole);

using EffectivePacketVisitor = std::function<Result<StreamStep>(const ExportPacketRow& row, bool duplicate)>;

// The walk over EXPORT_PACKET_COLUMNS with its tally: a dropped row is counted (dropped, and changed by its
// modified flag); every other row and every copy is tallied and visited, a copy with duplicate set. Gives the
// final tally, or the tally so far when a visitor stops. `fields` as for read_export_row.
Result<ExportTally> for_each_effective_packet(SqliteConnection& conn, const std::optional<PacketFilter>& filter,
                                              const EffectivePacketVisitor& visitor,
                                              ExportRowFields fields = ExportRowFields::All,
                                              StreamExtent extent = StreamExtent::Whole);

// [SECTION] Facts

// What the walk's tally takes from each packet row, for every row of the index, read once in rowid order with
// the walk's own column reader (so a damaged row fails as the walk fails on it). The tally is a sum and two
// sets, so it does not depend on the order the rows are met in: with the facts, the tally of any filter needs
// only the numbers of the packets it selects, which most filters read from an index alone. Valid while the
// index is unchanged. Packet numbers are dense from 1; an index whose numbers are not (or whose rows do not
// fit the compact form) gives facts that are not complete, with which every tally falls back to the walk.
class EffectiveRowFacts {
 public:
  struct Row {
    std::uint32_t data_length = 0;
    std::uint32_t link_type = 0;
    std::uint32_t checksum_repairs = 0;
    std::uint8_t flags = 0;  // kPresent | kDropped | kModified | kRawByteEdited
  };
  static constexpr std::uint8_t kPresent = 1, kDropped = 2, kModified = 4, kRawByteEdited = 8;

  bool complete() const noexcept { return complete_; }
  // The row of that packet number, or none when the index has no such row.
  const Row* find(std::int64_t packet_number) const noexcept;
  // Records one row; false (and the facts no longer complete) when it does not fit.
  bool add(const ExportPacketRow& row);
  void mark_incomplete() noexcept;
  std::size_t size() const noexcept { return count_; }

 private:
  std::vector<Row> rows_;  // by packet number
  std::size_t count_ = 0;
  bool complete_ = true;
};

// Every row of the packets table, through read_export_row (ExportOnly). Fails with the query's or the first
// bad row's column error.
Result<EffectiveRowFacts> read_effective_row_facts(SqliteConnection& conn);

// The tally for_each_effective_packet gives with a visitor that never stops, from facts of the index as it is
// now: the filter's packets (their numbers only), each dropped one counted, each other one tallied with its
// copies as the walk places them. None when the facts are not complete or lack a selected packet: the caller
// walks instead. Fails with the query's error.
Result<std::optional<ExportTally>> tally_effective_packets(SqliteConnection& conn,
                                                           const std::optional<PacketFilter>& filter,
                                                           const EffectiveRowFacts& facts);

// The packet numbers of one column of a table, as a set: "select {column} from {table}" (fixed texts of ours,
// never outside input). Fails with the query's or the column's error.
Result<PacketNumberSet> read_packet_number_set(SqliteConnection& conn, std::string_view sql);

}  // namespace pcap
