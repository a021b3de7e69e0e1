#include "pcap/index/store/bulk_indexes.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "pcap/index/store/rules_query.hpp"

namespace pcap {
namespace {

struct GroupColumns {
  unsigned group;
  std::array<std::string_view, 2> columns;  // an empty name ends the list
};

constexpr std::array<GroupColumns, 6> kGroupColumns{{
    {kBulkProtocol, {"protocol"}},
    {kBulkAddresses, {"src", "dst"}},
    {kBulkPorts, {"src_port", "dst_port"}},
    {kBulkOrder, {"edit_order"}},
    {kBulkTimestamps, {"edited_timestamp_sec", "edited_timestamp_usec"}},
    {kBulkMark, {"mark"}},
}};

bool identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the column list of an index definition ("create index … on packets(…)") names one of `columns` as a
// whole identifier, outside quoted literals, in any case.
bool definition_names(std::string_view sql, const std::array<std::string_view, 2>& columns) {
  const std::size_t open = sql.find('(');
  if (open == std::string_view::npos) return false;
  std::size_t i = open + 1;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'') {
      const std::size_t close = sql.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
      continue;
    }
    if (!identifier_char(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < sql.size() && identifier_char(sql[end])) ++end;
    const std::string_view word = sql.substr(i, end - i);
    for (std::string_view column : columns) {
      if (!column.empty() && word.size() == column.size() &&
          std::equal(word.begin(), word.end(), column.begin(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
          })) {
        return true;
      }
    }
    i = end;
  }
  return false;
}

std::string quoted_identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

}  // namespace

PageCacheSize::PageCacheSize(SqliteConnection& conn, std::int64_t size) : conn_(conn) {
  if (auto stmt = conn_.prepare("pragma cache_size")) {
    previous_ = query_count_with_text_params(*stmt, {}).value_or(previous_);
  }
  (void)conn_.execute_batch(fmt::format("pragma cache_size={}", size));
}

PageCacheSize::~PageCacheSize() { (void)conn_.execute_batch(fmt::format("pragma cache_size={}", previous_)); }

Result<BulkIndexes> BulkIndexes::begin(SqliteConnection& conn) {
  auto stmt = conn.prepare_cached("select coalesce(max(packet_number),0) from packets");
  if (!stmt) return fail(stmt.error());
  auto largest = query_count_with_text_params(*stmt, {});
  if (!largest) return fail(largest.error());
  return BulkIndexes(conn, std::max(kBulkIndexMinimumRows, *largest / 8));
}

Result<void> BulkIndexes::note_row(unsigned groups) {
  for (std::size_t g = 0; g < kGroupColumns.size(); ++g) {
    const unsigned group = kGroupColumns[g].group;
    if ((groups & group) == 0 || (dropped_groups_ & group) != 0) continue;
    ++rows_[g];
    if (rows_[g] >= kSortIndexDropRows && (dropped_sort_groups_ & group) == 0) {
      dropped_sort_groups_ |= group;
      if (auto r = drop_indexes_on(kGroupColumns[g].columns, true); !r) return r;
    }
    const bool most_rows = seen_ >= kBulkIndexEarlyRows && 2 * rows_[g] >= seen_;
    if (rows_[g] < threshold_ && !most_rows) continue;
    dropped_groups_ |= group;
    if (auto r = drop_indexes_on(kGroupColumns[g].columns, false); !r) return r;
  }
  return {};
}

Result<void> BulkIndexes::drop_sort_indexes(unsigned groups) {
  for (const GroupColumns& g : kGroupColumns) {
    if ((groups & g.group) == 0 || (dropped_sort_groups_ & g.group) != 0) continue;
    dropped_sort_groups_ |= g.group;
    if (auto r = drop_indexes_on(g.columns, true); !r) return r;
  }
  return {};
}

Result<void> BulkIndexes::drop_indexes_on(const std::array<std::string_view, 2>& columns, bool sort_indexes) {
  // Automatic indexes (of primary keys and unique constraints) have no definition and are never dropped.
  auto definitions = read_query_rows<std::pair<std::string, std::string>>(
      *conn_,
      "select name,sql from sqlite_master where type='index' and tbl_name='packets' and sql is not null "
      "order by name",
      [](const Statement& stmt) -> Result<std::pair<std::string, std::string>> {
        auto name = column_text(stmt, 0);
        if (!name) return fail(name.error());
        auto sql = column_text(stmt, 1);
        if (!sql) return fail(sql.error());
        return std::pair{std::move(*name), std::move(*sql)};
      });
  if (!definitions) return fail(definitions.error());
  for (auto& [name, sql] : *definitions) {
    if (is_packet_sort_index_name(name) != sort_indexes || !definition_names(sql, columns)) continue;
    if (auto r = conn_->execute_batch(fmt::format("drop index {}", quoted_identifier(name))); !r) return r;
    if (!sort_indexes) dropped_sql_.push_back(std::move(sql));
  }
  return {};
}

Result<void> BulkIndexes::restore() {
  if (dropped_sql_.empty()) return {};
  // SQLite's sorter holds as much of an index's entries in one run as the page cache is large, and sorting one
  // long run in memory is slower than merging short ones: with the rebuild's large cache, making an index of
  // a million rows takes twice as long as with SQLite's default cache of 2 MiB, used here for the duration.
  const PageCacheSize cache(*conn_, -2000);
  for (const std::string& sql : dropped_sql_) {
    if (auto r = conn_->execute_batch(sql); !r) return r;
  }
  dropped_sql_.clear();
  return {};
}

}  // namespace pcap
