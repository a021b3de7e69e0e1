/*
 * Stores changed packet bytes in the packet's database row, together with a freshly decoded
 * summary. The store first reads the row's current summary columns, then decodes the new bytes and
 * compares the two. The difference becomes a bit mask, which picks one of the prebuilt UPDATE
 * statements. All these statements share one parameter numbering, so a single parameter array fits
 * whichever is picked.
 */
#include "pcap/editing/edited_store.hpp"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

namespace pcap {

namespace {

constexpr std::size_t kPreviewBytes = 64;

// The store's statement for each set of changed summary groups; unused parameters stay bound and unread.
const std::string& store_edited_packet_sql(unsigned groups) {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The index is the group mask itself: entry 5 (protocol 1 + ports 4) assigns ?3, ?6 and
  // ?7 and leaves out the addresses at ?4 and ?5.
  static const std::array<std::string, kAllSummaryGroups + 1> statements = [] {
    std::array<std::string, kAllSummaryGroups + 1> all;
    for (unsigned g = 0; g <= kAllSummaryGroups; ++g) {
      std::string sql = "update packets set edited_payload=?1,preview=?2,info=?8,checksum_repairs=checksum_repairs+?9,"
                        "raw_byte_edited=case when ?10 != 0 then 1 else raw_byte_edited end";
      append_summary_assignments(sql, g, 3);
      // ?11 is the highest number in every statement, so the parameter count stays 11 even when a
      // group is left out.
      sql += " where packet_number=?11";
      all[g] = std::move(sql);
    }
    return all;
  }();
  // The mask keeps the index within 0 to 7, the bounds of the array.
  return statements[groups & kAllSummaryGroups];
}

// The row's indexed summary: none for a row that is missing (nothing to store) or unreadable (every group).
struct StoredSummary {
  bool exists = false;
  std::optional<IndexedSummaryColumns> columns;
};

Result<StoredSummary> load_indexed_summary(SqliteConnection& conn, std::int64_t packet_number) {
  auto stmt = conn.prepare_cached("select protocol,src,dst,src_port,dst_port from packets where packet_number=?1");
  if (!stmt) return fail(stmt.error());
  const SqlParam params[] = {SqlParam::of(packet_number)};
  if (auto b = bind_params(*stmt, params); !b) return fail(b.error());
  auto row = sqlite_rows_advance(*stmt);
  if (!row) return fail(row.error());
  // No row is a success with exists false, which the caller must tell apart from a row whose
  // columns could not be read.
  if (!*row) return StoredSummary{};
  StoredSummary summary{true, read_indexed_summary(*stmt, 0)};
  // The row is read into owned strings before this reset, which ends the read on the cached
  // statement.
  stmt->reset();
  return summary;
}

}  // namespace

std::optional<IndexedSummaryColumns> read_indexed_summary(const Statement& stmt, int first) {
  auto protocol = column_text(stmt, first);
  auto src = column_opt_text(stmt, first + 1);
  auto dst = column_opt_text(stmt, first + 2);
  auto src_port = column_opt_u16(stmt, first + 3);
  auto dst_port = column_opt_u16(stmt, first + 4);
  // For the addresses and ports the outer optional says whether the column was readable; the inner
  // one is empty for a NULL. A NULL port therefore passes this test and is kept as an empty value.
  if (!protocol || !src || !dst || !src_port || !dst_port) return std::nullopt;
  return IndexedSummaryColumns{std::move(*protocol), std::move(*src), std::move(*dst), *src_port, *dst_port};
}

unsigned changed_summary_groups(const std::optional<IndexedSummaryColumns>& stored, const PacketAnnotation& a) {
  if (!stored) return kAllSummaryGroups;
  unsigned groups = 0;
  if (stored->protocol != a.protocol) groups |= kSummaryProtocol;
  // A difference in either address selects the pair. Two empty optionals compare equal, so a NULL
  // that stays NULL selects nothing.
  if (stored->src != a.src || stored->dst != a.dst) groups |= kSummaryAddresses;
  if (stored->src_port != a.src_port || stored->dst_port != a.dst_port) groups |= kSummaryPorts;
  return groups;
}

std::array<SqlParam, 5> summary_params(const PacketAnnotation& a) {
  return {SqlParam::text(a.protocol), SqlParam::optional_text(a.src), SqlParam::optional_text(a.dst),
          SqlParam::optional(a.src_port), SqlParam::optional(a.dst_port)};
}

void append_summary_assignments(std::string& sql, unsigned groups, int first) {
  if (groups & kSummaryProtocol) sql += fmt::format(",protocol=?{}", first);
  if (groups & kSummaryAddresses) sql += fmt::format(",src=?{},dst=?{}", first + 1, first + 2);
  if (groups & kSummaryPorts) sql += fmt::format(",src_port=?{},dst_port=?{}", first + 3, first + 4);
}

Result<void> store_edited_packet(SqliteConnection& conn, const StoredPacketRecord& record,
                                 std::vector<std::uint8_t> new_bytes, std::uint64_t checksum_repairs,
                                 bool raw_byte_edited) {
  // A view into new_bytes, not a copy: the vector must stay unmodified until the statement has
  // run. 1500 bytes give a preview of 64, 40 bytes give 40.
  const std::span<const std::uint8_t> preview(new_bytes.data(), std::min(kPreviewBytes, new_bytes.size()));
  PacketRecordHeader header;
  header.packet_number = static_cast<std::uint64_t>(record.packet_number);
  header.record_offset = static_cast<std::uint64_t>(record.record_offset);
  header.data_offset = static_cast<std::uint64_t>(record.data_offset);
  header.timestamp_sec = record.timestamp_sec;
  header.timestamp_frac = record.timestamp_usec;
  header.captured_len = record.captured_len;
  header.original_len = record.original_len;
  header.link_type = record.link_type;
  auto stored = load_indexed_summary(conn, record.packet_number);
  if (!stored) return fail(stored.error());
  if (!stored->exists) return {};
  // The annotation must outlive the execution below, because the text parameters point into its
  // strings.
  const PacketAnnotation annotation = reannotate_packet(header, new_bytes);
  const std::array<SqlParam, 5> summary = summary_params(annotation);
  // Position decides the number: the first entry binds ?1. The five summary values must therefore
  // start at the third entry, matching the 3 given to append_summary_assignments.
  const std::array<SqlParam, 11> params = {
      SqlParam::blob(new_bytes),
      SqlParam::blob(preview),
      summary[0], summary[1], summary[2], summary[3], summary[4],
      SqlParam::optional_text(annotation.info),
      SqlParam::of_u64(checksum_repairs),
      SqlParam::of(std::int64_t{raw_byte_edited ? 1 : 0}),
      SqlParam::of(record.packet_number),
  };
  // If only the destination port changes, from 80 to 8080, the mask is 4 and the statement assigns
  // both ports but neither protocol nor addresses.
  const std::string& sql = store_edited_packet_sql(changed_summary_groups(stored->columns, annotation));
  const Result<std::int64_t> changed = execute_with_params(conn, sql, params);
  if (!changed) return fail(changed.error());
  return {};
}

}  // namespace pcap
