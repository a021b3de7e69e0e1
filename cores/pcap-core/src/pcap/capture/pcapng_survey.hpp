// The capture-wide timestamp resolution and summary of a pcapng capture. Interfaces of one capture may count
// fractions in different units, while the packet index keeps one resolution per capture. The survey takes the
// finest units among the interfaces that packets name (so no packet loses precision when converted with
// convert_timestamp_units) and the link type of the first packet's interface. A capture without packets has
// default_pcapng_interface of its last section as its summary.
#pragma once

#include <cstdint>

#include "pcap/capture/pcapng.hpp"

namespace pcap {

// What a pass has seen of its packets' interfaces so far. Fold packets in with tally_pcapng_packet.
struct PcapngUnitTally {
  std::uint64_t packet_count = 0;
  std::uint32_t finest_units = 0;   // the largest units_per_second among the packets' interfaces
  PcapngInterface first_interface;  // the first packet's interface
};

inline void tally_pcapng_packet(PcapngUnitTally& tally, const PcapngPacket& packet) noexcept {
  if (tally.packet_count++ == 0) tally.first_interface = packet.interface;
  if (packet.interface.units_per_second > tally.finest_units) tally.finest_units = packet.interface.units_per_second;
}

// The capture's summary: with packets, the first packet's interface's link type and snaplen and the finest units;
// without, default_pcapng_interface(section_at_end). Version 1.0, thiszone and sigfigs 0, byte_swapped false.
PcapGlobalHeader pcapng_capture_summary(const PcapngUnitTally& tally, const PcapngSection& section_at_end);

struct PcapngSurvey {
  PcapGlobalHeader summary;
  std::uint64_t packet_count = 0;
};

// One pass over a whole pcapng file from offset 0 (the size taken once at the start): the summary and the packet
// count, keeping no packet data (packets are views into the read buffer, dropped at once). Fails with the first
// error the full read would meet, as next_pcapng_packet gives it. Leaves the position at the end of what it read.
CaptureResult<PcapngSurvey> survey_pcapng_capture(CaptureFile& file);

}  // namespace pcap
