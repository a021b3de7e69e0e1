// The capture export: the effective capture, as the index describes it, written as a new classic pcap or
// pcapng file (by the output's extension) through a temporary file beside the target that is synced and
// renamed over it. The capture and its index are never written; the output path never holds a partial file.
// The dry run (export_preflight) walks the same stream without any file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pcap/editing/export_records.hpp"
#include "pcap/index/store/effective_stream.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/model/rule_preview.hpp"

namespace pcap {

// Writes the whole effective capture to output (pcapng when extension_is_pcapng, else classic pcap). Refuses an
// output that is the source capture, the index or one of its journal files (the output path guard's texts),
// reads everything inside one read transaction, writes a ".tmp" + 6 random characters file (mode 0600, kept by
// the output) beside output, syncs it, checks the paths again, renames it over output and syncs the folder.
// Headers declare snapshot length 65535, raised in place to the longest record when one is longer. pcapng
// gets one interface per link type, each declared before its first packet. Fails with the guard's, the
// index's or the I/O error's text; then output is unchanged and no temporary file remains. Never creates an
// index (a missing one is the OS "not found" error).
Result<ExportResult> export_capture(const std::filesystem::path& source_path, const std::filesystem::path& index_path,
                                    const std::string& output);

// export_capture restricted to the packets the filter selects (copies placed after them included).
Result<ExportResult> export_capture_subset(const PacketFilter& filter, const std::filesystem::path& source_path,
                                           const std::filesystem::path& index_path, const std::string& output);

// The export's walk without a file or the source capture: totals, rule count and warnings, each query on its
// own (no transaction). A missing index is the OS "not found" error; nothing is created.
Result<ExportPreflight> export_preflight(const std::filesystem::path& index_path,
                                         const std::optional<PacketFilter>& filter);

// The same dry run through the facts of the index's rows (EffectiveRowFacts): read into `facts` first when it
// holds none, then kept there for the next dry run of the unchanged index, whatever its filter. The caller
// drops them when the index changes. The answer and the failures are export_preflight's: when the facts cannot
// be read or do not serve, it walks as export_preflight does (and `facts` stays empty after a failed read).
Result<ExportPreflight> export_preflight(const std::filesystem::path& index_path,
                                         const std::optional<PacketFilter>& filter,
                                         std::optional<EffectiveRowFacts>& facts);

}  // namespace pcap
