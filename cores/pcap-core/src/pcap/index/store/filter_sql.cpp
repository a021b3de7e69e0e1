/*
 * Turns a packet filter into a parameterised condition over the packets table. Selectors that are
 * set add a clause template and, where they carry a value, one text parameter; the builder numbers
 * the placeholders as it goes and joins the clauses with "and" at the end. Values travel only in
 * the parameter list, whose order must be kept up to the binding, because position i belongs to
 * ?{i+1}. Callers take either the full where-clause or the bare condition, then bind and run it
 * with the two statement helpers at the end.
 */
#include "pcap/index/store/filter_sql.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "pcap/index/store/schema.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {
namespace {

// The packet's conversation in both written forms; P folds HTTP and TLS into TCP as the rows' conversation
// key does.
constexpr std::string_view kConvProtocol =
    "(case upper(protocol) when 'HTTP' then 'TCP' when 'TLS' then 'TCP' else upper(protocol) end)";
constexpr std::string_view kConvSource = "(coalesce(src,'') || case when src_port is null then '' else ':' || src_port end)";
constexpr std::string_view kConvDestination =
    "(coalesce(dst,'') || case when dst_port is null then '' else ':' || dst_port end)";

// Keeps clauses and parameters in step: add() pushes one parameter per clause, so the next number
// is the parameter count plus one. add_fixed() takes no value and leaves the numbering alone.
class ClauseBuilder {
 public:
  // The number the next parameter gets.
  std::string next_placeholder() const { return "?" + std::to_string(params_.size() + 1); }

  // Adds a clause whose "{n}" marks stand for the next parameter, then that parameter.
  void add(std::string_view clause_template, std::string param) {
    // The number is taken before the parameter is pushed, and every mark in the template gets the
    // same one. As third parameter, "(src_port={n} or dst_port={n})" becomes "(src_port=?3 or
    // dst_port=?3)", so one bound value serves both places.
    const std::string n = next_placeholder();
    std::string clause;
    clause.reserve(clause_template.size() + 8);
    for (std::size_t i = 0; i < clause_template.size(); ++i) {
      // compare() cuts the range at the end of the template, so a short tail simply does not
      // match. On a match, the 2 added here and the loop's own increment skip the three characters
      // of the mark.
      if (clause_template.compare(i, 3, "{n}") == 0) {
        clause += n;
        i += 2;
      } else {
        clause += clause_template[i];
      }
    }
    clauses_.push_back(std::move(clause));
    params_.push_back(std::move(param));
  }
  void add_fixed(std::string clause) { clauses_.push_back(std::move(clause)); }

  // Consumes the builder, since the parameters are moved out. Clauses are joined with a plain
  // "and", so a template that contains "or" must bring its own parentheses.
  FilterSql finish() && {
    FilterSql out;
    if (!clauses_.empty()) {
      out.where_sql = "where ";
      for (std::size_t i = 0; i < clauses_.size(); ++i) {
        if (i) out.where_sql += " and ";
        out.where_sql += clauses_[i];
      }
    }
    out.params = std::move(params_);
    return out;
  }

 private:
  std::vector<std::string> clauses_;
  std::vector<std::string> params_;
};

// The trimmed text when the field is present and not blank.
std::optional<std::string_view> selector_text(const std::optional<std::string>& field) {
  if (!field) return std::nullopt;
  // The result is a view into the filter's own string, so it is valid only while the filter lives.
  // Callers copy it into a parameter.
  std::string_view t = text::trim_white_space(*field);
  if (t.empty()) return std::nullopt;
  return t;
}

std::string like_pattern(std::string_view t) {
  std::string out;
  out.reserve(t.size() + 2);
  out += '%';
  out += t;
  out += '%';
  return out;
}

// Multiplying by 1.0 forces real division: 5 s and 500000 at a resolution of 1000000 give 5.5,
// where integer division would lose the fraction. The cast is needed because the bound is bound as
// text and the left side is an expression without column affinity; SQLite sorts numbers before
// text, so ">=" would otherwise never hold.
std::string time_clause(std::uint32_t resolution, std::string_view op) {
  std::string s = "(coalesce(edited_timestamp_sec,timestamp_sec)+(coalesce(edited_timestamp_usec,timestamp_usec)*1.0/";
  s += std::to_string(resolution);
  s += "))";
  s += op;
  s += "cast({n} as real)";
  return s;
}

// Tests two spellings, each in both directions, against one parameter: "TCP:a:80<->b:5000" with
// the protocol, and "a:80 <-> b:5000" with spaces and without it. A conversation therefore matches
// whichever end sent the packet.
std::string conversation_clause() {
  const std::string p(kConvProtocol), s(kConvSource), d(kConvDestination);
  const std::string indent = "\n              ";
  return "((" + p + " || ':' || " + s + " || '<->' || " + d + ") like {n}" + indent + "or (" + p + " || ':' || " +
         d + " || '<->' || " + s + ") like {n}" + indent + "or (" + s + " || ' <-> ' || " + d + ") like {n}" +
         indent + "or (" + d + " || ' <-> ' || " + s + ") like {n})";
}

}  // namespace

std::string shortest_fixed_decimal(double value) {
  // Fixed notation without a precision is the shortest text that round-trips; 1e308 needs 309 digits.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  // Tiny values are the longest: 5e-324 needs "0." and 324 decimals, 326 characters, which still
  // fits the buffer along with a sign.
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

bool filter_selects_protocol(const PacketFilter& f) { return selector_text(f.protocol).has_value(); }

FilterSql packet_filter_sql(const PacketFilter& f, std::uint32_t timestamp_resolution) {
  ClauseBuilder b;
  if (auto t = selector_text(f.protocol)) b.add("lower(protocol)=lower({n})", std::string(*t));
  if (auto t = selector_text(f.src)) b.add("src={n}", std::string(*t));
  if (auto t = selector_text(f.dst)) b.add("dst={n}", std::string(*t));
  // Presence decides, not the value, so a port of 0 still gives a clause. Numbers are passed as
  // text like all other parameters.
  if (f.srcPort) b.add("src_port={n}", std::to_string(*f.srcPort));
  if (f.dstPort) b.add("dst_port={n}", std::to_string(*f.dstPort));
  if (f.anyPort) b.add("(src_port={n} or dst_port={n})", std::to_string(*f.anyPort));
  if (f.mark) b.add("mark={n}", std::string(packet_mark_text(*f.mark)));
  if (f.packetStart) b.add("packet_number>={n}", std::to_string(*f.packetStart));
  if (f.packetEnd) b.add("packet_number<={n}", std::to_string(*f.packetEnd));
  // A bound that is not finite gives no clause. Its text would be "inf" or "nan", which SQLite
  // casts to 0, so an infinite end would turn into "<= 0".
  if (f.timeStartSeconds && std::isfinite(*f.timeStartSeconds)) {
    b.add(time_clause(timestamp_resolution, ">="), shortest_fixed_decimal(*f.timeStartSeconds));
  }
  if (f.timeEndSeconds && std::isfinite(*f.timeEndSeconds)) {
    b.add(time_clause(timestamp_resolution, "<="), shortest_fixed_decimal(*f.timeEndSeconds));
  }
  // An absent flag and false mean the same. A packet counts as edited by its payload, its
  // timestamp seconds or a position that differs from its number.
  if (f.editedOnly.value_or(false)) {
    b.add_fixed("(edited_payload is not null or edited_timestamp_sec is not null or edit_order != packet_number)");
  }
  if (f.droppedOnly.value_or(false)) b.add_fixed("mark='drop'");
  if (auto t = selector_text(f.endpoint)) {
    b.add("(src like {n} or dst like {n} or (src || ':' || coalesce(src_port,'')) like {n} or (dst || ':' || "
          "coalesce(dst_port,'')) like {n})",
          like_pattern(*t));
  }
  if (auto t = selector_text(f.conversation)) b.add(conversation_clause(), like_pattern(*t));
  if (auto t = selector_text(f.text)) {
    b.add("(src like {n} or dst like {n} or info like {n} or protocol like {n} or cast(packet_number as text) like "
          "{n})",
          like_pattern(*t));
  }
  return std::move(b).finish();
}

Result<FilterSql> filter_condition_sql(SqliteConnection& conn, const PacketFilter& filter) {
  auto resolution = read_timestamp_resolution(conn);
  if (!resolution) return fail(resolution.error());
  FilterSql sql = packet_filter_sql(filter, *resolution);
  constexpr std::string_view where = "where ";
  // Only the leading keyword is cut, so "where src=?1" becomes "src=?1" and the placeholder
  // numbers still fit the parameters.
  if (sql.where_sql.starts_with(where)) {
    sql.where_sql.erase(0, where.size());
  } else if (sql.where_sql.empty()) {
    sql.where_sql = "1=1";
  }
  return sql;
}

bool packet_filter_is_empty(const PacketFilter& f) {
  // Must cover every selector that can add a clause. for_each_rewrite_target takes true as leave
  // to visit the whole capture without a where-clause, so a new selector left out here would make
  // a filtered rewrite touch all packets.
  return !selector_text(f.protocol) && !selector_text(f.src) && !selector_text(f.dst) && !selector_text(f.endpoint) &&
         !selector_text(f.conversation) && !selector_text(f.text) && !f.srcPort && !f.dstPort && !f.anyPort &&
         !f.mark && !f.packetStart && !f.packetEnd && !f.timeStartSeconds && !f.timeEndSeconds &&
         !f.editedOnly.value_or(false) && !f.droppedOnly.value_or(false);
}

Result<void> bind_text_params(Statement& stmt, const std::vector<std::string>& texts) {
  std::vector<SqlParam> params;
  params.reserve(texts.size());
  for (const auto& t : texts) params.push_back(SqlParam::text(t));
  return bind_params(stmt, params);
}

Result<std::int64_t> query_count_with_text_params(Statement& stmt, const std::vector<std::string>& texts) {
  if (auto b = bind_text_params(stmt, texts); !b) return fail(b.error());
  auto row = sqlite_rows_advance(stmt);
  if (!row) return fail(row.error());
  if (!*row) return fail(kQueryReturnedNoRowsText);
  // The value is read before the reset, which ends the current row. A failed column read is also
  // carried in `count`, so the statement is reset in that case too.
  auto count = column_i64(stmt, 0);
  stmt.reset();
  return count;
}

}  // namespace pcap
