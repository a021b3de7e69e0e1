// The SQLite layer of the capture index (see sqlite.hpp for the contracts).
//
// Sections: Errors · Statement · Connection · Transaction · Params · Columns.
#include "pcap/index/store/sqlite.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "pcap/index/store/stop_scope.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

// [SECTION] Errors

Error parameter_count_error(std::size_t given, std::size_t needed) {
  return Error(fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", given, needed));
}

Error make_invalid_input_error(std::string message) { return Error(std::move(message), ErrorKind::InvalidData); }

Error column_conversion_error(std::string_view sqlite_type, int index, std::string_view message) {
  return Error(fmt::format("Conversion error from type {} at index: {}, {}", sqlite_type, index, message));
}

namespace {

// Copies the connection's current message, so it has to be called before another SQLite call on
// that connection replaces the text.
Error sqlite_error(sqlite3* db) { return Error(db ? sqlite3_errmsg(db) : "out of memory"); }

Error sqlite_error_code(sqlite3* db, int rc) {
  // After a failed step the connection's message belongs to that failure; fall back to the code's own
  // text only when the connection has none (for example a misuse before any statement ran).
  if (db && sqlite3_errcode(db) != SQLITE_OK) return Error(sqlite3_errmsg(db));
  return Error(sqlite3_errstr(rc));
}

}  // namespace

// [SECTION] Statement

Statement::Statement(Statement&& o) noexcept
    : stmt_(std::exchange(o.stmt_, nullptr)), cache_owner_(std::exchange(o.cache_owner_, nullptr)),
      key_(std::move(o.key_)) {}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    // The statement held so far is given back or finalized first, otherwise overwriting stmt_
    // would leak it. The self-assignment test keeps this from releasing the very statement being
    // moved.
    release();
    stmt_ = std::exchange(o.stmt_, nullptr);
    cache_owner_ = std::exchange(o.cache_owner_, nullptr);
    key_ = std::move(o.key_);
  }
  return *this;
}

Statement::~Statement() { release(); }

// The single exit for a held statement, used by the destructor and by move assignment. A
// moved-from or default Statement has a null stmt_ and returns at once, and clearing both pointers
// at the end makes a second call harmless.
void Statement::release() noexcept {
  if (!stmt_) return;
  if (cache_owner_) {
    cache_owner_->give_back(std::move(key_), stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  cache_owner_ = nullptr;
}

int Statement::parameter_count() const noexcept { return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0; }

void Statement::reset() noexcept {
  // The result of sqlite3_reset is dropped because it only repeats the error of the last step,
  // which the stepping functions have already reported.
  if (stmt_) sqlite3_reset(stmt_);
}

std::string Statement::error_text() const { return stmt_ ? sqlite3_errmsg(sqlite3_db_handle(stmt_)) : ""; }

// [SECTION] Connection

SqliteConnection::SqliteConnection(SqliteConnection&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)), cache_(std::move(o.cache_)), use_clock_(o.use_clock_) {
  // With a null db_ and an empty cache the source's destructor has nothing to close or finalize.
  // The clock comes along so that new stamps stay above those of the cached entries taken over.
  o.cache_.clear();
}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& o) noexcept {
  if (this != &o) {
    // The target's own cache and database are closed before the new ones are taken, since nothing
    // else would refer to them afterwards.
    close();
    db_ = std::exchange(o.db_, nullptr);
    cache_ = std::move(o.cache_);
    o.cache_.clear();
    use_clock_ = o.use_clock_;
  }
  return *this;
}

SqliteConnection::~SqliteConnection() { close(); }

void SqliteConnection::close() noexcept {
  // Cached statements belong to this database and would hold back its closing, so they are
  // finalized before the handle is closed.
  for (auto& e : cache_) sqlite3_finalize(e.stmt);
  cache_.clear();
  if (db_) {
    // close_v2 defers the close should a statement still be alive; every Statement is required to be gone
    // by now, so this closes at once.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Result<Statement> SqliteConnection::prepare_cached(std::string_view sql) { return prepare_impl(sql, true); }

Result<Statement> SqliteConnection::prepare(std::string_view sql) { return prepare_impl(sql, false); }

// Gives a statement either from the cache or freshly compiled. A cached lookup that misses goes on
// like an uncached one, except that the new statement remembers its owner and its SQL text and so
// enters the cache when it is dropped.
Result<Statement> SqliteConnection::prepare_impl(std::string_view sql, bool cached) {
  if (cached) {
    auto it = std::find_if(cache_.begin(), cache_.end(), [&](const CacheEntry& e) { return e.sql == sql; });
    if (it != cache_.end()) {
      sqlite3_stmt* stmt = it->stmt;
      // The entry leaves the cache while the statement is in use, so preparing the same text again
      // meanwhile compiles a second one and two users never share a row position. The key is moved
      // out before the erase destroys the entry.
      std::string key = std::move(it->sql);
      cache_.erase(it);
      return Statement(stmt, this, std::move(key));
    }
  }
  // SQLite takes the length as an int, so the size is checked before the narrowing casts here and
  // in the loop over the tail.
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return fail("string or blob too big");
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // The persistent flag tells SQLite that the statement will be kept and reused, which holds only
  // for those that return to the cache.
  const unsigned flags = cached ? SQLITE_PREPARE_PERSISTENT : 0;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(sqlite_error(db_));
  }
  // Anything after the first statement must be empty: white space, comments or lone semicolons.
  const char* end = sql.data() + sql.size();
  // For "select 1; select 2" the tail still compiles to a statement and the call fails; for
  // "select 1; ;" it compiles to nothing and passes. A tail that does not compile is reported with
  // the same text, not with SQLite's syntax error.
  while (tail && tail < end) {
    sqlite3_stmt* extra = nullptr;
    const char* next = nullptr;
    rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &extra, &next);
    if (extra != nullptr || rc != SQLITE_OK) {
      sqlite3_finalize(extra);
      sqlite3_finalize(stmt);
      return fail(kMultipleStatementsText);
    }
    // Without progress in the text the loop would never end.
    if (next == tail) break;
    tail = next;
  }
  if (stmt == nullptr) return fail("empty statement");  // nothing but white space or comments
  return Statement(stmt, cached ? this : nullptr, cached ? std::string(sql) : std::string());
}

void SqliteConnection::give_back(std::string key, sqlite3_stmt* stmt) noexcept {
  // The reset ends any read still in progress, so an idle statement holds no lock. Clearing the
  // bindings drops pointers set by bind_param_static, whose bytes may be gone by the next use.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // Room is made before the insertion, so the cache stays within its capacity: with 16 idle
  // statements, a returning one pushes out the entry with the smallest last_use. The stamp is set
  // on return to the cache, not on removal from it.
  if (cache_.size() >= kStatementCacheCapacity) {
    auto lru = std::min_element(cache_.begin(), cache_.end(),
                                [](const CacheEntry& a, const CacheEntry& b) { return a.last_use < b.last_use; });
    sqlite3_finalize(lru->stmt);
    cache_.erase(lru);
  }
  cache_.push_back(CacheEntry{std::move(key), stmt, ++use_clock_});
}

Result<void> SqliteConnection::execute_batch(std::string_view sql) {
  const char* pos = sql.data();
  const char* end = sql.data() + sql.size();
  while (pos < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* next = nullptr;
    // Each statement is compiled only after the one before it has run, so a later one can use a
    // table that an earlier one creates. Statements already run keep their effect when a later one
    // fails, unless the caller has opened a transaction.
    int rc = sqlite3_prepare_v2(db_, pos, static_cast<int>(end - pos), &stmt, &next);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return fail(sqlite_error(db_));
    }
    if (stmt == nullptr) break;  // only white space or comments remain
    do {
      rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
      // The error is copied before the statement is finalized, while the connection's message
      // still describes this failure.
      Error e = sqlite_error_code(db_, rc);
      sqlite3_finalize(stmt);
      return fail(std::move(e));
    }
    sqlite3_finalize(stmt);
    pos = next;
  }
  return {};
}

// SQLite is asked instead of a flag being kept, because some errors, a full disk for example, can
// make it roll back by itself.
bool SqliteConnection::in_transaction() const noexcept { return db_ && sqlite3_get_autocommit(db_) == 0; }

std::string SqliteConnection::error_text() const { return db_ ? sqlite3_errmsg(db_) : ""; }

void SqliteConnection::set_busy_timeout(int milliseconds) noexcept {
  if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

namespace {

// SQLite's steps between two looks at the thread's stop flag.
constexpr int kStopCheckSteps = 4096;

int stop_progress_handler(void* flag) {
  // A non-zero return makes SQLite interrupt the running statement, which then fails in its step.
  // Relaxed order is enough because no other data is read on the strength of the flag.
  return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

// An index holds what the capture holds: a new one is made 0600 before SQLite opens it, and SQLite gives its
// journals the file's mode. An existing file, a URI and an in-memory name are left to SQLite.
void create_private_file(const std::filesystem::path& index_path) noexcept {
  const std::string_view name(index_path.native());
  if (name.empty() || name == ":memory:" || name.starts_with("file:")) return;
  // O_EXCL makes the call fail on an existing file, whose contents and mode thus stay as they are.
  // Failure is not reported here: the open by SQLite that follows either succeeds or gives the
  // error.
  const int fd = ::open(index_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

Result<SqliteConnection> sqlite_open_connection(const std::filesystem::path& index_path) {
  sqlite3* db = nullptr;
  // This has to precede sqlite3_open_v2, which would otherwise create the file with its own
  // default mode. The zero-length file it leaves counts as an empty database for SQLite.
  create_private_file(index_path);
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(index_path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails. It carries the message, so the
    // text is copied before the handle is closed; only when there is no handle does the code's
    // general text serve.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return fail(fmt::format("{}: {}", text, index_path.string()));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kIndexBusyTimeoutMs);
  // The flag is looked up once, when the connection opens, and its address stays registered with
  // SQLite, so it must remain alive while the connection runs statements. Without a current flag
  // no handler is installed and statements cannot be stopped this way.
  if (const std::atomic<bool>* stop = current_stop_flag()) {
    sqlite3_progress_handler(db, kStopCheckSteps, stop_progress_handler,
                             const_cast<void*>(static_cast<const void*>(stop)));
  }
  return SqliteConnection(db);
}

// [SECTION] Transaction

Result<IndexTransaction> IndexTransaction::begin(SqliteConnection& conn) {
  // A deferred transaction takes no lock yet, so a wait for another connection, or a busy error,
  // comes from a later statement and not from here.
  auto r = conn.execute_batch("BEGIN DEFERRED");
  if (!r) return fail(r.error());
  return IndexTransaction(&conn);
}

void IndexTransaction::rollback() noexcept {
  // When SQLite has already ended the transaction itself, a ROLLBACK would be an error, hence the
  // test. Clearing conn_ turns later calls, the destructor's included, into no-ops.
  if (conn_ && conn_->in_transaction()) {
    (void)conn_->execute_batch("ROLLBACK");
  }
  conn_ = nullptr;
}

Result<void> commit_index_transaction(IndexTransaction& tx) {
  // The transaction must still be open for its owner: after a commit, a rollback or a move, conn_
  // is null and there is no connection to commit on.
  assert(tx.conn_ != nullptr);
  SqliteConnection& conn = *tx.conn_;
  // The result is kept while rollback() runs. After a successful COMMIT the connection is back in
  // autocommit mode and rollback() only clears conn_; after one that failed as busy it really
  // rolls back, and the commit's error is still the one returned.
  auto r = conn.execute_batch("COMMIT");
  tx.rollback();  // a failed commit may leave the transaction open; nothing stays half-done
  if (!r) return fail(r.error());
  return {};
}

// [SECTION] Params

SqlParam SqlParam::of_u64(std::uint64_t v) {
  // 9223372036854775807 still fits a signed integer and is bound as one; 9223372036854775808 is
  // the first value kept as LargeUnsigned.
  if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return of(static_cast<std::int64_t>(v));
  }
  return {Kind::LargeUnsigned, v, 0, {}};
}

namespace {

// Binds one value to the 1-based index. lifetime matters for Text and Blob only: SQLITE_TRANSIENT
// makes SQLite copy the bytes, SQLITE_STATIC makes it keep the pointer.
int bind_one(sqlite3_stmt* stmt, int index, const SqlParam& p, sqlite3_destructor_type lifetime) {
  switch (p.kind) {
    case SqlParam::Kind::Null:
      return sqlite3_bind_null(stmt, index);
    case SqlParam::Kind::Integer:
      // The cast restores the sign: -1 is held as 2^64-1 and bound as -1 again.
      return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(p.integer));
    case SqlParam::Kind::LargeUnsigned: {
      // The largest value, 18446744073709551615, has 20 digits, so 24 bytes suffice and the
      // conversion cannot fail. The buffer is local, so its text is copied whatever lifetime says.
      char buf[24];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, p.integer);
      (void)ec;
      return sqlite3_bind_text(stmt, index, buf, static_cast<int>(end - buf), SQLITE_TRANSIENT);
    }
    case SqlParam::Kind::Real:
      return sqlite3_bind_double(stmt, index, p.real);
    case SqlParam::Kind::Text:
      return sqlite3_bind_text64(stmt, index, p.bytes.data(), p.bytes.size(), lifetime, SQLITE_UTF8);
    case SqlParam::Kind::Blob:
      // An empty byte string is an empty blob, never null: SQLite needs a non-null pointer for that.
      return sqlite3_bind_blob64(stmt, index, p.bytes.empty() ? "" : p.bytes.data(), p.bytes.size(), lifetime);
  }
  return SQLITE_MISUSE;
}

}  // namespace

Result<void> bind_params(Statement& stmt, std::span<const SqlParam> params) {
  const auto needed = static_cast<std::size_t>(stmt.parameter_count());
  // The count is compared before anything is bound, since SQLite would silently treat a parameter
  // left unbound as null.
  if (params.size() != needed) return fail(parameter_count_error(params.size(), needed));
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1, so params[0] goes to ?1. A failure midway leaves the
    // earlier values bound.
    if (bind_one(stmt.get(), static_cast<int>(i + 1), params[i], SQLITE_TRANSIENT) != SQLITE_OK) {
      return fail(stmt.error_text());
    }
  }
  return {};
}

Result<void> bind_param_static(Statement& stmt, int index, const SqlParam& value) {
  if (bind_one(stmt.get(), index, value, SQLITE_STATIC) != SQLITE_OK) return fail(stmt.error_text());
  return {};
}

Result<std::int64_t> execute_prepared(Statement& stmt) {
  sqlite3_stmt* s = stmt.get();
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) {
    sqlite3_reset(s);
    // The count belongs to the connection and comes from its latest insert, update or delete; the
    // reset before it does not alter it.
    return static_cast<std::int64_t>(sqlite3_changes64(sqlite3_db_handle(s)));
  }
  if (rc == SQLITE_ROW) {
    sqlite3_reset(s);
    // One row has already been produced here, so the statement did run up to that point before
    // being reset.
    return fail(kExecuteReturnedResultsText);
  }
  Error e = sqlite_error_code(sqlite3_db_handle(s), rc);
  sqlite3_reset(s);
  return fail(std::move(e));
}

Result<std::int64_t> execute_with_params(SqliteConnection& conn, std::string_view sql,
                                         std::span<const SqlParam> params) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return fail(stmt.error());
  // On every return from here on, the statement goes back to the cache, which resets it and clears
  // its bindings.
  if (auto b = bind_params(*stmt, params); !b) return fail(b.error());
  return execute_prepared(*stmt);
}

// After true the row stays readable until the next call, which also ends the life of views taken
// from it. After false the statement is reset, so a further call would start the query again from
// its first row.
Result<bool> sqlite_rows_advance(Statement& stmt) {
  sqlite3_stmt* s = stmt.get();
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    sqlite3_reset(s);
    return false;
  }
  Error e = sqlite_error_code(sqlite3_db_handle(s), rc);
  sqlite3_reset(s);
  return fail(std::move(e));
}

Result<std::string> query_capture_value(Statement& stmt, std::span<const SqlParam> params) {
  if (auto b = bind_params(stmt, params); !b) return fail(b.error());
  auto row = sqlite_rows_advance(stmt);
  if (!row) return fail(row.error());
  if (!*row) return fail(kQueryReturnedNoRowsText);
  // The text is copied into a string before the reset, which would invalidate a view. A failed
  // read passes through the same reset and is returned as the error; further rows are not looked
  // at.
  auto value = column_text(stmt, 0);
  stmt.reset();
  return value;
}

// [SECTION] Columns

std::string_view column_type_name(const Statement& stmt, int index) {
  switch (sqlite3_column_type(stmt.get(), index)) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

namespace {

std::string_view column_name(const Statement& stmt, int index) {
  const char* name = sqlite3_column_name(stmt.get(), index);
  return name ? name : "";
}

Error invalid_type_error(const Statement& stmt, int index) {
  // An index outside the result has neither a type nor a name to print, so it gets its own message
  // before either is asked for.
  if (index < 0 || index >= sqlite3_column_count(stmt.get())) {
    return Error(fmt::format("Invalid column index: {}", index));
  }
  return Error(fmt::format("Invalid column type {} at index: {}, name: {}", column_type_name(stmt, index), index,
                           column_name(stmt, index)));
}

Error out_of_range_error(const Statement& stmt, int index, std::int64_t v) {
  return Error(fmt::format("Integer {} out of range at index: {}, name: {}", v, index, column_name(stmt, index)));
}

bool is_null(const Statement& stmt, int index) { return sqlite3_column_type(stmt.get(), index) == SQLITE_NULL; }

template <class T>
Result<T> column_ranged(const Statement& stmt, int index) {
  auto v = column_i64(stmt, index);
  if (!v) return fail(v.error());
  // The sign is tested first so that the cast to unsigned sees no negative value. For a 16-bit
  // result 65535 passes, while 65536 and -1 are reported with their value.
  if (*v < 0 || static_cast<std::uint64_t>(*v) > std::numeric_limits<T>::max()) {
    return fail(out_of_range_error(stmt, index, *v));
  }
  return static_cast<T>(*v);
}

template <class T>
Result<std::optional<T>> column_opt_ranged(const Statement& stmt, int index) {
  // Only null becomes none; a value of the wrong type or out of range is still an error.
  if (is_null(stmt, index)) return std::optional<T>{};
  auto v = column_ranged<T>(stmt, index);
  if (!v) return fail(v.error());
  return std::optional<T>(*v);
}

}  // namespace

Result<std::int64_t> column_i64(const Statement& stmt, int index) {
  // The storage class is tested because SQLite would otherwise convert: the text "12" would be
  // read as 12 and the text "abc" as 0, hiding a wrong column.
  if (sqlite3_column_type(stmt.get(), index) != SQLITE_INTEGER) return fail(invalid_type_error(stmt, index));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt.get(), index));
}

Result<std::uint32_t> column_u32(const Statement& stmt, int index) { return column_ranged<std::uint32_t>(stmt, index); }

Result<std::uint16_t> column_u16(const Statement& stmt, int index) { return column_ranged<std::uint16_t>(stmt, index); }

Result<std::optional<std::uint32_t>> column_opt_u32(const Statement& stmt, int index) {
  return column_opt_ranged<std::uint32_t>(stmt, index);
}

Result<std::optional<std::uint16_t>> column_opt_u16(const Statement& stmt, int index) {
  return column_opt_ranged<std::uint16_t>(stmt, index);
}

Result<bool> column_nonzero(const Statement& stmt, int index) {
  auto v = column_i64(stmt, index);
  if (!v) return fail(v.error());
  // Any integer other than 0 counts, negative ones too; null fails in column_i64 and is not taken
  // as false.
  return *v != 0;
}

Result<std::string_view> column_text_view(const Statement& stmt, int index) {
  if (sqlite3_column_type(stmt.get(), index) != SQLITE_TEXT) return fail(invalid_type_error(stmt, index));
  // The text is fetched before its length, so that sqlite3_column_bytes counts the bytes of the
  // UTF-8 form just returned. That length also keeps zero bytes inside the text, where a C string
  // would end.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), index));
  const int n = sqlite3_column_bytes(stmt.get(), index);
  std::string_view view(p ? p : "", p ? static_cast<std::size_t>(n) : 0);
  // SQLite stores text without checking its encoding, so the check happens here, and the readers
  // built on this view inherit it.
  if (!text::is_valid_utf8(view)) {
    return fail(fmt::format("Invalid UTF-8 text at index: {}, name: {}", index, column_name(stmt, index)));
  }
  return view;
}

Result<std::optional<std::string_view>> column_opt_text_view(const Statement& stmt, int index) {
  if (is_null(stmt, index)) return std::optional<std::string_view>{};
  auto v = column_text_view(stmt, index);
  if (!v) return fail(v.error());
  return std::optional<std::string_view>(*v);
}

Result<std::string> column_text(const Statement& stmt, int index) {
  auto v = column_text_view(stmt, index);
  if (!v) return fail(v.error());
  return std::string(*v);
}

Result<std::optional<std::string>> column_opt_text(const Statement& stmt, int index) {
  if (is_null(stmt, index)) return std::optional<std::string>{};
  auto v = column_text(stmt, index);
  if (!v) return fail(v.error());
  return std::optional<std::string>(std::move(*v));
}

Result<std::span<const std::uint8_t>> column_blob_view(const Statement& stmt, int index) {
  if (sqlite3_column_type(stmt.get(), index) != SQLITE_BLOB) return fail(invalid_type_error(stmt, index));
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt.get(), index));
  const int n = sqlite3_column_bytes(stmt.get(), index);
  // SQLite returns a null pointer for a blob of length zero, so that case is an empty value and
  // not an error.
  if (!p || n <= 0) return std::span<const std::uint8_t>{};
  return std::span<const std::uint8_t>(p, static_cast<std::size_t>(n));
}

Result<std::vector<std::uint8_t>> column_blob(const Statement& stmt, int index) {
  auto v = column_blob_view(stmt, index);
  if (!v) return fail(v.error());
  return std::vector<std::uint8_t>(v->begin(), v->end());
}

Result<std::optional<std::vector<std::uint8_t>>> column_opt_blob(const Statement& stmt, int index) {
  // Null gives none, while an empty blob gives a present but empty vector, which keeps the
  // distinction that bind_one makes when writing.
  if (is_null(stmt, index)) return std::optional<std::vector<std::uint8_t>>{};
  auto v = column_blob(stmt, index);
  if (!v) return fail(v.error());
  return std::optional<std::vector<std::uint8_t>>(std::move(*v));
}

}  // namespace pcap
