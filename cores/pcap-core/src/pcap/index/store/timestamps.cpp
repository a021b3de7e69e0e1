// Timestamp arithmetic and the two timestamp passes (see timestamps.hpp for the contracts).
#include "pcap/index/store/timestamps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/index/store/schema.hpp"

namespace pcap {
namespace {

// Written as the sum of two halves because shifting 1 by 127 would not fit the signed 128-bit
// type: (2^126 - 1) + 2^126 is 2^127 - 1.
constexpr TickCount kTickMax = (TickCount{1} << 126) - 1 + (TickCount{1} << 126);
constexpr TickCount kTickMin = -kTickMax - 1;
constexpr double kTwoTo127 = 1.7014118346046923e38;  // 2^127

// A finite, already rounded double as a tick count, clamped to the 128-bit range.
TickCount clamp_to_ticks(double whole) noexcept {
  // Converting a double outside the target range is undefined, so both ends are caught first. The
  // upper test includes 2^127, which is one above the maximum, while -2^127 is exactly the minimum
  // and may be converted. NaN would pass both tests, so callers must rule it out.
  if (whole >= kTwoTo127) return kTickMax;
  if (whole < -kTwoTo127) return kTickMin;
  return static_cast<TickCount>(whole);
}

// std::round rounds halves away from zero, as every rounding here must.
double round_half_away(double x) noexcept { return std::round(x); }

const char* const kScaledOutsideText = "scaled timestamp is outside the pcap range";

}  // namespace

// The members are filled by position, so this list must follow their declared order; two
// neighbours of the same type could be swapped without a compile error. A factor and a target
// duration may both be carried along, and resolve_scale_factor decides between them.
TimestampEditParams timestamp_edit_params(const action::TimestampScale& scale, const PacketFilter& filter) {
  return TimestampEditParams{scale.factor, scale.target_duration_seconds, scale.offset_seconds,
                             scale.set_first_timestamp_seconds, filter, scale.normalize_to_zero};
}

Result<TickCount> seconds_to_ticks(std::uint32_t resolution, double seconds) {
  if (!std::isfinite(seconds)) return fail(make_invalid_input_error("timestamp seconds must be finite"));
  // Finite seconds can still overflow to infinity when multiplied, and the clamp then yields the
  // end of the tick range. At resolution 1,000, 0.0625 s is 62.5 and becomes 63 ticks, and -0.0625
  // s becomes -63.
  return clamp_to_ticks(round_half_away(seconds * static_cast<double>(resolution)));
}

Result<PcapTimestamp> split_pcap_timestamp(TickCount ticks, std::uint32_t resolution) {
  // Negative ticks are refused before the division, which truncates toward zero and would give
  // negative parts.
  if (ticks < 0) return fail(make_invalid_input_error("timestamp cannot be negative"));
  // A resolution of 0 is treated as one tick per second, which avoids a division by zero and
  // leaves no fraction. At resolution 1,000,000, 5,000,250 ticks split into 5 s and fraction 250.
  const TickCount units = resolution == 0 ? 1 : resolution;
  const TickCount seconds = ticks / units;
  const TickCount fraction = ticks % units;
  constexpr TickCount kFieldMax = std::numeric_limits<std::uint32_t>::max();
  if (seconds > kFieldMax || fraction > kFieldMax) {
    return fail(make_invalid_input_error("timestamp exceeds classic pcap field width"));
  }
  return PcapTimestamp{static_cast<std::uint32_t>(seconds), static_cast<std::uint32_t>(fraction)};
}

// A target duration takes precedence over a factor, and with neither the result is 1.0. A target
// of 30 s for a selection lasting 12 s gives 2.5.
Result<double> resolve_scale_factor(std::optional<double> factor, std::optional<double> target_duration_seconds,
                                    double selection_duration_seconds) {
  double resolved = 1.0;
  if (target_duration_seconds) {
    const double target = *target_duration_seconds;
    if (!std::isfinite(target) || target < 0.0) {
      return fail(make_invalid_input_error("target duration must be zero or greater"));
    }
    // A selection of one packet, or of packets sharing one time, has no length to stretch, so a
    // target fails here even when it is 0.
    if (selection_duration_seconds <= std::numeric_limits<double>::epsilon()) {
      return fail(make_invalid_input_error("capture duration is too short to scale by target duration"));
    }
    resolved = target / selection_duration_seconds;
  } else if (factor) {
    resolved = *factor;
  }
  // This covers the computed quotient as well as a given factor: a finite target can still
  // overflow, as 1e308 divided by 0.5 does.
  if (!std::isfinite(resolved) || resolved < 0.0) {
    return fail(make_invalid_input_error("timestamp scale factor must be zero or greater"));
  }
  // -0.0 becomes +0.0 so that no caller ever sees a negative zero factor.
  return resolved == 0.0 ? 0.0 : resolved;
}

namespace {

// Widening comes before the multiplication. With 32-bit inputs the result stays below 2^64, far
// from the limits of the type.
TickCount tick_count(std::uint32_t seconds, std::uint32_t fraction, std::uint32_t resolution) noexcept {
  return static_cast<TickCount>(seconds) * resolution + fraction;
}

constexpr std::string_view kRebuildTimestampUpdateSql =
    "update packets set edited_timestamp_sec=?1, edited_timestamp_usec=?2 where packet_number=?3";
// A conflict updates just the two timestamp columns, so whatever else the packet's existing row
// holds is kept. The packet number is ?1 here but ?3 in the update above, and write_timestamp has
// to bind accordingly.
constexpr std::string_view kManualTimestampUpsertSql =
    "insert into manual_packet_edits\n"
    "(packet_number,edited_timestamp_sec,edited_timestamp_usec)\n"
    "values (?1,?2,?3)\n"
    "on conflict(packet_number) do update set\n"
    "edited_timestamp_sec=excluded.edited_timestamp_sec,\n"
    "edited_timestamp_usec=excluded.edited_timestamp_usec";

Result<void> write_timestamp(Statement& stmt, TimestampDestination destination, std::int64_t packet_number,
                             PcapTimestamp ts) {
  const SqlParam number = SqlParam::of(packet_number);
  const SqlParam seconds = SqlParam::of(static_cast<std::int64_t>(ts.seconds));
  const SqlParam fraction = SqlParam::of(static_cast<std::int64_t>(ts.fraction));
  Result<void> bound;
  // The destination must be the one the statement was prepared for; otherwise the packet number
  // would be bound as a timestamp part.
  if (destination == TimestampDestination::Rebuild) {
    const SqlParam params[] = {seconds, fraction, number};
    bound = bind_params(stmt, params);
  } else {
    const SqlParam params[] = {number, seconds, fraction};
    bound = bind_params(stmt, params);
  }
  if (!bound) return bound;
  auto done = execute_prepared(stmt);
  if (!done) return fail(done.error());
  return {};
}

}  // namespace

// Shifts the selected packets numbered above after_packet by one fixed number of ticks. Rows are
// written one by one and no transaction is opened here, so after an error the earlier rows are
// already written unless the caller rolls them back.
Result<void> apply_insert_delay(SqliteConnection& conn, const PacketFilter& filter, std::uint64_t after_packet,
                                double delay_seconds) {
  PacketFilter selection = filter;
  // Adding 1 to the largest value would wrap to 0 and select from the start, so that value is kept
  // as it is.
  const std::uint64_t start =
      after_packet == std::numeric_limits<std::uint64_t>::max() ? after_packet : after_packet + 1;
  // The later start wins, so the delay never widens the filter: after packet 20, a filter starting
  // at 10 starts at 21, and one starting at 50 stays at 50.
  selection.packetStart = selection.packetStart ? std::max(*selection.packetStart, start) : start;
  // seconds_to_ticks would refuse such a value too, but testing it here gives an error that names
  // the delay, before anything is read.
  if (!std::isfinite(delay_seconds)) return fail(make_invalid_input_error("delay seconds must be finite"));
  auto resolution = read_timestamp_resolution(conn);
  if (!resolution) return fail(resolution.error());
  auto delay = seconds_to_ticks(*resolution, delay_seconds);
  if (!delay) return fail(delay.error());
  // The rows are all collected before the first update, so the writes cannot affect which packets
  // are chosen.
  auto rows = select_effective_timestamps(conn, selection);
  if (!rows) return fail(rows.error());
  auto stmt = conn.prepare_cached(kRebuildTimestampUpdateSql);
  if (!stmt) return fail(stmt.error());
  for (const PacketTimestampRow& row : *rows) {
    TickCount moved = 0;
    // The delay may have been clamped to the end of the 128-bit range, and signed overflow is
    // undefined, hence the checked addition. A sum that fits but is negative, such as 2 s with a
    // delay of -3 s, is refused by split_pcap_timestamp.
    if (__builtin_add_overflow(tick_count(row.timestamp_sec, row.timestamp_usec, *resolution), *delay, &moved)) {
      return fail(make_invalid_input_error("timestamp exceeds classic pcap field width"));
    }
    auto ts = split_pcap_timestamp(moved, *resolution);
    if (!ts) return fail(ts.error());
    if (auto w = write_timestamp(*stmt, TimestampDestination::Rebuild, row.packet_number, *ts); !w) return w;
  }
  return {};
}

// Maps each selected timestamp t to (t - first) x factor + offset + base, where first is the
// earliest one. Packets at 10 s and 14 s with factor 2, offset 1 s and first timestamp 100 s end
// at 101 s and 109 s. As with the delay, rolling back after a failed row is left to the caller.
Result<void> scale_selected_timestamps(SqliteConnection& conn, const TimestampEditParams& params,
                                       TimestampDestination destination) {
  const PacketFilter selection = params.filter.value_or(PacketFilter{});
  auto resolution = read_timestamp_resolution(conn);
  if (!resolution) return fail(resolution.error());
  auto rows = select_original_timestamps(conn, selection);
  if (!rows) return fail(rows.error());
  // An empty selection succeeds before the factor and offset are looked at, and front() below
  // needs at least one element.
  if (rows->empty()) return {};

  std::vector<TickCount> ticks;
  ticks.reserve(rows->size());
  for (const PacketTimestampRow& row : *rows) ticks.push_back(tick_count(row.timestamp_sec, row.timestamp_usec, *resolution));
  TickCount first = ticks.front();
  TickCount last = ticks.front();
  // Packet order need not be time order, so the extremes are searched for. This is what keeps each
  // later difference from first at 0 or above.
  for (TickCount t : ticks) {
    first = std::min(first, t);
    last = std::max(last, t);
  }
  const double duration = static_cast<double>(last - first) / static_cast<double>(*resolution);
  auto factor = resolve_scale_factor(params.factor, params.target_duration_seconds, duration);
  if (!factor) return fail(factor.error());
  auto offset = seconds_to_ticks(*resolution, params.offset_seconds.value_or(0.0));
  if (!offset) return fail(offset.error());
  // The base is where the earliest packet lands before the offset: 0 when normalizing, which
  // overrides a given first timestamp, else that given time, else its own time.
  TickCount base = first;
  if (params.normalize_to_zero) {
    base = 0;
  } else if (params.set_first_timestamp_seconds) {
    auto given = seconds_to_ticks(*resolution, *params.set_first_timestamp_seconds);
    if (!given) return fail(given.error());
    base = *given;
  }
  TickCount anchor = 0;
  if (__builtin_add_overflow(*offset, base, &anchor)) return fail(make_invalid_input_error(kScaledOutsideText));

  auto stmt = conn.prepare_cached(destination == TimestampDestination::Rebuild ? kRebuildTimestampUpdateSql
                                                                               : kManualTimestampUpsertSql);
  if (!stmt) return fail(stmt.error());
  // With factor 1 the differences skip floating point, because a double cannot hold every whole
  // number above 2^53 and ticks could shift.
  const bool identity = *factor == 1.0;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    TickCount delta = ticks[i] - first;  // never negative, at most 2^65
    if (!identity) {
      const double scaled = round_half_away(static_cast<double>(delta) * *factor);
      // A large finite factor can push the product to infinity, which is reported rather than
      // clamped to a tick count.
      if (!std::isfinite(scaled)) return fail(make_invalid_input_error(kScaledOutsideText));
      delta = clamp_to_ticks(scaled);
    }
    TickCount x = 0;
    // A negative offset or first timestamp can bring the result below zero, so the sign is tested
    // along with the overflow.
    if (__builtin_add_overflow(delta, anchor, &x) || x < 0) return fail(make_invalid_input_error(kScaledOutsideText));
    auto ts = split_pcap_timestamp(x, *resolution);
    if (!ts) return fail(ts.error());
    if (auto w = write_timestamp(*stmt, destination, (*rows)[i].packet_number, *ts); !w) return w;
  }
  return {};
}

}  // namespace pcap
