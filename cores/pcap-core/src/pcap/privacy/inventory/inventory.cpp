// Sections: Rows · Per packet · Driver · JSON.
#include "pcap/privacy/inventory/inventory.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <string>

#include "pcap/index/store/effective_stream.hpp"
#include "pcap/privacy/inventory/packet.hpp"

namespace pcap {

// [SECTION] Rows

Result<InventoryPacketRow> read_inventory_packet_row(const Statement& stmt) {
  // The column indexes follow the select list in inventory_columns, so the two must change
  // together. Every column is read and checked before the row is filled, and the first bad one
  // ends the read with its own error.
  InventoryPacketRow row;
  auto number = column_i64(stmt, 0);
  if (!number) return fail(number.error());
  auto offset = column_i64(stmt, 1);
  if (!offset) return fail(offset.error());
  auto captured = column_i64(stmt, 2);
  if (!captured) return fail(captured.error());
  auto link = column_i64(stmt, 3);
  if (!link) return fail(link.error());
  auto protocol = column_text(stmt, 4);
  if (!protocol) return fail(protocol.error());
  auto source = column_opt_text(stmt, 5);
  if (!source) return fail(source.error());
  auto destination = column_opt_text(stmt, 6);
  if (!destination) return fail(destination.error());
  // The query has already cut this blob to the byte limit, so its size cannot tell how long the
  // edit really is; column 9 carries that.
  auto prefix = column_opt_blob(stmt, 7);
  if (!prefix) return fail(prefix.error());
  auto edited = column_nonzero(stmt, 8);
  if (!edited) return fail(edited.error());
  auto effective = column_i64(stmt, 9);
  if (!effective) return fail(effective.error());
  auto mark = column_text(stmt, 10);
  if (!mark) return fail(mark.error());
  row.packet_number = non_negative(*number);
  row.data_offset = non_negative(*offset);
  row.captured_len = non_negative(*captured);
  // Clamping comes before the narrowing cast: a stored 4294967297 would otherwise wrap to 1 and be
  // scanned as Ethernet.
  row.link_type = static_cast<std::uint32_t>(std::min<std::uint64_t>(non_negative(*link), UINT32_MAX));
  row.protocol = std::move(*protocol);
  row.source = std::move(*source);
  row.destination = std::move(*destination);
  row.edited_prefix = std::move(*prefix);
  row.edited = *edited;
  row.effective_length = non_negative(*effective);
  row.mark = std::move(*mark);
  return row;
}

// [SECTION] Per packet

Result<void> scan_inventory_packet(const InventoryPacketRow& row, bool duplicate, PacketByteReader& capture_file,
                                   std::uint64_t byte_limit, InventoryBuilder& builder, InventoryCounters& counters) {
  // The ordinal rises before it is used, so the first scanned packet has key 1. A packet and its
  // copies get separate keys, whatever packet numbers their rows carry.
  saturating_increment(counters.effective_ordinal);
  const std::uint64_t key = counters.effective_ordinal;
  saturating_increment(duplicate ? counters.duplicate_packets : counters.source_packets);
  std::span<const std::uint8_t> bytes;
  // An edited packet is scanned from the row alone, without a file read. The span views
  // row.edited_prefix, so the row must outlive the scan; without a prefix the span stays empty and
  // the packet is still scanned and counted.
  if (row.edited) {
    if (row.edited_prefix) bytes = *row.edited_prefix;
  } else {
    // The cap at captured_len keeps the read within this packet's data. With a limit of 512, a
    // 1500-byte packet reads 512 bytes and a 60-byte packet reads 60.
    auto read = capture_file.view(row.data_offset, std::min(byte_limit, row.captured_len));
    // The ordinal and the packet count are already raised here, so after a failure the counters no
    // longer describe finished scans and must not be turned into a result.
    if (!read) return fail(read.error());
    bytes = *read;
  }
  counters.bytes_inspected = saturating_add(counters.bytes_inspected, bytes.size());
  // This must be cleared before the first note below, because it is read once at the end so that a
  // packet with several notes counts as one unresolved packet.
  builder.packet_has_unresolved = false;
  // With 512 bytes inspected out of 1500 the note reads "inspected 512 of 1500 packet bytes". The
  // flag then keeps the Ethernet, ARP and IP scans from reporting the same cut as a malformed
  // packet.
  const bool truncated = bytes.size() < row.effective_length;
  if (truncated) {
    saturating_increment(counters.packets_prefix_truncated);
    inventory_add_unresolved(builder, UnresolvedKind::PacketPrefixTruncated, key, row.packet_number,
                             fmt::format("inspected {} of {} packet bytes", bytes.size(), row.effective_length));
  }
  scan_link_layer(builder, key, row.packet_number, row.link_type, row.protocol, row.source, row.destination, bytes,
                  truncated);
  if (builder.packet_has_unresolved) saturating_increment(builder.unresolved_packets);
  return {};
}

// [SECTION] Driver

namespace {

// The inventory's select list; the mark is its last column.
constexpr int kInventoryMarkColumn = 10;

// Builds the select list that read_inventory_packet_row reads by position. SQLite's substr counts
// from 1, so a limit of 512 loads at most the first 512 bytes of an edited blob, while the last
// expressions still report whether an edit exists and its full length, or captured_len without
// one.
std::string inventory_columns(std::uint64_t limit) {
  // The clamped limit is the only value ever formatted into this text.
  return fmt::format(
      "packet_number,data_offset,captured_len,link_type,protocol,src,dst,substr(edited_payload,1,{}),"
      "edited_payload is not null,coalesce(length(edited_payload),captured_len),mark",
      limit);
}

}  // namespace

Result<PrivacyInventory> scan_privacy_inventory(const IndexedCapture& capture, const std::optional<PacketFilter>& filter,
                                                std::uint64_t example_bound, std::uint64_t byte_limit) {
  // Both bounds are clamped once, up front, so that the query, the file reads and the reported
  // coverage all use the same values.
  const std::uint64_t bound = clamp_example_bound(example_bound);
  const std::uint64_t limit = clamp_inspection_limit(byte_limit);
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  PacketByteReader capture_file(capture.source_path);
  // The file is opened before the walk, so a capture file that cannot be opened fails the scan
  // even when no row would need its bytes.
  if (auto opened = capture_file.open(); !opened) return fail(opened.error());

  InventoryBuilder builder(bound);
  InventoryCounters counters;
  auto walked = walk_effective_rows(
      *conn, filter, inventory_columns(limit), kInventoryMarkColumn,
      [&](const Statement& stmt, EffectiveRowKind kind) -> Result<StreamStep> {
        // Dropped rows are counted before their columns are read, so a bad column in one of them
        // cannot fail the inventory.
        if (kind == EffectiveRowKind::Dropped) {
          saturating_increment(counters.dropped_packets);
          return StreamStep::GoOn;
        }
        auto row = read_inventory_packet_row(stmt);
        if (!row) return fail(row.error());
        // Copies run through the same scan as source rows and differ only in the counter they
        // raise. An error returned from this callback is meant to end the walk and surface through
        // `walked`.
        auto scanned = scan_inventory_packet(*row, kind == EffectiveRowKind::Copy, capture_file, limit, builder,
                                             counters);
        if (!scanned) return fail(scanned.error());
        return StreamStep::GoOn;
      });
  if (!walked) return fail(walked.error());
  // The scope depends on whether a filter was given, not on what it matched: a filter that selects
  // every packet still gives a subset.
  return finish_inventory_walk(std::move(builder), counters, bound, limit, filter.has_value());
}

PrivacyInventory finish_inventory_walk(InventoryBuilder&& builder, const InventoryCounters& counters,
                                       std::uint64_t bound, std::uint64_t limit, bool subset) {
  PrivacyCoverage coverage;
  // The status is fixed here and does not depend on the counters, so a walk without a single
  // truncated packet is reported as partial too.
  coverage.status = CoverageStatus::Partial;
  coverage.scope = subset ? InventoryScope::Subset : InventoryScope::Full;
  // Dropped packets stay out of this sum. With 10 source packets, 2 duplicates and 3 dropped, it
  // gives 12 and the 3 are reported on their own.
  coverage.effective_packets_scanned = saturating_add(counters.source_packets, counters.duplicate_packets);
  coverage.source_packets_scanned = counters.source_packets;
  coverage.duplicate_packets_scanned = counters.duplicate_packets;
  coverage.dropped_packets_excluded = counters.dropped_packets;
  coverage.bytes_inspected = counters.bytes_inspected;
  coverage.packet_inspection_limit_bytes = limit;
  coverage.packets_prefix_truncated = counters.packets_prefix_truncated;
  // This count has to be copied before the builder is moved into finish_privacy_inventory below.
  coverage.unresolved_packets = builder.unresolved_packets;
  coverage.limitations = inventory_coverage_notes(bound, limit);
  return finish_privacy_inventory(std::move(builder), std::move(coverage));
}

Result<PrivacyInventory> build_privacy_inventory(const IndexedCapture& capture, std::uint64_t example_bound,
                                                 std::uint64_t byte_limit) {
  return scan_privacy_inventory(capture, std::nullopt, example_bound, byte_limit);
}

// An empty filter is accepted and gives the same walk and the full scope, just like
// build_privacy_inventory.
Result<PrivacyInventory> build_privacy_inventory_filtered(const IndexedCapture& capture,
                                                          const std::optional<PacketFilter>& filter,
                                                          std::uint64_t example_bound, std::uint64_t byte_limit) {
  return scan_privacy_inventory(capture, filter, example_bound, byte_limit);
}

// [SECTION] JSON

void json_entry_inventory_examples(json::Writer& writer, std::span<const InventoryExample> examples) {
  // The writer must be inside an open object, since this adds a member to it. Without examples the
  // member is still written, as an empty array.
  writer.key("examples");
  writer.begin_array();
  for (const InventoryExample& example : examples) {
    writer.begin_object();
    writer.key("packetNumber");
    writer.unsigned_integer(example.packet_number);
    writer.key("value");
    writer.string(example.value);
    writer.end_object();
  }
  writer.end_array();
}

void json_entry_privacy_inventory(json::Writer& writer, std::string_view key,
                                  const std::optional<PrivacyInventory>& inventory) {
  // The key goes out before the null test, so the member is present either way and the caller must
  // have an object open.
  writer.key(key);
  if (!inventory) {
    writer.null();
    return;
  }
  const PrivacyCoverage& c = inventory->coverage;
  auto number = [&](std::string_view name, std::uint64_t value) {
    writer.key(name);
    writer.unsigned_integer(value);
  };
  writer.begin_object();
  writer.key("coverage");
  writer.begin_object();
  writer.key("status");
  // Any status other than Partial is written as "complete", and below any scope other than Subset
  // as "full", so a new enum value needs its own case here.
  writer.string(c.status == CoverageStatus::Partial ? "partial" : "complete");
  writer.key("scope");
  writer.string(c.scope == InventoryScope::Subset ? "subset" : "full");
  number("effectivePacketsScanned", c.effective_packets_scanned);
  number("sourcePacketsScanned", c.source_packets_scanned);
  number("duplicatePacketsScanned", c.duplicate_packets_scanned);
  number("droppedPacketsExcluded", c.dropped_packets_excluded);
  number("bytesInspected", c.bytes_inspected);
  number("packetInspectionLimitBytes", c.packet_inspection_limit_bytes);
  number("packetsPrefixTruncated", c.packets_prefix_truncated);
  number("unresolvedPackets", c.unresolved_packets);
  writer.key("limitations");
  writer.begin_array();
  for (const CoverageNote& note : c.limitations) {
    writer.begin_object();
    writer.key("code");
    writer.string(note.code);
    writer.key("message");
    writer.string(note.message);
    writer.end_object();
  }
  writer.end_array();
  writer.end_object();
  writer.key("exposures");
  writer.begin_array();
  for (const ExposureSummary& exposure : inventory->exposures) {
    writer.begin_object();
    writer.key("category");
    writer.string(exposure_category_json(exposure.category));
    number("occurrences", exposure.occurrences);
    number("packets", exposure.packets);
    json_entry_inventory_examples(writer, exposure.examples);
    writer.end_object();
  }
  writer.end_array();
  writer.key("unresolved");
  writer.begin_array();
  // Unresolved entries carry a packet count but no occurrence count, unlike the exposures above.
  // Both lists keep the order the inventory holds them in.
  for (const UnresolvedSummary& unresolved : inventory->unresolved) {
    writer.begin_object();
    writer.key("kind");
    writer.string(unresolved_kind_json(unresolved.kind));
    number("packets", unresolved.packets);
    json_entry_inventory_examples(writer, unresolved.examples);
    writer.end_object();
  }
  writer.end_array();
  writer.end_object();
}

}  // namespace pcap
