// The SQLite layer of the capture index: one connection per operation with its own cache of prepared
// statements, statements and transactions as RAII values, parameter binding, stepping and the column readers
// whose errors name the column and the fault.
//
// Sections:
//   Errors        fixed error texts and constructors
//   Statement     Statement: a prepared statement, finalized or handed back to its connection's cache
//   Connection    SqliteConnection and sqlite_open_connection
//   Transaction   IndexTransaction and commit_index_transaction
//   Params        SqlParam, binding, execute_with_params, execute_prepared, sqlite_rows_advance
//   Columns       column readers
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace pcap {

// [SECTION] Errors

inline constexpr const char* kQueryReturnedNoRowsText = "Query returned no rows";
inline constexpr const char* kExecuteReturnedResultsText = "Execute returned results - did you mean to call query?";
inline constexpr const char* kMultipleStatementsText = "Multiple statements provided";

// "Wrong number of parameters passed to query. Got {given}, needed {needed}".
Error parameter_count_error(std::size_t given, std::size_t needed);

// An error of the invalid-input kind whose text is exactly the message (the editing engine's validation).
Error make_invalid_input_error(std::string message);

// "Conversion error from type {type} at index: {index}, {message}": a column whose value could be read but
// not turned into the caller's record (the rule storage's JSON columns).
Error column_conversion_error(std::string_view sqlite_type, int index, std::string_view message);

// The kind of the index errors that callers branch on: a statement that gave no row.
inline bool is_no_rows_error(const Error& e) { return e.message == kQueryReturnedNoRowsText; }

class SqliteConnection;

// [SECTION] Statement

// A prepared statement. Move-only. When it came from the connection's cache it is reset, its bindings are
// cleared and it goes back to the cache when dropped; otherwise it is finalized. It must not outlive the
// connection that prepared it.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  sqlite3_stmt* get() const noexcept { return stmt_; }
  explicit operator bool() const noexcept { return stmt_ != nullptr; }
  // The number of the statement's parameters (the largest ?N).
  int parameter_count() const noexcept;
  // Resets the statement (the row pointer), keeping its bindings.
  void reset() noexcept;
  // The connection's message for the last failure on this statement's database.
  std::string error_text() const;

 private:
  friend class SqliteConnection;
  Statement(sqlite3_stmt* stmt, SqliteConnection* cache_owner, std::string key)
      : stmt_(stmt), cache_owner_(cache_owner), key_(std::move(key)) {}
  void release() noexcept;

  sqlite3_stmt* stmt_ = nullptr;
  SqliteConnection* cache_owner_ = nullptr;  // set when the statement returns to a cache
  std::string key_;                           // the SQL text, the cache's key
};

// [SECTION] Connection

// An open index connection: the database handle and an LRU cache of up to 16 idle prepared statements
// keyed by their SQL text (SQLite has no cache of its own). Move-only; closing finalizes every cached
// statement and then closes the database. Used by one thread only. Its statements and transactions point back
// at it: it must not be moved or dropped while one of them is alive.
class SqliteConnection {
 public:
  static constexpr std::size_t kStatementCacheCapacity = 16;

  SqliteConnection() = default;
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  SqliteConnection(SqliteConnection&& o) noexcept;
  SqliteConnection& operator=(SqliteConnection&& o) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();

  sqlite3* handle() const noexcept { return db_; }

  // Prepares one statement through the cache: an idle cached statement of the same text is taken out of the
  // cache, otherwise a new persistent one is prepared. Fails with SQLite's text, or kMultipleStatementsText
  // when the text holds a second statement. Never runs the statement.
  Result<Statement> prepare_cached(std::string_view sql);
  // Prepares one statement outside the cache (finalized when dropped). Failures as prepare_cached.
  Result<Statement> prepare(std::string_view sql);
  // Runs a batch of statements one by one, stopping at the first failure, whose SQLite text it returns.
  // Rows that a statement produces are discarded.
  Result<void> execute_batch(std::string_view sql);
  // True while a transaction is open (the connection is not in autocommit mode).
  bool in_transaction() const noexcept;
  // The connection's message for its last failure.
  std::string error_text() const;
  // How long a statement waits for another connection's lock before it fails as busy.
  void set_busy_timeout(int milliseconds) noexcept;
  // Number of idle statements in the cache (for tests).
  std::size_t cached_statement_count() const noexcept { return cache_.size(); }

 private:
  friend class Statement;
  struct CacheEntry {
    std::string sql;
    sqlite3_stmt* stmt;
    std::uint64_t last_use;
  };
  Result<Statement> prepare_impl(std::string_view sql, bool cached);
  void give_back(std::string key, sqlite3_stmt* stmt) noexcept;
  void close() noexcept;

  sqlite3* db_ = nullptr;
  std::vector<CacheEntry> cache_;
  std::uint64_t use_clock_ = 0;
};

// How long a connection waits for another one's lock, unless a statement sets its own wait.
inline constexpr int kIndexBusyTimeoutMs = 5000;
// The wait of the statement that makes a sort's index: it needs every reader to finish first.
inline constexpr int kSortIndexBusyTimeoutMs = 100;

// Opens the index file read-write, creating it when missing, URI names allowed, without SQLite's internal
// mutex, with extended result codes and a busy timeout of kIndexBusyTimeoutMs. Sets no pragma. Fails with
// "{SQLite's message}: {path}" when the file cannot be opened; nothing is left open then.
Result<SqliteConnection> sqlite_open_connection(const std::filesystem::path& index_path);

// [SECTION] Transaction

// One write transaction ("BEGIN DEFERRED"). Unless committed with commit_index_transaction, dropping it runs
// "ROLLBACK" when the connection is still inside a transaction (that statement's failure is ignored).
class IndexTransaction {
 public:
  // Runs "BEGIN DEFERRED" on the connection; fails with SQLite's text.
  static Result<IndexTransaction> begin(SqliteConnection& conn);
  IndexTransaction(IndexTransaction&& o) noexcept : conn_(o.conn_) { o.conn_ = nullptr; }
  IndexTransaction& operator=(IndexTransaction&&) = delete;
  IndexTransaction(const IndexTransaction&) = delete;
  ~IndexTransaction() { rollback(); }

  SqliteConnection& connection() const noexcept { return *conn_; }
  // Rolls back now (when still open); afterwards the transaction is finished. Never fails.
  void rollback() noexcept;

 private:
  friend Result<void> commit_index_transaction(IndexTransaction& tx);
  explicit IndexTransaction(SqliteConnection* conn) : conn_(conn) {}
  SqliteConnection* conn_;
};

// Runs "COMMIT". When the connection is still inside a transaction afterwards (the commit failed), runs
// "ROLLBACK", ignoring its failure, and returns the commit's error. Either way the transaction is finished
// and the connection is in autocommit mode; nothing is committed in part.
Result<void> commit_index_transaction(IndexTransaction& tx);

// [SECTION] Params

// One value to bind. Text and blob values only view their bytes: the caller keeps them alive until the
// statement has been stepped (the binders below copy them, except bind_param_static).
struct SqlParam {
  // LargeUnsigned: an unsigned value above 2^63-1, bound as its decimal text.
  enum class Kind : std::uint8_t { Null, Integer, LargeUnsigned, Real, Text, Blob };
  Kind kind = Kind::Null;
  std::uint64_t integer = 0;  // Integer: the value's two's-complement bits; LargeUnsigned: the value
  double real = 0;
  std::string_view bytes;

  static SqlParam null() { return {}; }
  static SqlParam of(std::int64_t v) { return {Kind::Integer, static_cast<std::uint64_t>(v), 0, {}}; }
  static SqlParam of(double v) { return {Kind::Real, 0, v, {}}; }
  static SqlParam text(std::string_view v) { return {Kind::Text, 0, 0, v}; }
  static SqlParam blob(std::span<const std::uint8_t> v) {
    return {Kind::Blob, 0, 0, {reinterpret_cast<const char*>(v.data()), v.size()}};
  }
  // An unsigned 64-bit value: an integer up to 2^63-1, its decimal text beyond (SQLite compares that text
  // as a number; a limit or offset that large is then SQLite's datatype error).
  static SqlParam of_u64(std::uint64_t v);
  template <class T>
  static SqlParam optional(const std::optional<T>& v) {
    return v ? of(static_cast<std::int64_t>(*v)) : null();
  }
  static SqlParam optional_text(const std::optional<std::string>& v) { return v ? text(*v) : null(); }
};

// Binds the values to ?1, ?2 ... in order (copying texts and blobs). The number of values must equal the
// statement's parameter count, else parameter_count_error and nothing is bound. A bind failure is SQLite's text.
Result<void> bind_params(Statement& stmt, std::span<const SqlParam> params);
// Binds one value to ?index without copying its bytes: they must stay alive until the statement is stepped.
// For the import's per-packet insert, where copying would cost. Fails with SQLite's text.
Result<void> bind_param_static(Statement& stmt, int index, const SqlParam& value);

// Steps a bound write statement once. Done gives the number of rows it changed; a row is the error
// kExecuteReturnedResultsText; any other result is SQLite's error. The statement is reset in every case.
Result<std::int64_t> execute_prepared(Statement& stmt);

// Prepares one statement (through the cache), binds the values in order and executes it (execute_prepared).
Result<std::int64_t> execute_with_params(SqliteConnection& conn, std::string_view sql,
                                         std::span<const SqlParam> params);

// Steps a running query: true for a row; false at the end, after resetting the statement; any other result
// resets it and is SQLite's error.
Result<bool> sqlite_rows_advance(Statement& stmt);

// Steps a bound query to its end and reads every row with `read_row` (a callable taking the statement and
// giving Result<Row>), in row order. Stops at the first step or read error, resetting the statement.
// `expected_rows`, when the caller knows it, is reserved up front, so that a big result is not moved on every
// growth of the vector.
template <class Row, class ReadRow>
Result<std::vector<Row>> collect_rows(Statement& stmt, ReadRow read_row, std::size_t expected_rows = 0) {
  std::vector<Row> rows;
  rows.reserve(expected_rows);
  for (;;) {
    auto more = sqlite_rows_advance(stmt);
    if (!more) return fail(more.error());
    if (!*more) return rows;
    auto row = read_row(static_cast<const Statement&>(stmt));
    if (!row) {
      stmt.reset();
      return fail(row.error());
    }
    rows.push_back(std::move(*row));
  }
}

// Binds the values, steps once and gives column 0 of the row as text; no row is kQueryReturnedNoRowsText.
// The statement is reset afterwards.
Result<std::string> query_capture_value(Statement& stmt, std::span<const SqlParam> params);

// [SECTION] Columns
// Readers of one column of the current row. Each fails with an error naming the column index and the fault:
// "Invalid column type {type} at index: {i}, name: {name}" (a null where a value is required, or another
// storage class), "Integer {v} out of range at index: {i}, name: {name}", "Invalid UTF-8 text at index: {i},
// name: {name}". The optional readers give none for a null.

Result<std::int64_t> column_i64(const Statement& stmt, int index);
Result<std::uint32_t> column_u32(const Statement& stmt, int index);
Result<std::uint16_t> column_u16(const Statement& stmt, int index);
Result<std::optional<std::uint32_t>> column_opt_u32(const Statement& stmt, int index);
Result<std::optional<std::uint16_t>> column_opt_u16(const Statement& stmt, int index);
Result<bool> column_nonzero(const Statement& stmt, int index);  // an integer, true when not 0
Result<std::string> column_text(const Statement& stmt, int index);
Result<std::optional<std::string>> column_opt_text(const Statement& stmt, int index);
Result<std::vector<std::uint8_t>> column_blob(const Statement& stmt, int index);
// The same checks, the value read in place: valid until the statement steps, resets or reads the column as
// another type.
Result<std::string_view> column_text_view(const Statement& stmt, int index);
Result<std::optional<std::string_view>> column_opt_text_view(const Statement& stmt, int index);
Result<std::span<const std::uint8_t>> column_blob_view(const Statement& stmt, int index);
Result<std::optional<std::vector<std::uint8_t>>> column_opt_blob(const Statement& stmt, int index);
// The storage class of a column as SQLite names it ("Null", "Integer", "Real", "Text", "Blob").
std::string_view column_type_name(const Statement& stmt, int index);

}  // namespace pcap
