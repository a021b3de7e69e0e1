// The pcapng packet loop that the import and the index-less walk share.
#pragma once

#include "pcap/capture/pcapng.hpp"

namespace pcap {

// Reads the enhanced packets of a pcapng file from its current position (offset 0 for a fresh section state),
// the file's size taken once, and hands each to `visit`, a callable taking the packet and giving
// CaptureResult<bool> (false stops the walk). Gives true when the walk reached the end of the file, false when
// `visit` stopped it; fails with the first reader or visitor error. `section` holds the state at the stop.
template <class Visit>
CaptureResult<bool> walk_pcapng_packets(CaptureFile& file, PcapngSection& section, Visit visit) {
  auto size = file.size();
  if (!size) return capture_fail(size.error());
  for (;;) {
    auto packet = next_pcapng_packet(file, section, *size);
    if (!packet) return capture_fail(packet.error());
    if (!*packet) return true;
    auto go = visit(static_cast<const PcapngPacket&>(**packet));
    if (!go) return capture_fail(go.error());
    if (!*go) return false;
  }
}

}  // namespace pcap
