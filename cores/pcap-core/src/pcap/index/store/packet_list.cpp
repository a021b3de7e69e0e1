#include "pcap/index/store/packet_list.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include <sqlite3.h>

#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/rules_query.hpp"
#include "pcap/net/conversation.hpp"

namespace pcap {

const std::string_view PACKET_LIST_COLUMNS =
    "packets.packet_number,packets.edit_order,coalesce(packets.edited_timestamp_sec,packets.timestamp_sec),"
    "coalesce(packets.edited_timestamp_usec,packets.timestamp_usec),packets.timestamp_sec,packets.timestamp_usec,"
    "packets.edited_timestamp_sec,packets.edited_timestamp_usec,coalesce(length(packets.edited_payload),packets."
    "captured_len),packets.original_len,packets.protocol,packets.src,packets.dst,packets.src_port,packets.dst_port,"
    "packets.info,packets.mark,packets.edited_payload is not null,(select note from packet_notes where "
    "packet_notes.packet_number=packets.packet_number order by created_at_ms desc limit 1)";

std::string packet_sort_sql(PacketSortColumn column, bool descending, bool reversed) {
  // Reversed, every key runs the other way, the packet number that breaks ties included: the same index read
  // backwards gives that order.
  const char* d = descending != reversed ? "desc" : "asc";
  const char* tie = reversed ? "desc" : "asc";
  switch (column) {
    case PacketSortColumn::EditOrder:
      return fmt::format("packets.edit_order {0}, packets.packet_number {0}", d);
    case PacketSortColumn::Number:
      return fmt::format("packets.packet_number {}", d);
    case PacketSortColumn::Time:
      return fmt::format(
          "coalesce(packets.edited_timestamp_sec,packets.timestamp_sec) {0}, "
          "coalesce(packets.edited_timestamp_usec,packets.timestamp_usec) {0}, packets.packet_number {1}",
          d, tie);
    case PacketSortColumn::Protocol:
      return fmt::format("packets.protocol {}, packets.packet_number {}", d, tie);
    case PacketSortColumn::Source:
      return fmt::format("coalesce(packets.src,'') {}, packets.packet_number {}", d, tie);
    case PacketSortColumn::Destination:
      return fmt::format("coalesce(packets.dst,'') {}, packets.packet_number {}", d, tie);
    case PacketSortColumn::Length:
      return fmt::format("packets.captured_len {}, packets.packet_number {}", d, tie);
  }
  return fmt::format("packets.edit_order {0}, packets.packet_number {0}", d);
}

#define PCAP_READ(field, expr)               \
  do {                                       \
    auto v_ = (expr);                        \
    if (!v_) return fail(std::move(v_).error()); \
    row.field = std::move(*v_);              \
  } while (0)

Result<PacketListRow> read_packet_list_row(const Statement& stmt, int note_column) {
  PacketListRow row;
  PCAP_READ(packet_number, column_i64(stmt, 0));
  PCAP_READ(edit_order, column_i64(stmt, 1));
  PCAP_READ(timestamp_sec, column_u32(stmt, 2));
  PCAP_READ(timestamp_usec, column_u32(stmt, 3));
  PCAP_READ(original_timestamp_sec, column_u32(stmt, 4));
  PCAP_READ(original_timestamp_usec, column_u32(stmt, 5));
  PCAP_READ(edited_timestamp_sec, column_opt_u32(stmt, 6));
  PCAP_READ(edited_timestamp_usec, column_opt_u32(stmt, 7));
  PCAP_READ(length, column_u32(stmt, 8));
  PCAP_READ(original_len, column_u32(stmt, 9));
  PCAP_READ(protocol, column_text(stmt, 10));
  PCAP_READ(src, column_opt_text(stmt, 11));
  PCAP_READ(dst, column_opt_text(stmt, 12));
  PCAP_READ(src_port, column_opt_u16(stmt, 13));
  PCAP_READ(dst_port, column_opt_u16(stmt, 14));
  PCAP_READ(info, column_opt_text(stmt, 15));
  auto mark = column_text(stmt, 16);
  if (!mark) return fail(mark.error());
  row.dropped = mark_is_drop(*mark);
  PCAP_READ(payload_edited, column_nonzero(stmt, 17));
  PCAP_READ(note, column_opt_text(stmt, note_column));
  row.conversation = net::conversation_key_text(row.protocol, row.src, row.dst, row.src_port, row.dst_port);
  return row;
}

#undef PCAP_READ

Result<std::vector<PacketListRow>> collect_packet_list_rows(Statement& stmt, std::size_t expected_rows) {
  return collect_rows<PacketListRow>(
      stmt, [](const Statement& s) { return read_packet_list_row(s); }, expected_rows);
}

std::string_view packet_sort_index_sql(PacketSortColumn column, bool descending, bool by_protocol) {
  if (by_protocol) {
    // The protocol filter's lower-cased protocol first: the page's matches lie together, in the sort's order,
    // wherever the protocol's packets fall in the sort. Edit order has its index in the schema.
    switch (column) {
      case PacketSortColumn::EditOrder:
        return {};
      case PacketSortColumn::Number:
        return "create index if not exists idx_packets_proto_number on packets(lower(protocol),packet_number)";
      case PacketSortColumn::Time:
        return descending ? "create index if not exists idx_packets_proto_time_desc on packets(lower(protocol),"
                            "coalesce(edited_timestamp_sec,timestamp_sec) desc,coalesce(edited_timestamp_usec,"
                            "timestamp_usec) desc,packet_number)"
                          : "create index if not exists idx_packets_proto_time on packets(lower(protocol),"
                            "coalesce(edited_timestamp_sec,timestamp_sec),coalesce(edited_timestamp_usec,"
                            "timestamp_usec),packet_number)";
      case PacketSortColumn::Protocol:
        return descending ? "create index if not exists idx_packets_proto_protocol_desc on packets(lower(protocol),"
                            "protocol desc,packet_number)"
                          : "create index if not exists idx_packets_proto_protocol on packets(lower(protocol),"
                            "protocol,packet_number)";
      case PacketSortColumn::Source:
        return descending ? "create index if not exists idx_packets_proto_src_desc on packets(lower(protocol),"
                            "coalesce(src,'') desc,packet_number)"
                          : "create index if not exists idx_packets_proto_src on packets(lower(protocol),"
                            "coalesce(src,''),packet_number)";
      case PacketSortColumn::Destination:
        return descending ? "create index if not exists idx_packets_proto_dst_desc on packets(lower(protocol),"
                            "coalesce(dst,'') desc,packet_number)"
                          : "create index if not exists idx_packets_proto_dst on packets(lower(protocol),"
                            "coalesce(dst,''),packet_number)";
      case PacketSortColumn::Length:
        return descending ? "create index if not exists idx_packets_proto_length_desc on packets(lower(protocol),"
                            "captured_len desc,packet_number)"
                          : "create index if not exists idx_packets_proto_length on packets(lower(protocol),"
                            "captured_len,packet_number)";
    }
    return {};
  }
  // After the sort's keys, the packet number (so the order stays exactly the sort's) and the protocol, which
  // keeps the packet-number order's index narrower than the table it would otherwise walk.
  switch (column) {
    case PacketSortColumn::EditOrder:
      return {};
    case PacketSortColumn::Number:
      return "create index if not exists idx_packets_number on packets(packet_number,protocol)";
    case PacketSortColumn::Time:
      return descending ? "create index if not exists idx_packets_time_desc on packets(coalesce(edited_timestamp_sec,"
                          "timestamp_sec) desc,coalesce(edited_timestamp_usec,timestamp_usec) desc,packet_number,"
                          "protocol)"
                        : "create index if not exists idx_packets_time on packets(coalesce(edited_timestamp_sec,"
                          "timestamp_sec),coalesce(edited_timestamp_usec,timestamp_usec),packet_number,protocol)";
    case PacketSortColumn::Protocol:
      return descending ? "create index if not exists idx_packets_protocol_desc on packets(protocol desc)"
                        : std::string_view{};
    case PacketSortColumn::Source:
      return descending ? "create index if not exists idx_packets_src_sort_desc on packets(coalesce(src,'') desc,"
                          "packet_number,protocol)"
                        : "create index if not exists idx_packets_src_sort on packets(coalesce(src,''),packet_number,"
                          "protocol)";
    case PacketSortColumn::Destination:
      return descending ? "create index if not exists idx_packets_dst_sort_desc on packets(coalesce(dst,'') desc,"
                          "packet_number,protocol)"
                        : "create index if not exists idx_packets_dst_sort on packets(coalesce(dst,''),packet_number,"
                          "protocol)";
    case PacketSortColumn::Length:
      return descending ? "create index if not exists idx_packets_length_desc on packets(captured_len desc,"
                          "packet_number,protocol)"
                        : "create index if not exists idx_packets_length on packets(captured_len,packet_number,"
                          "protocol)";
  }
  return {};
}

namespace {

// The index name of a packet_sort_index_sql statement, empty for none.
std::string_view made_sort_index_name(PacketSortColumn column, bool descending, bool by_protocol) {
  constexpr std::string_view kPrefix = "create index if not exists ";
  std::string_view sql = packet_sort_index_sql(column, descending, by_protocol);
  if (sql.empty()) return {};
  sql.remove_prefix(kPrefix.size());
  return sql.substr(0, sql.find(' '));
}

}  // namespace

std::string_view packet_sort_index_name(PacketSortColumn column, bool descending, bool by_protocol) {
  if (const std::string_view made = made_sort_index_name(column, descending, by_protocol); !made.empty()) return made;
  if (by_protocol) return "idx_packets_protocol_lower";  // edit order within the lower-cased protocol
  return column == PacketSortColumn::Protocol ? "idx_packets_protocol" : "idx_packets_edit_order";
}

bool is_packet_sort_index_name(std::string_view name) {
  for (int column = 0; column <= static_cast<int>(PacketSortColumn::Length); ++column) {
    for (const bool descending : {false, true}) {
      for (const bool by_protocol : {false, true}) {
        if (made_sort_index_name(static_cast<PacketSortColumn>(column), descending, by_protocol) == name) return true;
      }
    }
  }
  return false;
}

namespace {

// The made sort indexes of the file, oldest first (the schema table's rows are appended as they are made).
Result<std::vector<std::string>> made_sort_indexes(SqliteConnection& conn) {
  auto names = read_query_rows<std::string>(
      conn, "select name from sqlite_master where type='index' and tbl_name='packets' order by rowid",
      [](const Statement& stmt) { return column_text(stmt, 0); });
  if (!names) return fail(names.error());
  std::erase_if(*names, [](const std::string& name) { return !is_packet_sort_index_name(name); });
  return names;
}

Result<void> make_sort_index(SqliteConnection& conn, std::string_view sql, std::string_view name) {
  auto made = made_sort_indexes(conn);
  if (!made) return fail(made.error());
  if (std::find(made->begin(), made->end(), name) != made->end()) return {};
  if (auto r = conn.execute_batch(sql); !r) return r;
  for (std::size_t i = 0; i + kSortIndexesKept < made->size() + 1; ++i) {
    if (auto r = conn.execute_batch(fmt::format("drop index if exists {}", (*made)[i])); !r) return r;
  }
  return {};
}

}  // namespace

Result<void> ensure_packet_sort_index(SqliteConnection& conn, PacketSortColumn sort, bool descending,
                                      bool by_protocol) {
  const std::string_view index = packet_sort_index_sql(sort, descending, by_protocol);
  if (index.empty()) return {};
  // Making an index waits for every reader of the file to finish; a page is right without it, so the wait is
  // short and a page that gives up is served by a scan this time and tries again next time.
  conn.set_busy_timeout(kSortIndexBusyTimeoutMs);
  Result<void> made = make_sort_index(conn, index, made_sort_index_name(sort, descending, by_protocol));
  conn.set_busy_timeout(kIndexBusyTimeoutMs);
  return made;
}

namespace {

constexpr std::string_view kFromPackets = "from packets";

// Whether the index named exists in the file. Fails with SQLite's error.
Result<bool> index_exists(SqliteConnection& conn, std::string_view name) {
  auto stmt = conn.prepare_cached("select count(*) from sqlite_master where type='index' and name=?1");
  if (!stmt) return fail(stmt.error());
  auto found = query_count_with_text_params(*stmt, {std::string(name)});
  if (!found) return fail(found.error());
  return *found > 0;
}

// The largest packet number, 0 for an empty table: one step down the table's tree.
Result<std::int64_t> largest_packet_number(SqliteConnection& conn) {
  auto stmt = conn.prepare_cached("select coalesce(max(packet_number),0) from packets");
  if (!stmt) return fail(stmt.error());
  return query_count_with_text_params(*stmt, {});
}

}  // namespace

// Walking the sort's index reads about `reach` x rows / matches entries to find the page's last match; the
// filter's own plan reads every match and sorts them, each read dearer than an index entry. The index is
// taken while it reads at most this many times the matches.
constexpr double kSortIndexReadFactor = 4.0;

Result<std::string> packet_page_source(SqliteConnection& conn, std::string_view from, const PacketFilter& filter,
                                       std::uint64_t matches, std::uint64_t reach, PacketSortColumn sort,
                                       bool descending) {
  if (from != kFromPackets || packet_filter_is_empty(filter) || matches == 0) return std::string(from);
  auto rows = largest_packet_number(conn);
  if (!rows) return fail(rows.error());
  const double read_by_index = static_cast<double>(reach) * static_cast<double>(*rows) / static_cast<double>(matches);
  if (read_by_index > kSortIndexReadFactor * static_cast<double>(matches)) return std::string(from);
  const std::string_view name = packet_sort_index_name(sort, descending, filter_selects_protocol(filter));
  auto exists = index_exists(conn, name);
  if (!exists) return fail(exists.error());
  return *exists ? fmt::format("{} indexed by {}", from, name) : std::string(from);
}

std::string packet_page_numbers_sql(std::string_view from, std::string_view where_sql, std::string_view order,
                                   std::size_t limit_param) {
  return fmt::format("select packets.packet_number {} {} order by {} limit ?{} offset ?{}", from, where_sql, order,
                     limit_param, limit_param + 1);
}

namespace {

// The count of a filter of packet numbers alone, from the table's size and bounds when its numbers run without
// a gap (as an import numbers them); none when the filter has other selectors or the numbers have gaps.
Result<std::optional<std::int64_t>> packet_range_count(SqliteConnection& conn, const PacketFilter& filter) {
  PacketFilter rest = filter;
  rest.packetStart.reset();
  rest.packetEnd.reset();
  if (!packet_filter_is_empty(rest) || packet_filter_is_empty(filter)) return std::optional<std::int64_t>();
  auto count_stmt = conn.prepare_cached("select count(*) from packets");
  if (!count_stmt) return fail(count_stmt.error());
  auto count = query_count_with_text_params(*count_stmt, {});
  if (!count) return fail(count.error());
  auto smallest_stmt = conn.prepare_cached("select coalesce(min(packet_number),1) from packets");
  if (!smallest_stmt) return fail(smallest_stmt.error());
  auto smallest = query_count_with_text_params(*smallest_stmt, {});
  if (!smallest) return fail(smallest.error());
  auto largest = largest_packet_number(conn);
  if (!largest) return fail(largest.error());
  if (*count == 0) return std::optional<std::int64_t>(0);
  if (*smallest < 1 || *largest - *smallest + 1 != *count) return std::optional<std::int64_t>();
  const auto low = std::max<std::uint64_t>(filter.packetStart.value_or(0), static_cast<std::uint64_t>(*smallest));
  const auto high = std::min<std::uint64_t>(filter.packetEnd.value_or(std::numeric_limits<std::uint64_t>::max()),
                                            static_cast<std::uint64_t>(*largest));
  return std::optional<std::int64_t>(high >= low ? static_cast<std::int64_t>(high - low + 1) : 0);
}

// The rows of the page at `offset` in the order `sort` and `descending` give, over `from` ("from packets" or the
// join with the search hits): packet numbers first, then their columns.
Result<std::vector<PacketListRow>> page_rows(SqliteConnection& conn, std::string_view from, const PacketFilter& filter,
                                             std::uint32_t resolution, std::int64_t total, std::uint64_t offset,
                                             std::uint64_t limit, PacketSortColumn sort, bool descending) {
  // Skipping rows walks the index from its start, so a page in the second half is read from the other end in
  // the reversed order (the same index backwards) and the outer select puts it back in the asked order.
  const auto count = static_cast<std::uint64_t>(total);
  // A limit or offset past SQLite's integers goes to the statement as it is, which fails on it.
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const bool bindable = limit <= kLargest && offset <= kLargest;
  // Past the last match there is nothing to read; skipping to it would walk a whole index.
  if (bindable && offset >= count) return std::vector<PacketListRow>{};
  const bool reversed = bindable && offset < count && offset > count - offset;
  std::uint64_t inner_offset = offset, inner_limit = limit;
  if (reversed) {
    const std::uint64_t end = limit >= count - offset ? count : offset + limit;
    inner_offset = count - end;
    inner_limit = end - offset;
  }
  FilterSql sql = packet_filter_sql(filter, resolution);
  const std::size_t n = sql.params.size();
  const std::uint64_t reach = bindable ? inner_offset + inner_limit : std::numeric_limits<std::uint64_t>::max();
  auto source = packet_page_source(conn, from, filter, count, reach, sort, descending);
  if (!source) return fail(source.error());
  // Every sort order ends in the packet number, so the inner select picks exactly the rows of
  // "select {columns} ... order by ... limit ... offset ...", and the outer one returns them in the asked
  // order. Skipping a deep offset then walks an index alone instead of fetching every skipped row.
  const std::string order = packet_sort_sql(sort, descending);
  auto page_stmt = conn.prepare_cached(fmt::format(
      "select {} from packets where packets.packet_number in ({}) order by {}", PACKET_LIST_COLUMNS,
      packet_page_numbers_sql(*source, sql.where_sql, packet_sort_sql(sort, descending, reversed), n + 1), order));
  if (!page_stmt) return fail(page_stmt.error());
  sql.params.push_back(std::to_string(inner_limit));
  sql.params.push_back(std::to_string(inner_offset));
  if (auto b = bind_text_params(*page_stmt, sql.params); !b) return fail(b.error());
  // The page holds its share of the matches counted in the same read.
  const std::uint64_t expected = offset < count ? std::min(limit, count - offset) : 0;
  return collect_packet_list_rows(*page_stmt, static_cast<std::size_t>(expected));
}

// The count of the pages' filter a connection remembers, with the data it counted: `key` names the query and
// its values, data_version and changes are the connection's "pragma data_version" (other connections'
// commits) and its own total of changed rows at the time.
struct PageCountMemo {
  sqlite3* db = nullptr;
  bool counted = false;
  std::string key;
  std::int64_t data_version = 0;
  std::int64_t changes = 0;
  std::int64_t count = 0;
};

// The connection's memo, found by its handle. It lives exactly as long as the connection: it is the user data
// of a function registered on it, which SQLite destroys when the connection closes, and the destruction takes
// it out of the table before a later connection can have the same handle.
std::mutex& page_count_memos_mutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<sqlite3*, PageCountMemo*>& page_count_memos() {
  static std::unordered_map<sqlite3*, PageCountMemo*> memos;
  return memos;
}
void forget_page_count_memo(void* p) {
  auto* memo = static_cast<PageCountMemo*>(p);
  {
    const std::lock_guard lock(page_count_memos_mutex());
    auto it = page_count_memos().find(memo->db);
    if (it != page_count_memos().end() && it->second == memo) page_count_memos().erase(it);
  }
  delete memo;
}
void page_count_memo_function(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

// None when the connection cannot carry one (then every page counts).
PageCountMemo* page_count_memo(SqliteConnection& conn) {
  sqlite3* db = conn.handle();
  {
    const std::lock_guard lock(page_count_memos_mutex());
    if (auto it = page_count_memos().find(db); it != page_count_memos().end()) return it->second;
  }
  auto* memo = new PageCountMemo;
  memo->db = db;
  // On failure SQLite destroys the memo itself.
  if (sqlite3_create_function_v2(db, "tindral_page_count_memo", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, memo,
                                 page_count_memo_function, nullptr, nullptr, forget_page_count_memo) != SQLITE_OK) {
    return nullptr;
  }
  const std::lock_guard lock(page_count_memos_mutex());
  page_count_memos()[db] = memo;
  return memo;
}

// Counts and pages the filter's packets over `from`, both in one read so that they see the same rows.
Result<PacketPage> filtered_page(SqliteConnection& conn, std::string_view from, const PacketFilter& filter,
                                 std::uint64_t offset, std::uint64_t limit, PacketSortColumn sort, bool descending) {
  auto tx = IndexTransaction::begin(conn);
  if (!tx) return fail(tx.error());
  auto resolution = read_timestamp_resolution(conn);
  if (!resolution) return fail(resolution.error());
  std::optional<std::int64_t> total;
  if (from == kFromPackets) {
    auto range = packet_range_count(conn, filter);
    if (!range) return fail(range.error());
    total = *range;
  }
  if (!total) {
    const FilterSql sql = packet_filter_sql(filter, *resolution);
    const std::string count_sql = fmt::format("select count(*) {} {}", from, sql.where_sql);
    // Paging, sorting and loading more ask for the same filter's count again and again: it is remembered on
    // the connection with the data it counted, and counted again once anything was committed since (by
    // another connection: data_version; by this one: its change total). The search hits' join is left out,
    // its table being filled again for every page.
    PageCountMemo* memo = from == kFromPackets ? page_count_memo(conn) : nullptr;
    PageCountMemo now;
    if (memo != nullptr) {
      auto version = conn.prepare_cached("pragma data_version");
      if (!version) return fail(version.error());
      auto data_version = query_count_with_text_params(*version, {});
      if (!data_version) return fail(data_version.error());
      now.key = count_sql;
      for (const std::string& p : sql.params) now.key.append(1, '\x1f').append(p);
      now.data_version = *data_version;
      now.changes = sqlite3_total_changes64(conn.handle());
    }
    if (memo != nullptr && memo->counted && memo->key == now.key && memo->data_version == now.data_version &&
        memo->changes == now.changes) {
      total = memo->count;
    } else {
      auto count_stmt = conn.prepare_cached(count_sql);
      if (!count_stmt) return fail(count_stmt.error());
      auto counted = query_count_with_text_params(*count_stmt, sql.params);
      if (!counted) return fail(counted.error());
      total = *counted;
      if (memo != nullptr) {
        memo->key = std::move(now.key);
        memo->data_version = now.data_version;
        memo->changes = now.changes;
        memo->count = *counted;
        memo->counted = true;
      }
    }
  }
  auto rows = page_rows(conn, from, filter, *resolution, *total, offset, limit, sort, descending);
  if (!rows) return fail(rows.error());
  if (auto c = commit_index_transaction(*tx); !c) return fail(c.error());
  return PacketPage{std::move(*rows), *total, offset, limit};
}

}  // namespace

Result<PacketPage> query_packet_page(SqliteConnection& conn, const PacketFilter& filter, std::uint64_t offset,
                                     std::uint64_t limit, PacketSortColumn sort, bool descending,
                                     SortIndexTiming timing) {
  // The sort's index makes every later page of that order cheap. Without it (a file that cannot be written, or
  // readers that held it too long) the same page comes from a scan and a sort: only the time differs.
  const bool first_rows = offset <= kPageFirstRows && limit <= kPageFirstRows - offset;
  if (timing == SortIndexTiming::MakeFirst || !first_rows) {
    (void)ensure_packet_sort_index(conn, sort, descending, filter_selects_protocol(filter));
  }
  return filtered_page(conn, kFromPackets, filter, offset, limit, sort, descending);
}

Result<PacketPage> query_packet_page(const IndexedCapture& capture, const PacketFilter& filter, std::uint64_t offset,
                                     std::uint64_t limit, PacketSortColumn sort, bool descending) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  return query_packet_page(*conn, filter, offset, limit, sort, descending);
}

Result<PacketPage> list_matched_packets(SqliteConnection& conn, const PacketFilter& filter,
                                        const std::vector<std::uint64_t>& packet_numbers, std::uint64_t offset,
                                        std::uint64_t limit, PacketSortColumn sort, bool descending) {
  if (packet_numbers.empty()) return PacketPage{{}, 0, 0, limit};
  if (auto r = conn.execute_batch("create temp table if not exists _matched_pkts (pkt_no integer primary key);\n"
                                  "             delete from _matched_pkts;");
      !r) {
    return fail(r.error());
  }
  {
    auto tx = IndexTransaction::begin(conn);
    if (!tx) return fail(tx.error());
    auto insert = conn.prepare_cached("insert or ignore into _matched_pkts (pkt_no) values (?1)");
    if (!insert) return fail(insert.error());
    for (std::uint64_t number : packet_numbers) {
      // A number beyond the signed range names no packet; it is bound as its (wrapped) 64-bit pattern, which
      // no row of a real index holds either way.
      if (auto b = bind_param_static(*insert, 1, SqlParam::of(static_cast<std::int64_t>(number))); !b) {
        return fail(b.error());
      }
      if (auto e = execute_prepared(*insert); !e) return fail(e.error());
    }
    if (auto c = commit_index_transaction(*tx); !c) return fail(c.error());
  }
  return filtered_page(conn, "from packets inner join _matched_pkts on _matched_pkts.pkt_no = packets.packet_number",
                       filter, offset, limit, sort, descending);
}

Result<PacketPage> list_matched_packets(const IndexedCapture& capture, const PacketFilter& filter,
                                        const std::vector<std::uint64_t>& packet_numbers, std::uint64_t offset,
                                        std::uint64_t limit, PacketSortColumn sort, bool descending) {
  if (packet_numbers.empty()) return PacketPage{{}, 0, 0, limit};
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  return list_matched_packets(*conn, filter, packet_numbers, offset, limit, sort, descending);
}

Result<std::vector<PacketListRow>> load_packets_after(const IndexedCapture& capture, std::uint64_t after,
                                                      std::uint64_t limit) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  auto stmt = conn->prepare_cached(fmt::format(
      "select {} from packets where packets.packet_number>?1 order by packets.edit_order asc, "
      "packets.packet_number asc limit ?2",
      PACKET_LIST_COLUMNS));
  if (!stmt) return fail(stmt.error());
  const SqlParam params[] = {SqlParam::of_u64(after), SqlParam::of_u64(limit)};
  if (auto b = bind_params(*stmt, params); !b) return fail(b.error());
  return collect_packet_list_rows(*stmt);
}

}  // namespace pcap
