// The capture summary (packet counts, durations, the timestamp scale, the ten most frequent protocols) and the
// two timestamp routines it shares with the capture analysis: the first and last packets' ticks and the
// timeline span. Timestamps are whole ticks (seconds x resolution + fraction) in 128-bit arithmetic, so nothing
// is lost before the final division.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/summary_records.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// Seconds x resolution + fraction: at most about 2^64, so 128 bits never overflow.
__extension__ typedef unsigned __int128 TimestampTicks;

// The ticks of the lowest- and of the highest-numbered packet.
struct FirstLastTicks {
  TimestampTicks first = 0;
  TimestampTicks last = 0;
};

// Reads the two column expressions (a seconds and a fraction expression of packets, the system's own texts,
// never outside input) of the first and of the last packet by packet number, each as unsigned 32-bit, and
// turns them into ticks. None for an empty table (the second query is then not run). Fails with the SQLite
// or column error (a negative or too large value, a text).
Result<std::optional<FirstLastTicks>> read_first_last_timestamps(SqliteConnection& conn, std::string_view seconds_expr,
                                                                 std::string_view fraction_expr,
                                                                 std::uint32_t resolution);

// The duration rule: |last - first| / resolution seconds, 0 without packets.
double ticks_duration_seconds(const std::optional<FirstLastTicks>& ticks, std::uint32_t resolution) noexcept;

// The span of the effective timestamps of the lowest- and highest-numbered packets: their absolute difference,
// the first one as the start, width duration / 48 (1.0 when the duration is 0) and 48 buckets. Without packets
// duration and start are 0. Fails with the SQLite or column error.
Result<TimelineSpan> timeline_bucket_span(SqliteConnection& conn, std::uint32_t resolution);

// The summary's counts of rows, one row at a time: the totals, and each protocol's rows and dropped rows.
struct SummaryRowCounts {
  std::int64_t total = 0;
  std::int64_t dropped = 0;
  std::int64_t payload_edited = 0;
  std::int64_t reordered = 0;
  std::map<std::string, ProtocolCount, std::less<>> protocols;
};
void count_summary_row(SummaryRowCounts& counts, std::string_view protocol, bool dropped, bool payload_edited,
                       bool reordered);

// The summary of a capture just imported, from the counts of the rows its import wrote and its facts: what
// read_capture_summary gives of that index while it holds no edit (every row kept, unedited, in packet order, so
// the effective timestamps are the captured ones). Reads nothing.
CaptureSummary imported_capture_summary(const IndexedCapture& capture, SummaryRowCounts counts);

// The summary of the index at capture.index_path, on a connection of its own (closed on every path). Fails with
// the first SQLite error (open, prepare, step, a column of the wrong kind or out of range); no partial summary.
// Reads only.
Result<CaptureSummary> read_capture_summary(const IndexedCapture& capture);

}  // namespace pcap
