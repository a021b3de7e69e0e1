// Timestamp arithmetic and the two timestamp passes. Timestamps are (seconds, fraction) pairs of unsigned 32-bit
// numbers, the fraction in units of the capture's timestamp resolution; arithmetic works on tick counts
// (seconds x resolution + fraction) in signed 128-bit integers, so nanosecond captures stay exact.
//
// Sections: Records · Arithmetic · Passes.
#pragma once

#include <cstdint>
#include <optional>

#include "pcap/result.hpp"
#include "pcap/model/edit_action.hpp"
#include "pcap/model/packet_filter.hpp"

namespace pcap {

class SqliteConnection;  // pcap/index/store/sqlite.hpp: the passes only take it by reference

// [SECTION] Records

// A signed 128-bit tick count (GCC and Clang extension).
__extension__ typedef __int128 TickCount;

// The parameters of a timestamp scale; the first four and the last mean what the timestamp_scale action's
// fields of the same names mean. An absent filter selects every packet.
struct TimestampEditParams {
  std::optional<double> factor;
  std::optional<double> target_duration_seconds;
  std::optional<double> offset_seconds;
  std::optional<double> set_first_timestamp_seconds;
  std::optional<PacketFilter> filter;
  bool normalize_to_zero = false;
};

// The parameters of a timestamp_scale rule over its resolved filter.
TimestampEditParams timestamp_edit_params(const action::TimestampScale& scale, const PacketFilter& filter);

// Where scale_selected_timestamps writes: the packets' edited timestamps (the rebuild), or rows of
// manual_packet_edits (the manual timestamp edit), which keep their mark and edit order.
enum class TimestampDestination { Rebuild, ManualEdit };

struct PcapTimestamp {
  std::uint32_t seconds = 0;
  std::uint32_t fraction = 0;
  friend bool operator==(const PcapTimestamp&, const PcapTimestamp&) = default;
};

// [SECTION] Arithmetic
// Every message is an invalid-input error.

// seconds x resolution rounded to the nearest tick, halves away from zero, clamped to the 128-bit range. Fails
// with "timestamp seconds must be finite" for NaN or an infinity.
Result<TickCount> seconds_to_ticks(std::uint32_t resolution, double seconds);

// The tick count as seconds and fraction. Fails with "timestamp cannot be negative" below 0 and "timestamp
// exceeds classic pcap field width" when either part is above 4294967295.
Result<PcapTimestamp> split_pcap_timestamp(TickCount ticks, std::uint32_t resolution);

// The scale factor: the target duration over the selection's when a target is given (it wins over a factor;
// "target duration must be zero or greater", "capture duration is too short to scale by target duration"),
// else the factor, else 1. The result must be finite and not below zero ("timestamp scale factor must be zero
// or greater"); -0.0 counts as zero.
Result<double> resolve_scale_factor(std::optional<double> factor, std::optional<double> target_duration_seconds,
                                    double selection_duration_seconds);

// [SECTION] Passes
// Both run on the caller's connection and transaction, read their selection in full before the first write,
// and fail with the first error (writes made before it stay inside the caller's transaction, which the caller
// rolls back). SQLite's errors pass unchanged.

// Moves the packets that the filter selects and that are numbered above after_packet (the filter's larger
// packetStart kept; after_packet + 1 saturates) by delay_seconds from their effective timestamps. Fails with
// "delay seconds must be finite", "timestamp cannot be negative" or "timestamp exceeds classic pcap field width".
Result<void> apply_insert_delay(SqliteConnection& conn, const PacketFilter& filter, std::uint64_t after_packet,
                                double delay_seconds);

// Puts every selected packet at base + offset + (t - first) x factor, computed from its captured tick count t,
// where first is the earliest selected captured time and base is 0 (normalize_to_zero), the given first
// timestamp, or first. Base, offset and first stay exact 128-bit integers; only the scaled distance is a double
// (rounded halves away from zero), and with a factor of exactly 1 it is not converted at all. An empty selection
// writes nothing and validates nothing. Fails with the arithmetic's messages and "scaled timestamp is outside the
// pcap range".
Result<void> scale_selected_timestamps(SqliteConnection& conn, const TimestampEditParams& params,
                                       TimestampDestination destination);

}  // namespace pcap
