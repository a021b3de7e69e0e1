/*
 * Builds a capture's summary along two routes that meet in the same helpers: one reads a stored
 * index through SQLite, the other takes row counts already gathered and the capture's facts. Both
 * put the counts in first and the durations last, because finish_summary derives the kept packets
 * and the time scale from values set before it. Timestamps stay whole ticks until one final
 * division turns them into seconds. The timeline span reuses the same first-and-last read on the
 * effective timestamps.
 */
#include "pcap/index/store/summary.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <utility>

namespace pcap {
namespace {

constexpr std::size_t kTopProtocols = 10;

// The first row of a statement without parameters, its two columns read by `read`. The parameter-count error
// when the statement expects parameters, the no-rows error when it gives no row.
template <class T, class Read>
Result<std::pair<T, T>> first_row_pair(Statement& stmt, Read read) {
  if (stmt.parameter_count() != 0) return fail(parameter_count_error(0, static_cast<std::size_t>(stmt.parameter_count())));
  auto row = sqlite_rows_advance(stmt);
  if (!row) return fail(row.error());
  if (!*row) return fail(kQueryReturnedNoRowsText);
  auto a = read(stmt, 0);
  // When the first column failed, its error is copied into b and the second column is not read.
  auto b = a ? read(stmt, 1) : decltype(a)(a);
  // Only one row is taken, so the statement is still in the middle of its walk. Resetting it ahead
  // of both error checks keeps a cached statement from staying open on that row.
  stmt.reset();
  if (!a) return fail(a.error());
  if (!b) return fail(b.error());
  return std::pair<T, T>{*a, *b};
}

Result<std::pair<std::uint32_t, std::uint32_t>> query_u32_pair(SqliteConnection& conn, const std::string& sql) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return fail(stmt.error());
  return first_row_pair<std::uint32_t>(*stmt, column_u32);
}

// The seconds are widened before the multiplication, which would wrap in 32 bits: 5,000 s at
// resolution 1,000,000 with fraction 250,000 gives 5,000,250,000 ticks, already above 2^32.
TimestampTicks ticks_of(std::pair<std::uint32_t, std::uint32_t> ts, std::uint32_t resolution) {
  return TimestampTicks{ts.first} * resolution + ts.second;
}

constexpr std::string_view kCapturedSeconds = "timestamp_sec";
constexpr std::string_view kCapturedFraction = "timestamp_usec";
// Each half falls back to its captured column on its own, so a row whose edited columns are null
// yields its captured time.
constexpr std::string_view kEffectiveSeconds = "coalesce(edited_timestamp_sec,timestamp_sec)";
constexpr std::string_view kEffectiveFraction = "coalesce(edited_timestamp_usec,timestamp_usec)";

// The counts into the summary: the totals, and the ten most frequent protocols; among equal counts the protocol
// texts in byte order, as the map holds them.
void take_row_counts(CaptureSummary& s, SummaryRowCounts&& counts) {
  s.total_packets = counts.total;
  s.dropped_packets = counts.dropped;
  s.payload_edited_packets = counts.payload_edited;
  s.reordered_packets = counts.reordered;
  for (auto& [text, count] : counts.protocols) s.top_protocols.push_back(std::move(count));
  // The sort has to be stable to keep the map's order among equal counts: dns 5, tcp 5, udp 9
  // becomes udp, dns, tcp.
  std::ranges::stable_sort(s.top_protocols, std::ranges::greater{}, &ProtocolCount::packets);
  // The cut follows the sort and touches only this list, so the totals still include the packets
  // of protocols beyond the tenth.
  if (s.top_protocols.size() > kTopProtocols) s.top_protocols.resize(kTopProtocols);
}

// The totals and the protocols' counts of `s`, from one walk over the rows: a row carries its preview and its
// edited bytes, so every further walk, or an index's lookups back into the table, reads all of its pages again.
Result<void> count_rows(SqliteConnection& conn, CaptureSummary& s) {
  // The column order must match the indexes read below. In SQLite a comparison with null yields
  // null, which sqlite3_column_int reads as 0, so a null mark would count as not dropped.
  auto rows =
      conn.prepare_cached("select protocol,mark='drop',edited_payload is not null,edit_order!=packet_number from packets");
  if (!rows) return fail(rows.error());
  SummaryRowCounts counts;
  for (;;) {
    auto more = sqlite_rows_advance(*rows);
    if (!more) return fail(more.error());
    if (!*more) break;
    auto protocol = column_text_view(*rows, 0);
    if (!protocol) {
      // Leaving the loop early would keep the cached statement on its current row, so it is reset
      // first.
      rows->reset();
      return fail(protocol.error());
    }
    count_summary_row(counts, *protocol, sqlite3_column_int(rows->get(), 1) != 0,
                      sqlite3_column_int(rows->get(), 2) != 0, sqlite3_column_int(rows->get(), 3) != 0);
  }
  // The summary is filled only after the whole walk succeeded; an error above leaves its counts
  // untouched.
  take_row_counts(s, std::move(counts));
  return {};
}

// The summary's duration fields and kept packets, once the counts and both pairs of first and last ticks are in.
void finish_summary(CaptureSummary& s, const std::optional<FirstLastTicks>& captured,
                    const std::optional<FirstLastTicks>& effective) {
  s.captured_duration_seconds = ticks_duration_seconds(captured, s.timestamp_resolution);
  s.effective_duration_seconds = ticks_duration_seconds(effective, s.timestamp_resolution);
  // The scale stays empty when the captured duration is 0, which would be a zero divisor, or when
  // both durations agree. For example, 10 s captured and 25 s effective give 2.5.
  if (s.captured_duration_seconds > 0 &&
      std::fabs(s.effective_duration_seconds - s.captured_duration_seconds) > std::numeric_limits<double>::epsilon())
    s.time_scale = s.effective_duration_seconds / s.captured_duration_seconds;
  s.kept_packets = s.dropped_packets > s.total_packets ? 0 : s.total_packets - s.dropped_packets;
}

}  // namespace

void count_summary_row(SummaryRowCounts& counts, std::string_view protocol, bool dropped, bool payload_edited,
                       bool reordered) {
  ++counts.total;
  counts.dropped += dropped ? 1 : 0;
  counts.payload_edited += payload_edited ? 1 : 0;
  counts.reordered += reordered ? 1 : 0;
  // The map's transparent comparison looks the view up without building a string. Strings are made
  // only for a protocol's first row, and the key and the record each own a copy, so the view need
  // not outlive this call.
  auto at = counts.protocols.find(protocol);
  if (at == counts.protocols.end()) {
    at = counts.protocols.emplace(std::string(protocol), ProtocolCount{std::string(protocol), 0, 0}).first;
  }
  ++at->second.packets;
  at->second.dropped += dropped ? 1 : 0;
}

CaptureSummary imported_capture_summary(const IndexedCapture& capture, SummaryRowCounts counts) {
  CaptureSummary s;
  // As the stored captures value reads back: a resolution of 0 is the default one.
  const std::uint32_t resolution = capture.facts.timestamp_resolution;
  // ticks_duration_seconds later divides by this value, so the replacement has to happen before
  // any ticks are computed.
  s.timestamp_resolution = resolution == 0 ? kDefaultTimestampResolution : resolution;
  take_row_counts(s, std::move(counts));
  std::optional<FirstLastTicks> ticks;
  // Without counted rows the ticks stay empty and both durations become 0, whatever the facts
  // hold. With rows, a missing seconds or fraction fact is taken as 0.
  if (s.total_packets > 0) {
    const CaptureFacts& f = capture.facts;
    const auto at = [&](const std::optional<std::uint32_t>& sec, const std::optional<std::uint32_t>& frac) {
      return ticks_of({sec.value_or(0), frac.value_or(0)}, s.timestamp_resolution);
    };
    ticks = FirstLastTicks{at(f.first_timestamp_sec, f.first_timestamp_usec),
                           at(f.last_timestamp_sec, f.last_timestamp_usec)};
  }
  // Passing the same ticks twice makes the two durations equal, which also leaves the time scale
  // empty.
  finish_summary(s, ticks, ticks);
  return s;
}

Result<std::optional<FirstLastTicks>> read_first_last_timestamps(SqliteConnection& conn, std::string_view seconds_expr,
                                                                 std::string_view fraction_expr,
                                                                 std::uint32_t resolution) {
  const std::string columns = std::string(seconds_expr) + "," + std::string(fraction_expr);
  auto first = query_u32_pair(conn, "select " + columns + " from packets order by packet_number asc limit 1");
  if (!first) {
    // Only the no-rows error stands for an empty table; other errors are passed on. After a first
    // row was found, a missing last row is treated as a failure too. With a single packet both
    // queries return the same row, and the duration is 0.
    if (is_no_rows_error(first.error())) return std::optional<FirstLastTicks>{};
    return fail(first.error());
  }
  auto last = query_u32_pair(conn, "select " + columns + " from packets order by packet_number desc limit 1");
  if (!last) return fail(last.error());
  return std::optional<FirstLastTicks>{FirstLastTicks{ticks_of(*first, resolution), ticks_of(*last, resolution)}};
}

double ticks_duration_seconds(const std::optional<FirstLastTicks>& ticks, std::uint32_t resolution) noexcept {
  if (!ticks) return 0;
  // The pair is ordered by packet number, not by time, so the last packet may be the earlier one.
  // The ticks are unsigned and a plain subtraction would wrap; first 7,000,000 and last 4,000,000
  // at resolution 1,000,000 give 3 s.
  const TimestampTicks gap = ticks->last >= ticks->first ? ticks->last - ticks->first : ticks->first - ticks->last;
  return static_cast<double>(gap) / static_cast<double>(resolution);
}

Result<TimelineSpan> timeline_bucket_span(SqliteConnection& conn, std::uint32_t resolution) {
  auto ticks = read_first_last_timestamps(conn, kEffectiveSeconds, kEffectiveFraction, resolution);
  if (!ticks) return fail(ticks.error());
  TimelineSpan span;
  span.duration_seconds = ticks_duration_seconds(*ticks, resolution);
  span.start_seconds = *ticks ? static_cast<double>((*ticks)->first) / static_cast<double>(resolution) : 0.0;
  // A duration of 96 s gives buckets 2 s wide. A zero duration gets width 1.0, so the width is
  // never 0 for lack of a span.
  span.bucket_width_seconds = span.duration_seconds > 0 ? span.duration_seconds / 48.0 : 1.0;
  span.bucket_count = 48;
  return span;
}

Result<CaptureSummary> read_capture_summary(const IndexedCapture& capture) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  CaptureSummary s;
  // The resolution is read before any timestamps because both the tick conversion and the
  // durations depend on it.
  auto resolution = read_timestamp_resolution(*conn);
  if (!resolution) return fail(resolution.error());
  s.timestamp_resolution = *resolution;

  if (auto counted = count_rows(*conn, s); !counted) return fail(counted.error());

  auto captured = read_first_last_timestamps(*conn, kCapturedSeconds, kCapturedFraction, s.timestamp_resolution);
  if (!captured) return fail(captured.error());
  auto effective = read_first_last_timestamps(*conn, kEffectiveSeconds, kEffectiveFraction, s.timestamp_resolution);
  if (!effective) return fail(effective.error());
  finish_summary(s, *captured, *effective);
  return s;
}

}  // namespace pcap
