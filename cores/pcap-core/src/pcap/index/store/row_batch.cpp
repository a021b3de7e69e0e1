#include "pcap/index/store/row_batch.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace pcap {

// What the SQL function reads: the rows of the write under way, none between writes.
struct RowBatchWriter::State {
  std::span<const BatchedRow> rows;
  std::size_t last = 0;  // the row found last: the statement meets the rows in order, several times each
};

namespace {

constexpr const char* kBatchFunction = "tindral_batch_value";

// Groups of fewer rows than this in a slice are written one by one: a batch statement scans the whole range
// between its first and last row, which a handful of rows does not repay.
constexpr std::size_t kMinBatchRows = 8;

void result_param(sqlite3_context* ctx, const SqlParam& p) {
  switch (p.kind) {
    case SqlParam::Kind::Null:
      return sqlite3_result_null(ctx);
    case SqlParam::Kind::Integer:
      return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(p.integer));
    case SqlParam::Kind::LargeUnsigned: {
      // As bind_params binds it: the decimal text.
      char buf[24];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, p.integer);
      (void)ec;
      return sqlite3_result_text(ctx, buf, static_cast<int>(end - buf), SQLITE_TRANSIENT);
    }
    case SqlParam::Kind::Real:
      return sqlite3_result_double(ctx, p.real);
    case SqlParam::Kind::Text:
      return sqlite3_result_text64(ctx, p.bytes.data(), p.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
    case SqlParam::Kind::Blob:
      // An empty byte string is an empty blob, never null, as when bound.
      return sqlite3_result_blob64(ctx, p.bytes.empty() ? "" : p.bytes.data(), p.bytes.size(), SQLITE_STATIC);
  }
  sqlite3_result_error(ctx, "unknown value kind", -1);
}

// tindral_batch_value(packet_number, k): the row's groups for k = 0, its value of parameter ?k for k >= 1;
// null and groups 0 for a packet the write does not hold.
void batch_value(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto* holder = static_cast<const std::shared_ptr<RowBatchWriter::State>*>(sqlite3_user_data(ctx));
  if (argc != 2 || holder == nullptr || *holder == nullptr) return sqlite3_result_error(ctx, "no batch write", -1);
  RowBatchWriter::State& state = **holder;
  const std::span<const BatchedRow> rows = state.rows;
  const sqlite3_int64 number = sqlite3_value_int64(argv[0]);
  const sqlite3_int64 k = sqlite3_value_int64(argv[1]);
  auto it = rows.begin() + static_cast<std::ptrdiff_t>(std::min(state.last, rows.size()));
  if (it == rows.end() || it->packet_number != number) {
    if (it != rows.end() && it->packet_number < number && it + 1 != rows.end() && (it + 1)->packet_number >= number) {
      ++it;
    } else {
      it = std::lower_bound(rows.begin(), rows.end(), number,
                            [](const BatchedRow& r, sqlite3_int64 n) { return r.packet_number < n; });
    }
  }
  const bool found = it != rows.end() && it->packet_number == number;
  state.last = static_cast<std::size_t>(it - rows.begin());
  if (k == 0) return sqlite3_result_int64(ctx, found ? static_cast<sqlite3_int64>(it->groups) : 0);
  if (!found || k < 0 || static_cast<std::size_t>(k) > it->params.size()) return sqlite3_result_null(ctx);
  result_param(ctx, it->params[static_cast<std::size_t>(k - 1)]);
}

void destroy_holder(void* p) { delete static_cast<std::shared_ptr<RowBatchWriter::State>*>(p); }

}  // namespace

std::string RowBatchWriter::batch_sql(std::string_view row_sql, unsigned groups) {
  const std::size_t where = row_sql.rfind(" where ");
  const std::string_view set = row_sql.substr(0, where);
  std::string sql;
  sql.reserve(set.size() * 3);
  for (std::size_t i = 0; i < set.size();) {
    if (set[i] != '?') {
      sql += set[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < set.size() && set[end] >= '0' && set[end] <= '9') ++end;
    sql += fmt::format("{}(packet_number,{})", kBatchFunction, set.substr(i + 1, end - i - 1));
    i = end;
  }
  sql += fmt::format(" where packet_number between ?1 and ?2 and {}(packet_number,0)={}", kBatchFunction, groups);
  return sql;
}

RowBatchWriter::RowBatchWriter(SqliteConnection& conn, RowSql row_sql) : conn_(conn), row_sql_(std::move(row_sql)) {
  auto state = std::make_shared<State>();
  auto* holder = new std::shared_ptr<State>(state);
  // SQLite owns the holder from here (destroy_holder runs when the function is replaced or the connection
  // closes, and also when the registration fails); direct-only, so no view or trigger of a file can call it.
  const int rc = sqlite3_create_function_v2(conn_.handle(), kBatchFunction, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                            holder, batch_value, nullptr, nullptr, destroy_holder);
  if (rc == SQLITE_OK) state_ = std::move(state);
}

RowBatchWriter::~RowBatchWriter() {
  if (state_) state_->rows = {};
}

Result<void> RowBatchWriter::write(std::span<const BatchedRow> rows) {
  std::map<unsigned, std::size_t> counts;
  for (const BatchedRow& r : rows) ++counts[r.groups];
  // The function finds a row by its number: the numbers must be strictly ascending.
  const bool ascending = std::ranges::adjacent_find(rows, [](const BatchedRow& a, const BatchedRow& b) {
                           return a.packet_number >= b.packet_number;
                         }) == rows.end();
  const auto one_by_one = [&](const BatchedRow& r) -> Result<void> {
    auto done = execute_with_params(conn_, row_sql_(r.groups), r.params);
    if (!done) return fail(done.error());
    return {};
  };
  for (const auto& [groups, count] : counts) {
    if (!state_ || !ascending || count < kMinBatchRows) {
      for (const BatchedRow& r : rows) {
        if (r.groups != groups) continue;
        if (auto w = one_by_one(r); !w) return w;
      }
      continue;
    }
    std::int64_t lo = 0, hi = 0;
    bool first = true;
    for (const BatchedRow& r : rows) {
      if (r.groups != groups) continue;
      if (first) lo = r.packet_number;
      hi = r.packet_number;
      first = false;
    }
    auto [slot, added] = batch_sql_.try_emplace(groups);
    if (added) slot->second = batch_sql(row_sql_(groups), groups);
    state_->rows = rows;
    state_->last = 0;
    const SqlParam range[] = {SqlParam::of(lo), SqlParam::of(hi)};
    auto done = execute_with_params(conn_, slot->second, range);
    state_->rows = {};
    if (!done) return fail(done.error());
    if (static_cast<std::size_t>(*done) != count) {
      return fail(fmt::format("batch write changed {} rows of {}", *done, count));
    }
  }
  return {};
}

}  // namespace pcap
