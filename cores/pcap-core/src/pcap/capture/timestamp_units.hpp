// Moving a packet timestamp (whole seconds and a fraction) from one unit of fractions per second to another:
// the pcapng import puts packets of interfaces with different resolutions on the capture's one resolution, and
// the export writers put them on the units of the format they write.
#pragma once

#include <cstdint>

namespace pcap {

struct UnitTimestamp {
  std::uint64_t sec = 0;
  std::uint64_t frac = 0;  // below the units per second it is expressed in
  friend bool operator==(const UnitTimestamp&, const UnitTimestamp&) = default;
};

// Converts (sec, frac) in `from_units` per second into `to_units` per second: exact where the ratio allows,
// otherwise rounded to the nearest tick (halves up), a rounding that reaches a whole second carrying into the
// seconds; a fraction of a whole second or more in the input carries the same way. Computed in 128 bits, so no
// input overflows. Units of 0 are taken as 1. Never fails; the seconds saturate at the largest 64-bit value.
UnitTimestamp convert_timestamp_units(std::uint64_t sec, std::uint64_t frac, std::uint32_t from_units,
                                      std::uint32_t to_units) noexcept;

}  // namespace pcap
