// What an export and its dry run answer, without the walk over the index that makes them.
#pragma once

#include <cstdint>
#include <vector>

#include "pcap/model/rule_preview.hpp"

namespace pcap {

// A walk's totals with its rule count and warnings.
struct ExportPreflight {
  std::uint64_t packets = 0;
  std::uint64_t dropped = 0;
  std::uint64_t bytes = 0;  // record data plus 16 per record; no file header
  std::uint64_t rules_applied = 0;  // enabled edit rules in the index
  std::uint64_t changed = 0;
  std::uint64_t checksum_repairs = 0;
  bool subset = false;  // a filter restricted the walk
  std::vector<PcapExportWarning> warnings;
  friend bool operator==(const ExportPreflight&, const ExportPreflight&) = default;
};

// What an export returns; field order is that of the manifest's "exportResult" keys.
struct ExportResult {
  std::uint64_t packets_written = 0;   // "packetsWritten"
  std::uint64_t packets_dropped = 0;   // "packetsDropped"
  std::uint64_t bytes_written = 0;     // "bytesWritten": the size of the written file
  std::uint64_t rules_applied = 0;     // "rulesApplied"
  std::uint64_t packets_changed = 0;   // "packetsChanged"
  std::uint64_t checksum_repairs = 0;  // "checksumRepairs"
  std::vector<PcapExportWarning> warnings;  // "warnings"
  friend bool operator==(const ExportResult&, const ExportResult&) = default;
};

}  // namespace pcap
