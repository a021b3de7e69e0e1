// Sections: Rows · Tally · Stream · Facts.
#include "pcap/index/store/effective_stream.hpp"

#include <algorithm>

#include <fmt/format.h>

#include <sqlite3.h>

#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/schema.hpp"

namespace pcap {
namespace {

// The mark's place in EXPORT_PACKET_COLUMNS.
constexpr int kExportMarkColumn = 8;

// The columns of EXPORT_PACKET_COLUMNS that read_export_row reads for ExportRowFields::ExportOnly, the texts
// after them left out of the row, and the mark already whether it drops the packet (mark_is_drop's
// case-insensitive "drop"; null for a mark that is not text, which fails as the text's reader would): the
// export reads no string per row.
const std::string& export_write_columns() {
  // Built once, on the first call. The cut before ",protocol," leaves raw_byte_edited, index 11,
  // as the last column. The commas in ",mark," make the search hit the bare column and not the
  // "(mark='drop'" expression after it. One expression takes the place of one column, so the
  // indexes used by read_export_row hold for both select lists.
  static const std::string columns = [] {
    std::string c(EXPORT_PACKET_COLUMNS.substr(0, EXPORT_PACKET_COLUMNS.find(",protocol,")));
    constexpr std::string_view mark = ",mark,";
    c.replace(c.find(mark), mark.size(), ",case when typeof(mark)='text' then mark='drop' collate nocase end,");
    return c;
  }();
  return columns;
}

// Whether the row's mark column (the mark itself, or in export_write_columns whether it drops) drops the packet.
Result<bool> row_is_dropped(const Statement& row, int mark_column) {
  // The storage type of the value tells the two select lists apart: the case expression gives the
  // integer 0 or 1, the plain column gives the mark's text. Anything else, null included, goes to
  // the text reader.
  if (sqlite3_column_type(row.get(), mark_column) == SQLITE_INTEGER) return column_nonzero(row, mark_column);
  auto mark = column_text_view(row, mark_column);
  if (!mark) return fail(mark.error());
  return mark_is_drop(*mark);
}

// Without the id, copies with an equal created_at_ms could come in another order from one walk to
// the next.
constexpr std::string_view kDuplicateSourcesSql =
    "select source_packet_number from packet_duplicates where after_packet_number=?1 order by created_at_ms asc,id asc";

// Steps once; no row is the no-rows error. The statement stays on its row for the caller's reads.
Result<void> step_to_first_row(Statement& stmt, std::span<const SqlParam> params) {
  if (auto b = bind_params(stmt, params); !b) return fail(b.error());
  auto row = sqlite_rows_advance(stmt);
  if (!row) return fail(row.error());
  if (!*row) return fail(kQueryReturnedNoRowsText);
  return {};
}

}  // namespace

// [SECTION] Rows

Result<ExportPacketRow> read_export_row(const Statement& stmt, ExportRowFields fields) {
  // Each TAKE below reads one column into its field and returns at the first error, so of several
  // bad columns the one with the lowest index is reported.
  ExportPacketRow row;
#define TAKE(field, reader, index)            \
  {                                           \
    auto value = reader(stmt, index);         \
    if (!value) return fail(value.error());   \
    row.field = std::move(*value);            \
  }
  // The numbers are places in EXPORT_PACKET_COLUMNS. A column put in before the end of that list
  // shifts those after it, and kExportMarkColumn with them.
  TAKE(packet_number, column_i64, 0)
  TAKE(data_offset, column_i64, 1)
  TAKE(captured_len, column_u32, 2)
  TAKE(original_len, column_u32, 3)
  TAKE(timestamp_sec, column_u32, 4)
  TAKE(timestamp_usec, column_u32, 5)
  TAKE(link_type, column_u32, 6)
  TAKE(edited_payload, column_opt_blob, 7)
  TAKE(dropped, row_is_dropped, kExportMarkColumn)
  TAKE(modified, column_nonzero, 9)
  TAKE(checksum_repairs, column_i64, 10)
  if (row.checksum_repairs < 0) row.checksum_repairs = 0;
  TAKE(raw_byte_edited, column_nonzero, 11)
  if (fields == ExportRowFields::ExportOnly) return row;
  // These reads must stay behind the ExportOnly return: the list of export_write_columns ends at
  // index 11, so a statement over it has no column 12.
  TAKE(protocol, column_text, 12)
  TAKE(src, column_opt_text, 13)
  TAKE(dst, column_opt_text, 14)
  TAKE(src_port, column_opt_u16, 15)
  TAKE(dst_port, column_opt_u16, 16)
  TAKE(info, column_opt_text, 17)
#undef TAKE
  return row;
}

Result<ExportPacketRow> query_export_row(Statement& stmt, std::span<const SqlParam> params, ExportRowFields fields) {
  if (auto s = step_to_first_row(stmt, params); !s) return fail(s.error());
  auto row = read_export_row(stmt, fields);
  // The reset ends the current row, so it comes after the read, and it runs for a column error as
  // well.
  stmt.reset();
  return row;
}

Result<std::int64_t> query_single_count(Statement& stmt, std::span<const SqlParam> params) {
  if (auto s = step_to_first_row(stmt, params); !s) return fail(s.error());
  auto n = column_i64(stmt, 0);
  stmt.reset();
  return n;
}

Result<std::uint32_t> query_first_link_type(Statement& stmt, std::span<const SqlParam> params) {
  if (auto s = step_to_first_row(stmt, params); !s) return fail(s.error());
  auto n = column_u32(stmt, 0);
  stmt.reset();
  return n;
}

Result<std::vector<std::int64_t>> collect_duplicate_sources(Statement& stmt, std::span<const SqlParam> params) {
  if (auto b = bind_params(stmt, params); !b) return fail(b.error());
  std::vector<std::int64_t> sources;
  for (;;) {
    auto more = sqlite_rows_advance(stmt);
    if (!more) return fail(more.error());
    if (!*more) return sources;
    auto n = column_i64(stmt, 0);
    if (!n) {
      // A column error leaves the statement standing on a row, so it is reset here before it can
      // be used again.
      stmt.reset();
      return fail(n.error());
    }
    sources.push_back(*n);
  }
}

Result<std::optional<ExportPacketRow>> load_export_row(SqliteConnection& conn, std::int64_t packet_number,
                                                       ExportRowFields fields) {
  auto stmt = conn.prepare_cached(fmt::format("select {} from packets where packet_number=?1", EXPORT_PACKET_COLUMNS));
  if (!stmt) return fail(stmt.error());
  const SqlParam params[] = {SqlParam::of(packet_number)};
  auto row = query_export_row(*stmt, params, fields);
  if (!row) {
    // No row is an answer here, not a failure: the caller gets an empty optional and can tell a
    // missing packet from a query that went wrong.
    if (is_no_rows_error(row.error())) return std::optional<ExportPacketRow>();
    return fail(row.error());
  }
  return std::optional<ExportPacketRow>(std::move(*row));
}

Result<std::vector<std::int64_t>> load_duplicate_sources(SqliteConnection& conn, std::int64_t packet_number) {
  auto stmt = conn.prepare_cached(kDuplicateSourcesSql);
  if (!stmt) return fail(stmt.error());
  const SqlParam params[] = {SqlParam::of(packet_number)};
  return collect_duplicate_sources(*stmt, params);
}

Result<std::uint32_t> read_first_link_type(SqliteConnection& conn) {
  auto stmt = conn.prepare_cached("select link_type from packets order by packet_number limit 1");
  if (!stmt) return fail(stmt.error());
  auto link_type = query_first_link_type(*stmt);
  if (!link_type && is_no_rows_error(link_type.error())) return std::uint32_t{1};
  return link_type;
}

Result<std::uint64_t> count_enabled_rules(SqliteConnection& conn) {
  auto stmt = conn.prepare_cached("select count(*) from edit_rules where enabled != 0");
  if (!stmt) return fail(stmt.error());
  auto n = query_single_count(*stmt);
  if (!n) return fail(n.error());
  return *n < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(*n);
}

// [SECTION] Tally

void PacketNumberSet::insert(std::int64_t number) {
  // Negative numbers must leave here, before the shift and the cast to an index below. The upper
  // limit of 2^27 bits is 2^21 words of 8 bytes. count_ grows only when the set took the number as
  // new, so duplicates do not change the size.
  if (number < 0 || number >= kBitmapLimit) {
    if (outliers_.insert(number).second) ++count_;
    return;
  }
  // The upper bits choose the word and the low six the bit in it: 130 gives word 130 >> 6 = 2 and
  // bit 130 & 63 = 2.
  const auto word = static_cast<std::size_t>(number >> 6);
  // Growing to at least double keeps ascending inserts from reallocating at every 64th number:
  // with 4 words, word 4 asks for max(5, 8) = 8.
  if (word >= bits_.size()) bits_.resize(std::max(word + 1, bits_.size() * 2), 0);
  const std::uint64_t bit = std::uint64_t{1} << (number & 63);
  if ((bits_[word] & bit) == 0) {
    bits_[word] |= bit;
    ++count_;
  }
}

bool PacketNumberSet::contains(std::int64_t number) const noexcept {
  if (number < 0 || number >= kBitmapLimit) return outliers_.count(number) != 0;
  const auto word = static_cast<std::size_t>(number >> 6);
  // A word past the end of the bitmap was never set, so the size test both answers false and keeps
  // the read inside the vector.
  return word < bits_.size() && (bits_[word] >> (number & 63) & 1) != 0;
}

// Three runs joined in ascending order: negative outliers, the bitmap, then outliers from
// kBitmapLimit up. Equality compares these lists because two sets with the same numbers can differ
// in how many zero words end their bitmaps.
std::vector<std::int64_t> PacketNumberSet::values() const {
  std::vector<std::int64_t> out;
  out.reserve(count_);
  for (auto it = outliers_.begin(); it != outliers_.end() && *it < 0; ++it) out.push_back(*it);
  // b &= b - 1 clears the lowest set bit, so the inner loop runs once per number held. A word 1 of
  // binary 10100 gives 64 + 2 = 66, then 64 + 4 = 68.
  for (std::size_t w = 0; w < bits_.size(); ++w)
    for (std::uint64_t b = bits_[w]; b != 0; b &= b - 1)
      out.push_back(static_cast<std::int64_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(b))));
  // The negative ones are already out; those left are at or above kBitmapLimit and so follow every
  // bitmap number.
  for (std::int64_t n : outliers_)
    if (n >= 0) out.push_back(n);
  return out;
}

namespace {

// One emitted row's share of the tally, from a row or from its facts.
struct EmittedRow {
  // For a copy this is the number of its source, so a packet and its copy share one entry in
  // packet_numbers.
  std::int64_t packet_number;
  std::uint64_t data_length;
  bool modified;
  std::uint64_t checksum_repairs;
  bool raw_byte_edited;
  std::uint32_t link_type;
};

// Both the walk and the tally from facts add their rows here, which keeps their figures equal; a
// new counter belongs here and in EmittedRow.
void tally_emitted(ExportTally& tally, const EmittedRow& row, bool duplicate) {
  tally.packets += 1;
  // Each record adds 16 bytes to its data: 60 bytes of data count as 76.
  tally.bytes += row.data_length + 16;
  // A copy counts as one change whether or not its source is modified, and a copy of a modified
  // packet still counts once.
  tally.changed += duplicate ? 1 : (row.modified ? 1 : 0);
  tally.checksum_repairs += row.checksum_repairs;
  if (row.raw_byte_edited) tally.raw_byte_edited += 1;
  tally.packet_numbers.insert(row.packet_number);
  tally.link_types.insert(row.link_type);
}

}  // namespace

// The cast of checksum_repairs relies on read_export_row having set negative values to 0; a row
// filled in some other way with -1 would add 2^64 - 1.
void tally_export_row(ExportTally& tally, const ExportPacketRow& row, bool duplicate) {
  tally_emitted(tally,
                EmittedRow{row.packet_number, export_row_data_length(row), row.modified,
                           static_cast<std::uint64_t>(row.checksum_repairs), row.raw_byte_edited, row.link_type},
                duplicate);
}

// [SECTION] Stream

namespace {

// Reads every row of a prepared query with `read` (a callable taking the statement and giving Result<T>) and
// hands each value to `take`. Stops at the first step or read error, resetting the statement.
template <class Read, class Take>
Result<void> read_each_row(Statement& stmt, Read read, Take take) {
  // The statement must come with its parameters bound. Values handed to take before an error stay
  // taken, so a caller discards what it gathered when this fails.
  for (;;) {
    auto more = sqlite_rows_advance(stmt);
    if (!more) return fail(more.error());
    if (!*more) return {};
    auto value = read(static_cast<const Statement&>(stmt));
    if (!value) {
      stmt.reset();
      return fail(value.error());
    }
    take(*value);
  }
}

}  // namespace

Result<PacketNumberSet> read_packet_number_set(SqliteConnection& conn, std::string_view sql) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return fail(stmt.error());
  PacketNumberSet set;
  auto read = read_each_row(
      *stmt, [](const Statement& s) { return column_i64(s, 0); }, [&](std::int64_t n) { set.insert(n); });
  if (!read) return fail(read.error());
  return set;
}

namespace {

// What every form of the stream reads first: the filter's condition and the packets that have copies, read
// once so that the others need no lookup (most indexes have no copies at all).
struct StreamSetup {
  FilterSql where;
  PacketNumberSet anchors;
};

Result<StreamSetup> stream_setup(SqliteConnection& conn, const std::optional<PacketFilter>& filter) {
  auto resolution = read_timestamp_resolution(conn);
  if (!resolution) return fail(resolution.error());
  StreamSetup setup;
  // Without a filter, where keeps its default value. The timestamp resolution is read in both
  // cases, so a failure to read it ends even an unfiltered stream.
  if (filter) setup.where = packet_filter_sql(*filter, *resolution);
  auto anchors = read_packet_number_set(conn, "select after_packet_number from packet_duplicates");
  if (!anchors) return fail(anchors.error());
  setup.anchors = std::move(*anchors);
  return setup;
}

}  // namespace

// One main statement gives the packets in their edited order, and a second one, looked up by
// packet number, gives the copies between two of its steps. Both use the same select list, so
// row_is_dropped and the visitor read either by the same column indexes.
Result<void> walk_effective_rows(SqliteConnection& conn, const std::optional<PacketFilter>& filter,
                                 std::string_view columns, int mark_column, const EffectiveRowVisitor& visitor,
                                 StreamExtent extent) {
  auto setup = stream_setup(conn, filter);
  if (!setup) return fail(setup.error());
  const FilterSql& where = setup->where;
  const PacketNumberSet* anchors = &setup->anchors;

  // Where every packet keeps its own place (no manual order), the order by edit_order is the packet number's,
  // and the walk reads the table in rowid order instead of a table look-up after every index entry. The check
  // reads only the order index, all of it when nothing moved: a walk of the stream's head does without.
  bool reordered = true;
  // For Head, reordered stays true without a look. That is correct for any index, since edit_order
  // is the stream's own order; it may only be slower than the packet number order.
  if (extent == StreamExtent::Whole) {
    auto reordered_stmt =
        conn.prepare_cached("select exists(select 1 from packets where edit_order != packet_number)");
    if (!reordered_stmt) return fail(reordered_stmt.error());
    auto moved = query_single_count(*reordered_stmt);
    if (!moved) return fail(moved.error());
    reordered = *moved != 0;
  }
  // When every edit_order equals its packet_number, the two orders give the same sequence, so the
  // choice affects speed and not the result.
  const std::string_view order = reordered ? "edit_order,packet_number" : "packet_number";
  auto stmt = conn.prepare_cached(
      fmt::format("select {} from packets {} order by {}", columns, where.where_sql, order));
  if (!stmt) return fail(stmt.error());
  if (auto b = bind_text_params(*stmt, where.params); !b) return fail(b.error());
  const std::string copy_sql = fmt::format("select {} from packets where packet_number=?1", columns);
  // Ends the walk: the main statement goes back to its cache reset, whatever the outcome.
  const auto end = [&](Result<void> outcome) {
    // The statement is reset after outcome has been made, so an error read from the current row is
    // already held in it.
    stmt->reset();
    return outcome;
  };
  const auto dropped = [&](const Statement& row) { return row_is_dropped(row, mark_column); };
  for (;;) {
    auto more = sqlite_rows_advance(*stmt);
    if (!more) return fail(more.error());
    if (!*more) return {};
    // Column 0 of the caller's select list must be packet_number; the look-up of copies below
    // depends on it.
    auto number = column_i64(*stmt, 0);
    if (!number) return end(fail(number.error()));
    auto is_dropped = dropped(*stmt);
    if (!is_dropped) return end(fail(is_dropped.error()));
    auto step = visitor(*stmt, *is_dropped ? EffectiveRowKind::Dropped : EffectiveRowKind::Emitted);
    if (!step) return end(fail(step.error()));
    // This stands before the Stop test, so a Stop answered for a dropped row has no effect, and
    // before the copies, so those placed after a dropped packet are not visited.
    if (*is_dropped) continue;
    // A Stop on the packet itself ends the walk before its copies.
    if (*step == StreamStep::Stop) return end({});
    // Spares a query for each packet without copies.
    if (!anchors->contains(*number)) continue;
    // The whole list is read before the first copy is visited, so what the visitor does meanwhile
    // does not change which copies follow this packet.
    auto sources = load_duplicate_sources(conn, *number);
    if (!sources) return end(fail(sources.error()));
    // Copies are not looked up for a copy. If 5 is copied after 3 and 7 after 5, packet 3 is
    // followed by 5 alone, and 7 comes where 5 stands itself. A packet copied after itself
    // therefore causes no endless walk.
    for (std::int64_t source : *sources) {
      // copy lives for one round of this loop, so the visitor may use the row during its call but
      // must not keep a reference to it.
      auto copy = conn.prepare_cached(copy_sql);
      if (!copy) return end(fail(copy.error()));
      const SqlParam params[] = {SqlParam::of(source)};
      if (auto b = bind_params(*copy, params); !b) return end(fail(b.error()));
      auto found = sqlite_rows_advance(*copy);
      if (!found) return end(fail(found.error()));
      // The source's row is gone; the remaining sources are still tried.
      if (!*found) continue;
      auto copy_dropped = dropped(*copy);
      if (!copy_dropped) return end(fail(copy_dropped.error()));
      if (*copy_dropped) continue;
      auto copy_step = visitor(*copy, EffectiveRowKind::Copy);
      if (!copy_step) return end(fail(copy_step.error()));
      if (*copy_step == StreamStep::Stop) return end({});
    }
  }
}

Result<ExportTally> for_each_effective_packet(SqliteConnection& conn, const std::optional<PacketFilter>& filter,
                                              const EffectivePacketVisitor& visitor, ExportRowFields fields,
                                              StreamExtent extent) {
  ExportTally tally;
  // The list must go with fields: read_export_row with All over the short list would read past its
  // last column.
  const std::string_view columns =
      fields == ExportRowFields::ExportOnly ? std::string_view(export_write_columns()) : EXPORT_PACKET_COLUMNS;
  auto walked = walk_effective_rows(
      conn, filter, columns, kExportMarkColumn,
      [&](const Statement& stmt, EffectiveRowKind kind) -> Result<StreamStep> {
        // The row is read before its kind is looked at, so a bad column in a dropped packet fails
        // the walk too.
        auto row = read_export_row(stmt, fields);
        if (!row) return fail(row.error());
        if (kind == EffectiveRowKind::Dropped) {
          tally.dropped += 1;
          tally.changed += row->modified ? 1 : 0;
          return StreamStep::GoOn;
        }
        const bool duplicate = kind == EffectiveRowKind::Copy;
        // The row is tallied before the visitor sees it, so a row answered with Stop is part of
        // the returned tally.
        tally_export_row(tally, *row, duplicate);
        return visitor(*row, duplicate);
      },
      extent);
  if (!walked) return fail(walked.error());
  return tally;
}

// [SECTION] Facts

namespace {

// Packet numbers run from 1 without gaps; a number far past the rows read so far is no such index, and the
// facts stop there rather than hold a vector sized by a stray number.
bool number_fits(std::int64_t number, std::size_t rows_so_far) {
  // The limit grows with the rows read: 65536 at the start, 2 * 100000 + 65536 = 265536 after
  // 100000 rows. The fixed part lets a small index have some gaps or rows out of order.
  return number >= 0 && static_cast<std::uint64_t>(number) <= 2 * static_cast<std::uint64_t>(rows_so_far) + 65536;
}

EmittedRow emitted_row(std::int64_t packet_number, const EffectiveRowFacts::Row& row) {
  return EmittedRow{packet_number,
                    row.data_length,
                    (row.flags & EffectiveRowFacts::kModified) != 0,
                    row.checksum_repairs,
                    (row.flags & EffectiveRowFacts::kRawByteEdited) != 0,
                    row.link_type};
}

}  // namespace

const EffectiveRowFacts::Row* EffectiveRowFacts::find(std::int64_t packet_number) const noexcept {
  // The sign is tested first because a negative number cast to unsigned would become a huge one.
  if (packet_number < 0 || static_cast<std::uint64_t>(packet_number) >= rows_.size()) return nullptr;
  const Row& row = rows_[static_cast<std::size_t>(packet_number)];
  // A gap between packet numbers leaves a slot with zero flags in the vector; kPresent tells it
  // from a real row whose other fields are all 0.
  return (row.flags & kPresent) != 0 ? &row : nullptr;
}

bool EffectiveRowFacts::add(const ExportPacketRow& row) {
  constexpr std::uint64_t kMax = UINT32_MAX;
  const std::uint64_t length = export_row_data_length(row);
  // The length and the repair count are checked against 32 bits here because the casts below would
  // silently cut off higher bits. A length of 2^32 would be stored as 0.
  if (!complete_ || !number_fits(row.packet_number, count_) || length > kMax ||
      static_cast<std::uint64_t>(row.checksum_repairs) > kMax) {
    // One row that does not fit discards all the rows, since a tally over part of them would be
    // wrong without any sign of it.
    mark_incomplete();
    return false;
  }
  const auto at = static_cast<std::size_t>(row.packet_number);
  if (at >= rows_.size()) rows_.resize(std::max(at + 1, rows_.size() * 2));
  Row& slot = rows_[at];
  // A number added twice overwrites its slot and counts once, so count_ is the number of filled
  // slots and not the vector's size.
  if ((slot.flags & kPresent) == 0) ++count_;
  slot.data_length = static_cast<std::uint32_t>(length);
  slot.link_type = row.link_type;
  slot.checksum_repairs = static_cast<std::uint32_t>(row.checksum_repairs);
  slot.flags = static_cast<std::uint8_t>(kPresent | (row.dropped ? kDropped : 0) | (row.modified ? kModified : 0) |
                                         (row.raw_byte_edited ? kRawByteEdited : 0));
  return true;
}

// There is no way back: nothing in the class sets complete_ to true again, and add refuses further
// rows. The rows are dropped at once because find would otherwise still answer from them.
void EffectiveRowFacts::mark_incomplete() noexcept {
  complete_ = false;
  rows_.clear();
  rows_.shrink_to_fit();
  count_ = 0;
}

Result<EffectiveRowFacts> read_effective_row_facts(SqliteConnection& conn) {
  // No order is asked for, since each row goes to the slot of its own number.
  auto stmt = conn.prepare_cached(fmt::format("select {} from packets", export_write_columns()));
  if (!stmt) return fail(stmt.error());
  EffectiveRowFacts facts;
  // Incomplete facts still read on, so that a bad row fails here as it would in the walk.
  auto read = read_each_row(
      *stmt, [](const Statement& s) { return read_export_row(s, ExportRowFields::ExportOnly); },
      [&](const ExportPacketRow& row) {
        // The result of add needs no look: a false has already cleared complete(), which this test
        // sees at the next row and the caller sees in the returned facts.
        if (facts.complete()) facts.add(row);
      });
  if (!read) return fail(read.error());
  return facts;
}

// Follows walk_effective_rows step by step with facts.find in place of the row reads, so a change
// to which rows the walk emits, skips or copies has to be made here as well.
Result<std::optional<ExportTally>> tally_effective_packets(SqliteConnection& conn,
                                                           const std::optional<PacketFilter>& filter,
                                                           const EffectiveRowFacts& facts) {
  if (!facts.complete()) return std::optional<ExportTally>();
  auto setup = stream_setup(conn, filter);
  if (!setup) return fail(setup.error());
  const FilterSql& where = setup->where;
  const PacketNumberSet* anchors = &setup->anchors;
  // No order by: sums and sets come out the same in any order, and the number is the one column
  // the facts need.
  auto stmt = conn.prepare_cached(fmt::format("select packet_number from packets {}", where.where_sql));
  if (!stmt) return fail(stmt.error());
  if (auto b = bind_text_params(*stmt, where.params); !b) return fail(b.error());
  ExportTally tally;
  const auto end = [&](Result<std::optional<ExportTally>> outcome) {
    stmt->reset();
    return outcome;
  };
  for (;;) {
    auto more = sqlite_rows_advance(*stmt);
    if (!more) return fail(more.error());
    if (!*more) return std::optional<ExportTally>(std::move(tally));
    auto number = column_i64(*stmt, 0);
    if (!number) return end(fail(number.error()));
    const EffectiveRowFacts::Row* row = facts.find(*number);
    // A selected packet without facts means that the facts do not match the index, so the tally
    // begun is thrown away and the caller gets none.
    if (row == nullptr) return end(std::optional<ExportTally>());
    if ((row->flags & EffectiveRowFacts::kDropped) != 0) {
      tally.dropped += 1;
      tally.changed += (row->flags & EffectiveRowFacts::kModified) != 0 ? 1 : 0;
      // As in the walk, going on here also leaves out the copies placed after the dropped packet.
      continue;
    }
    tally_emitted(tally, emitted_row(*number, *row), false);
    if (!anchors->contains(*number)) continue;
    auto sources = load_duplicate_sources(conn, *number);
    if (!sources) return end(fail(sources.error()));
    for (std::int64_t source : *sources) {
      const EffectiveRowFacts::Row* copy = facts.find(source);
      // Unlike a selected packet, a missing source is no reason to give up: the walk skips a copy
      // whose source row is absent, and complete facts lack it for the same reason.
      if (copy == nullptr || (copy->flags & EffectiveRowFacts::kDropped) != 0) continue;
      tally_emitted(tally, emitted_row(source, *copy), true);
    }
  }
}

}  // namespace pcap
