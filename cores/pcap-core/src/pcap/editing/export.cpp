// Sections: The record writer · The walk with its warnings · The export · The dry run.
#include "pcap/editing/export.hpp"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd.hpp"
#include "base/temp_file.hpp"
#include "pcap/capture/records.hpp"
#include "pcap/editing/capture_writer.hpp"
#include "pcap/editing/export_warnings.hpp"
#include "pcap/editing/output_path.hpp"
#include "pcap/index/store/schema.hpp"

namespace pcap {
namespace {

// [SECTION] The record writer

// What the record writer needs while the walk runs, borrowed from the export for its duration.
// Packets are read through the packet reader's window and records written through a buffer: one read and one
// write per megabyte rather than per packet.
struct ExportWriteContext {
  ExportWriteContext(tindral::Fd source_fd, int out_fd)
      : source(std::move(source_fd)), out(out_fd, kExportIoBufferBytes) {}
  bool pcapng = false;
  SqliteConnection* conn = nullptr;
  PacketByteReader source;
  RecordSink out;
  std::uint32_t resolution = 1000000;
  std::uint64_t bytes_written = 0;
  PacketNumberSet noted;  // packets with a note, read once: only these are looked up
  std::map<std::uint32_t, std::uint32_t> interfaces;   // pcapng: link type -> interface id
  // The frame-check-sequence information of the capture's classic network field (see kLinkTypeFieldKey): the
  // link type it belongs to and its FCS length in bits, which that link type's pcapng interface declares.
  std::uint32_t fcs_link_type = 0;
  std::uint8_t fcs_bits = 0;
  std::vector<std::uint64_t> snapshot_length_fields;  // file offsets of every snapshot length field
  std::uint32_t longest_record = 0;
};

Result<std::optional<std::string>> load_latest_note(SqliteConnection& conn, std::int64_t packet_number) {
  auto stmt = conn.prepare_cached("select note from packet_notes where packet_number=?1 order by created_at_ms desc limit 1");
  if (!stmt) return fail(stmt.error());
  const SqlParam params[] = {SqlParam::of(packet_number)};
  if (auto b = bind_params(*stmt, params); !b) return fail(b.error());
  auto row = sqlite_rows_advance(*stmt);
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>();
  auto note = column_text(*stmt, 0);
  stmt->reset();
  if (!note) return fail(note.error());
  return std::optional<std::string>(std::move(*note));
}

// The interface of the row's link type, declaring a new one first when it is the type's first record.
Result<std::uint32_t> interface_for(ExportWriteContext& ctx, std::uint32_t link_type) {
  if (auto it = ctx.interfaces.find(link_type); it != ctx.interfaces.end()) return it->second;
  const std::uint8_t fcs = link_type == ctx.fcs_link_type ? ctx.fcs_bits : 0;
  if (auto w = write_pcapng_interface(ctx.out, link_type, ctx.resolution, fcs); !w) return fail(w.error());
  const auto id = static_cast<std::uint32_t>(ctx.interfaces.size());
  ctx.interfaces.emplace(link_type, id);
  ctx.snapshot_length_fields.push_back(ctx.bytes_written + 12);
  ctx.bytes_written += pcapng_interface_block_length(ctx.resolution, fcs);
  return id;
}

Result<void> write_export_record(ExportWriteContext& ctx, const ExportPacketRow& row) {
  std::uint64_t size = 0;
  if (ctx.pcapng) {
    std::optional<std::string> note;
    if (ctx.noted.contains(row.packet_number)) {
      auto loaded = load_latest_note(*ctx.conn, row.packet_number);
      if (!loaded) return fail(loaded.error());
      note = std::move(*loaded);
    }
    auto iface = interface_for(ctx, row.link_type);
    if (!iface) return fail(iface.error());
    auto written = write_pcapng_packet(ctx.source, ctx.out, row, ctx.resolution,
                                       note ? std::optional<std::string_view>(*note) : std::nullopt, *iface);
    if (!written) return fail(written.error());
    size = *written;
  } else {
    auto written = write_pcap_record(ctx.source, ctx.out, row, ctx.resolution);
    if (!written) return fail(written.error());
    size = *written;
  }
  ctx.bytes_written += size;
  const std::uint32_t captured = export_record_lengths(row).captured_len;
  if (captured > ctx.longest_record) ctx.longest_record = captured;
  return {};
}

// [SECTION] The walk with its warnings

Result<ExportPreflight> finish_walk(SqliteConnection& conn, const std::optional<PacketFilter>& filter,
                                    const ExportTally& tally) {
  auto rules = count_enabled_rules(conn);
  if (!rules) return fail(rules.error());
  auto warnings = compute_export_warnings(conn, filter.has_value(), tally);
  if (!warnings) return fail(warnings.error());
  return ExportPreflight{tally.packets, tally.dropped,          tally.bytes,       *rules,
                         tally.changed, tally.checksum_repairs, filter.has_value(), std::move(*warnings)};
}

// The export's visitor of the effective stream: every emitted row is written.
Result<ExportTally> export_packet_loop(SqliteConnection& conn, const std::optional<PacketFilter>& filter,
                                       ExportWriteContext& ctx) {
  return for_each_effective_packet(
      conn, filter,
      [&](const ExportPacketRow& row, bool) -> Result<StreamStep> {
        if (auto w = write_export_record(ctx, row); !w) return fail(w.error());
        return StreamStep::GoOn;
      },
      ExportRowFields::ExportOnly);
}

// The dry run's visitor: the stream is only counted.
Result<ExportTally> preflight_packet_loop(SqliteConnection& conn, const std::optional<PacketFilter>& filter) {
  return for_each_effective_packet(
      conn, filter, [](const ExportPacketRow&, bool) -> Result<StreamStep> { return StreamStep::GoOn; },
      ExportRowFields::ExportOnly);
}

// Ends with every gathered record written. Written one by one, the records before a failure would have gone
// out before it: their write error is the one to report.
Result<ExportPreflight> export_selected_packets(SqliteConnection& conn, const std::optional<PacketFilter>& filter,
                                                ExportWriteContext& ctx) {
  auto tally = export_packet_loop(conn, filter, ctx);
  auto flushed = ctx.out.flush();
  if (!flushed) return fail(flushed.error());
  if (!tally) return fail(tally.error());
  return finish_walk(conn, filter, *tally);
}

Result<void> check_paths(const std::filesystem::path& source_path, const std::filesystem::path& index_path,
                         const std::string& output) {
  return check_output_not_capture_files(source_path.string(), index_path.string(), output);
}

// [SECTION] The export

Result<ExportResult> write_effective_capture(const std::filesystem::path& source_path,
                                             const std::filesystem::path& index_path, const std::string& output,
                                             const std::optional<PacketFilter>& filter) {
  if (auto c = check_paths(source_path, index_path, output); !c) return fail(c.error());
  auto conn = sqlite_open_connection(index_path);
  if (!conn) return fail(conn.error());
  if (auto s = ensure_index_schema(*conn); !s) return fail(s.error());
  auto tx = IndexTransaction::begin(*conn);
  if (!tx) return fail(tx.error());
  auto resolution = read_timestamp_resolution(*conn);
  if (!resolution) return fail(resolution.error());
  auto link_type = read_first_link_type(*conn);
  if (!link_type) return fail(link_type.error());
  auto field = read_capture_value_u32(*conn, kLinkTypeFieldKey);
  if (!field) return fail(field.error());
  // The classic field as it was read belongs to the capture's own link type only.
  const std::uint32_t link_field = *field && link_type_of_field(static_cast<std::uint32_t>(**field)) == *link_type
                                       ? static_cast<std::uint32_t>(**field)
                                       : *link_type;
  const bool pcapng = extension_is_pcapng(output);
  PacketNumberSet noted;
  if (pcapng) {
    auto notes = read_packet_number_set(*conn, "select packet_number from packet_notes");
    if (!notes) return fail(notes.error());
    noted = std::move(*notes);
  }

  auto temp = tindral::TempFile::create(tindral::parent_folder_of(output), ".tmp", "",
                                        tindral::TempFileOptions{.mode = 0600, .read_write = true, .attempts = 65536});
  if (!temp) return fail(tindral::io_error(temp.error()));
  auto source_fd = tindral::open_regular_file(source_path.string());
  if (!source_fd) return fail(tindral::regular_file_error(source_fd.error()));

  ExportWriteContext ctx(std::move(*source_fd), temp->fd());
  ctx.pcapng = pcapng;
  ctx.conn = &*conn;
  ctx.resolution = *resolution;
  ctx.noted = std::move(noted);
  ctx.fcs_link_type = *link_type;
  ctx.fcs_bits = static_cast<std::uint8_t>(link_type_fcs_bits(link_field));
  if (pcapng) {
    if (auto h = write_pcapng_header(ctx.out, *link_type, *resolution, ctx.fcs_bits); !h) return fail(h.error());
    ctx.interfaces.emplace(*link_type, 0);
    ctx.snapshot_length_fields.push_back(28 + 12);
    ctx.bytes_written = 28 + pcapng_interface_block_length(*resolution, ctx.fcs_bits);
  } else {
    if (auto h = write_pcap_header(ctx.out, link_field, *resolution); !h) return fail(h.error());
    ctx.snapshot_length_fields.push_back(16);
    ctx.bytes_written = 24;
  }
  auto walked = export_selected_packets(*conn, filter, ctx);
  if (!walked) return fail(walked.error());
  // libpcap-based readers cut records to the header's snapshot length: declare the longest one written.
  if (ctx.longest_record > kExportSnapshotLength)
    for (std::uint64_t field : ctx.snapshot_length_fields)
      if (auto r = rewrite_snapshot_length(temp->fd(), field, ctx.longest_record); !r) return fail(r.error());
  if (auto s = temp->sync(); !s) return fail(tindral::io_error(s.error()));
  if (auto c = commit_index_transaction(*tx); !c) return fail(c.error());
  if (auto c = check_paths(source_path, index_path, output); !c) return fail(c.error());
  if (auto r = temp->rename_to(output, true); !r) return fail(tindral::io_error(r.error()));
  tindral::sync_folder_of(output);
  return ExportResult{walked->packets, walked->dropped,  ctx.bytes_written,          walked->rules_applied,
                      walked->changed, walked->checksum_repairs, std::move(walked->warnings)};
}

}  // namespace

Result<ExportResult> export_capture(const std::filesystem::path& source_path, const std::filesystem::path& index_path,
                                    const std::string& output) {
  return write_effective_capture(source_path, index_path, output, std::nullopt);
}

Result<ExportResult> export_capture_subset(const PacketFilter& filter, const std::filesystem::path& source_path,
                                           const std::filesystem::path& index_path, const std::string& output) {
  return write_effective_capture(source_path, index_path, output, filter);
}

// [SECTION] The dry run

namespace {

// The index's connection for a dry run. Opening would create a missing index; a dry run must fail as the
// export does and leave nothing behind.
Result<SqliteConnection> open_preflight_connection(const std::filesystem::path& index_path) {
  struct stat st {};
  if (::stat(index_path.c_str(), &st) != 0) return fail(tindral::io_error(errno));
  auto conn = sqlite_open_connection(index_path);
  if (!conn) return fail(conn.error());
  if (auto s = ensure_index_schema(*conn); !s) return fail(s.error());
  return conn;
}

}  // namespace

Result<ExportPreflight> export_preflight(const std::filesystem::path& index_path,
                                         const std::optional<PacketFilter>& filter) {
  auto conn = open_preflight_connection(index_path);
  if (!conn) return fail(conn.error());
  auto tally = preflight_packet_loop(*conn, filter);
  if (!tally) return fail(tally.error());
  return finish_walk(*conn, filter, *tally);
}

Result<ExportPreflight> export_preflight(const std::filesystem::path& index_path,
                                         const std::optional<PacketFilter>& filter,
                                         std::optional<EffectiveRowFacts>& facts) {
  auto conn = open_preflight_connection(index_path);
  if (!conn) return fail(conn.error());
  // One read transaction, so that the facts and the filter's packets are of the same index.
  auto tx = IndexTransaction::begin(*conn);
  if (!tx) return fail(tx.error());
  if (!facts) {
    if (auto read = read_effective_row_facts(*conn)) facts = std::move(*read);
  }
  std::optional<ExportTally> tally;
  if (facts) {
    auto counted = tally_effective_packets(*conn, filter, *facts);
    if (!counted) return fail(counted.error());
    tally = std::move(*counted);
  }
  if (!tally) {
    auto walked = preflight_packet_loop(*conn, filter);
    if (!walked) return fail(walked.error());
    tally = std::move(*walked);
  }
  auto preflight = finish_walk(*conn, filter, *tally);
  if (!preflight) return fail(preflight.error());
  if (auto c = commit_index_transaction(*tx); !c) return fail(c.error());
  return preflight;
}

}  // namespace pcap
