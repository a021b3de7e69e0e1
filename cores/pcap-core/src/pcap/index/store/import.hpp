// Capture import: a capture file (classic pcap or pcapng) becomes a fresh capture index with one annotated row
// per packet; a growing live capture file is indexed up to an offset and then appended to call by call.
//
// Sections:
//   Sink      ImportSink and the one row writer of every walk
//   Walks     the whole-file walks and the bounded classic walk
//   Entries index_capture_file, index_live_capture_file, index_appended_packets
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "pcap/capture/annotation.hpp"
#include "pcap/capture/capture_file.hpp"
#include "pcap/capture/records.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// [SECTION] Sink

// The statement every walk writes rows with: "insert into packets (...) values (?1..?16,'keep')".
extern const std::string_view kInsertPacketRowSql;

inline constexpr std::string_view kWritePacketIndexFailure = "failed to write packet index: ";
inline constexpr std::string_view kAppendPacketIndexFailure = "failed to append packet index: ";

// What the readers hand their packets to: the prepared insert, the running counters, the capture-wide
// timestamp units every stored fraction is put on, and the text that prefixes a failed insert's SQLite error.
// The preview of a row is the first 64 of the packet bytes the walk has just read, the same bytes a second
// handle on the file would give, without a second read per packet.
// Told after every batch of rows how far the walk has come: the file offset of the record just written and the
// capture file's size.
using ImportProgress = std::function<void(std::uint64_t offset, std::uint64_t file_size)>;

// The rows between two looks at the thread's stop flag (stop_scope.hpp) and two progress reports.
inline constexpr std::uint64_t kImportBatchRows = 4096;

// Told of each row on the importing thread, right after its insert: the row's header and its annotation, whose
// texts the row was written with and which the observer may take. `restart` hears that the walk took every row
// back and writes them again from the first (a pcapng capture whose units turn out finer later). Either may be
// empty. So a caller can scan the rows while they are written, instead of reading them back afterwards.
struct ImportRowObserver {
  std::function<void(const PacketRecordHeader& header, PacketAnnotation&& annotation)> row;
  std::function<void()> restart;
};

struct ImportSink {
  Statement* insert = nullptr;
  SqliteConnection* connection = nullptr;  // the import's, for taking rows back (whole-file pcapng import only)
  ImportCounters counters;
  std::string_view insert_failure = kWritePacketIndexFailure;
  ImportProgress progress;     // empty: none
  std::uint64_t file_size = 0;  // what progress reports the offsets of
  ImportRowObserver observer;
};

// Writes one packet's row: annotates the bytes, takes the preview, counts the packet and executes the insert.
// A failed bind or insert is InvalidData "{insert_failure}{SQLite's text}". After every kImportBatchRows rows
// it reports the progress and fails with InvalidData kStoppedText when the thread's stop flag is raised.
// Allocates only what the annotation's texts need.
CaptureResult<void> insert_packet_row(ImportSink& sink, const PacketRecordHeader& header,
                                      std::span<const std::byte> bytes);

// [SECTION] Walks

// The capture's facts a walk determines: its link type and the units per second of every stored fraction.
struct WalkFacts {
  std::uint32_t link_type = 1;
  std::uint32_t units_per_second = 1000000;
  // A classic network field with bits above the link type (frame-check-sequence information), as read; stored
  // as the captures value "link_type_field" so that the export can write it back.
  std::optional<std::uint32_t> link_type_field;
};

// The facts of a classic file header: its link type, its units and, when the network field carries more than
// the link type, the whole field.
WalkFacts classic_capture_facts(const PcapGlobalHeader& header) noexcept;

// Opens the capture read-only, tells the format by its first four bytes and runs the matching whole-file walk,
// writing every packet through the sink. Fails with the readers' errors ("truncated capture header" for a file
// of fewer than 4 bytes, a truncated last record included) or the row writer's.
CaptureResult<WalkFacts> import_capture_packets(const std::filesystem::path& capture_path, ImportSink& sink);

// The pcapng walk over an open file (at offset 0). The capture-wide units are the finest of the interfaces that
// packets name, the link type that of the first packet's interface; every enhanced packet's fraction is
// converted into those units, carrying into the seconds, before its row is written. One pass when no packet
// names finer units than the packets before it; otherwise the rows so far are deleted, the file is surveyed and
// walked again (the sink's connection is needed then). A capture without packets takes the first interface of
// its last section, or link type 1 and 1000000.
CaptureResult<WalkFacts> import_pcapng_packets(CaptureFile& file, ImportSink& sink);

// The result of a bounded classic walk: the file header and the offset of the first record not indexed.
struct BoundedWalk {
  PcapGlobalHeader header;
  std::uint64_t offset_reached = 0;
};

// The bounded walk of a growing classic file: reads the header, bounds the walk by min(end, file size), starts
// at max(start, 24) and writes every complete record, numbering after `packets_indexed`. A record whose end lies
// beyond the bound is left for a later call (no error). A record claiming more than 256 MiB, or more than a
// snapshot length above 65535, fails with InvalidData "live capture record at offset {} has an implausible
// captured length {}" instead of waiting for ever. Read failures are Io; a failed insert is the sink's text.
CaptureResult<BoundedWalk> import_classic_pcap_packets(const std::filesystem::path& capture_path,
                                                       std::uint64_t start_offset, std::uint64_t end_offset,
                                                       std::uint64_t packets_indexed, ImportSink& sink);

// The live append's reader: the same walk, whose failed insert reads "failed to append packet index: {}".
CaptureResult<BoundedWalk> append_classic_pcap_packets(const std::filesystem::path& capture_path,
                                                       std::uint64_t start_offset, std::uint64_t end_offset,
                                                       std::uint64_t packets_indexed, ImportSink& sink);

// [SECTION] Entries

// Imports a whole capture into a new index at `index_path` (an old file there is deleted first, its "-wal" and
// "-shm" companions are not touched) in one transaction, and returns the handle. On any failure the transaction
// is rolled back: the index holds at most its schema, no packet and no captures row, and no handle is returned.
// Never writes the capture file. `progress` hears of every batch of rows; a raised stop flag ends the import
// between two batches (kStoppedText), rolled back like any other failure. `observer` hears of every row written
// (its rows are not committed yet: only a successful return makes them the index's).
Result<IndexedCapture> index_capture_file(const std::filesystem::path& capture_path,
                                          const std::filesystem::path& index_path, ImportProgress progress = {},
                                          ImportRowObserver observer = {});

struct LiveIndexResult {
  IndexedCapture capture;
  std::uint64_t indexed_until = 24;  // offset of the first record not yet indexed
};

// Imports a growing classic pcap file from offset 24 up to `end_offset` (bounded by the file's size) into a new
// write-ahead-logged index; an incomplete last record is left for index_appended_packets. A pcapng file is
// refused by the header check. Failures as index_capture_file.
Result<LiveIndexResult> index_live_capture_file(const std::filesystem::path& capture_path,
                                                const std::filesystem::path& index_path, std::uint64_t end_offset);

struct AppendResult {
  std::uint64_t packets_appended = 0;
  std::uint64_t offset_reached = 0;
};

// Indexes the complete records between `from` and `to` in one transaction, numbering after the handle's packets,
// replaces the captures "packet_count" and "bytes" values, and after the commit only updates the handle's
// counters and timestamps. `from` not below `to` gives (0, from) without opening anything; no complete record
// gives (0, offset reached) and commits nothing. Any failure rolls back and leaves the handle unchanged.
Result<AppendResult> index_appended_packets(IndexedCapture& capture, std::uint64_t from, std::uint64_t to);

// index_appended_packets on a connection the caller opened on the capture's index (the public entry opens one
// per call); exposed so that the commit's failure path can be exercised.
Result<AppendResult> index_appended_packets_on(SqliteConnection& conn, IndexedCapture& capture, std::uint64_t from,
                                               std::uint64_t to);

}  // namespace pcap
