// Reading a whole query into a list before the caller writes: the row collector that rule storage and the rebuild
// share.
#pragma once

#include <string_view>
#include <vector>

#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// Prepares `sql` (through the cache; it takes no parameters), reads every row with read_row(statement) and
// returns them in order. The first failing step or row ends the read with that error and no partial list.
template <class Row, class ReadRow>
Result<std::vector<Row>> read_query_rows(SqliteConnection& conn, std::string_view sql, ReadRow read_row) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return fail(stmt.error());
  std::vector<Row> rows;
  for (;;) {
    auto more = sqlite_rows_advance(*stmt);
    if (!more) return fail(more.error());
    if (!*more) return rows;
    auto row = read_row(*stmt);
    if (!row) {
      stmt->reset();
      return fail(row.error());
    }
    rows.push_back(std::move(*row));
  }
}

}  // namespace pcap
