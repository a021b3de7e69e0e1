/*
 * Rescales a timestamp's fraction with rounding and carries whole seconds out of it.
 */
#include "pcap/capture/timestamp_units.hpp"

namespace pcap {

UnitTimestamp convert_timestamp_units(std::uint64_t sec, std::uint64_t frac, std::uint32_t from_units,
                                      std::uint32_t to_units) noexcept {
  // 128-bit arithmetic: a 64-bit fraction times 32-bit units never overflows.
  __extension__ typedef unsigned __int128 u128;
  const u128 from = from_units == 0 ? 1 : from_units;
  const u128 to = to_units == 0 ? 1 : to_units;
  // Adding half of from rounds halves up: 999999999 from 1000000000 to 1000000 units gives 1000000
  // ticks, so one second and fraction 0.
  const u128 ticks = (u128{frac} * to + from / 2) / from;
  const u128 seconds = u128{sec} + ticks / to;
  UnitTimestamp out;
  out.sec = seconds > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(seconds);
  out.frac = static_cast<std::uint64_t>(ticks % to);
  return out;
}

}  // namespace pcap
