// The pcapng reader alone over any bytes: every packet to the end, then the unit survey of the same bytes.
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#include "pcap/capture/pcapng.hpp"
#include "pcap/capture/pcapng_survey.hpp"
#include "pcap/capture/timestamp_units.hpp"

// Walks the input as pcapng without detecting the format first, checking each packet and adding it
// to a tally as it goes. The tally and the final section state then give the capture summary, and
// a separate survey of the same file must agree with the tally on the packet count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tindral::Fd fd(::memfd_create("fuzz_pcapng", MFD_CLOEXEC));
  if (!fd || ::write(fd.get(), data, size) != static_cast<ssize_t>(size) || ::lseek(fd.get(), 0, SEEK_SET) != 0)
    return 0;
  pcap::CaptureFile file(std::move(fd));
  pcap::PcapngSection section;
  pcap::PcapngUnitTally tally;
  std::uint64_t last_number = 0;
  for (;;) {
    auto next = pcap::next_pcapng_packet(file, section, size);
    if (!next || !next->has_value()) break;
    const pcap::PcapngPacket& p = **next;
    // Numbers start at 1 and rise by one. With 1000000 units per second the largest fraction
    // allowed is 999999.
    if (p.bytes.size() != p.header.captured_len || p.header.data_offset + p.header.captured_len > size ||
        p.header.packet_number != last_number + 1 || p.interface.units_per_second == 0 ||
        p.header.timestamp_frac >= p.interface.units_per_second)
      __builtin_trap();
    last_number = p.header.packet_number;
    pcap::tally_pcapng_packet(tally, p);
    const pcap::UnitTimestamp t = pcap::convert_timestamp_units(p.header.timestamp_sec, p.header.timestamp_frac,
                                                                p.interface.units_per_second, 1000000000);
    // Converted to billionths, 999999 of 1000000 becomes 999999000, still below a full second.
    if (t.frac >= 1000000000) __builtin_trap();
  }
  const pcap::PcapGlobalHeader summary = pcap::pcapng_capture_summary(tally, section);
  // This holds even when no packet was read and the tally is empty.
  if (summary.units_per_second == 0) __builtin_trap();
  auto survey = pcap::survey_pcapng_capture(file);
  if (survey && survey->packet_count != tally.packet_count) __builtin_trap();
  return 0;
}
