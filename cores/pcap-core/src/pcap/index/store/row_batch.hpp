// Writes many rows of the packets table with one statement per kind of row instead of one statement per row.
//
// A one-row update opens a cursor on the table and on each index it touches, seeks the row and binds its
// values, every time; over a million rows that overhead is most of a rebuild's writing. The batch writer runs
// one update over the slice's range of packet numbers instead, and the statement takes each row's values from
// the writer through an application-defined SQL function, so SQLite reads and writes each row once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// One row to write: its packet number, the groups of columns it assigns (which pick its statement) and the
// values of that statement's parameters ?1..?N, alive until RowBatchWriter::write returns.
struct BatchedRow {
  std::int64_t packet_number = 0;
  unsigned groups = 0;
  std::span<const SqlParam> params;
};

class RowBatchWriter {
 public:
  // row_sql(groups): the one-row statement of those groups, "update packets set … where packet_number=?N",
  // whose parameters are the row's values in order (our own fixed texts: no literal holds a '?').
  using RowSql = std::function<std::string(unsigned groups)>;

  // Registers the writer's SQL function on the connection for the writer's lifetime. Where that is not
  // possible (a statement of the connection is running), every row is written with its one-row statement.
  RowBatchWriter(SqliteConnection& conn, RowSql row_sql);
  ~RowBatchWriter();
  RowBatchWriter(const RowBatchWriter&) = delete;
  RowBatchWriter& operator=(const RowBatchWriter&) = delete;

  // Writes the rows, given in ascending packet number; each row ends as its one-row statement would leave it.
  // Fails with the first statement's error.
  Result<void> write(std::span<const BatchedRow> rows);

  // The batch statement of one-row statement `row_sql` for rows of `groups` (exposed for the tests).
  static std::string batch_sql(std::string_view row_sql, unsigned groups);

  struct State;

 private:
  SqliteConnection& conn_;
  RowSql row_sql_;
  std::shared_ptr<State> state_;
  std::map<unsigned, std::string> batch_sql_;
};

}  // namespace pcap
