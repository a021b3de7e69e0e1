/*
 * Walks a whole pcapng file once, folding each packet's interface into a tally, and then builds
 * the capture's summary from the tally and the final section state.
 */
#include "pcap/capture/pcapng_survey.hpp"

namespace pcap {

PcapGlobalHeader pcapng_capture_summary(const PcapngUnitTally& tally, const PcapngSection& section_at_end) {
  PcapGlobalHeader h = default_pcapng_interface(section_at_end);
  // With no packets the tally holds only defaults, including 0 finest units, so the last section's
  // interface stands in.
  if (tally.packet_count == 0) return h;
  h.link_type = tally.first_interface.link_type;
  h.link_type_field = h.link_type;
  h.snaplen = tally.first_interface.snaplen;
  h.units_per_second = tally.finest_units;
  return h;
}

CaptureResult<PcapngSurvey> survey_pcapng_capture(CaptureFile& file) {
  if (auto at = file.seek(0); !at) return capture_fail(at.error());
  auto size = file.size();
  if (!size) return capture_fail(size.error());
  PcapngSection section;
  PcapngUnitTally tally;
  for (;;) {
    auto next = next_pcapng_packet(file, section, *size);
    if (!next) return capture_fail(next.error());
    if (!next->has_value()) break;
    tally_pcapng_packet(tally, **next);
  }
  // Built after the walk because a later packet may still raise the finest units.
  return PcapngSurvey{pcapng_capture_summary(tally, section), tally.packet_count};
}

}  // namespace pcap
