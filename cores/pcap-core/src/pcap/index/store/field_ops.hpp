// Packet field operations: the inspector's field editor reads the editable fields of a packet's effective
// bytes, and writes the user's edits back as the packet's manual payload.
#pragma once

#include <cstdint>

#include "pcap/editing/packet_fields.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/result.hpp"

namespace pcap {

struct FieldEditOutcome {
  std::uint64_t packet_number = 0;
  std::uint64_t bytes_changed = 0;
  bool changed = false;
  friend bool operator==(const FieldEditOutcome&, const FieldEditOutcome&) = default;
};

// The editable fields of the packet's effective bytes, on a connection of its own without a transaction.
// Fails with "packet {} not found", SQLite's text or the capture file's read error. Writes nothing.
Result<PacketFields> load_packet_fields(const IndexedCapture& capture, std::uint64_t packet_number);

// Writes the edits into the packet's effective bytes with write_packet_fields; when anything changed, stores
// the whole edited packet as its manual payload (which freezes it against later rules until its bytes are
// reset) and rebuilds, all in one transaction. Edits that change nothing write nothing and run no rebuild.
// Fails with "packet {} not found", the field writer's texts (as invalid input), the rebuild's errors and
// SQLite's text; a failure leaves the index as it was.
Result<FieldEditOutcome> apply_field_edits(const IndexedCapture& capture, std::uint64_t packet_number,
                                           const PacketFieldEdits& edits);

}  // namespace pcap
