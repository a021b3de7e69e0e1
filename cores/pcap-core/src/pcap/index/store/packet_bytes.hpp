// Packet bytes: one packet's stored location and edited payload, its effective bytes, its captured length,
// and the walk of a capture file without an index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "pcap/capture/capture_file.hpp"
#include "pcap/capture/packet_reader.hpp"
#include "pcap/capture/records.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcap {

// One packet's location, captured timestamp, lengths, link type and edited payload, read from its row.
struct StoredPacketRecord {
  std::int64_t packet_number = 0;
  std::uint32_t timestamp_sec = 0;
  std::uint32_t timestamp_usec = 0;
  std::int64_t record_offset = 0;
  std::int64_t data_offset = 0;
  std::uint32_t captured_len = 0;
  std::uint32_t original_len = 0;
  std::uint32_t link_type = 0;
  std::optional<std::vector<std::uint8_t>> edited_payload;
  friend bool operator==(const StoredPacketRecord&, const StoredPacketRecord&) = default;
};

// One packet of the index-less walk.
struct CapturePacketLocation {
  std::uint64_t packet_number = 0;  // from 1 in file order
  std::uint64_t data_offset = 0;
  std::uint32_t captured_len = 0;
  std::uint32_t link_type = 0;  // the file header's (classic pcap), the packet's interface's (pcapng)
  friend bool operator==(const CapturePacketLocation&, const CapturePacketLocation&) = default;
};

// Reads the current row of a statement whose columns are packet_number, timestamp_sec, timestamp_usec,
// record_offset, data_offset, captured_len, original_len, link_type, edited_payload. Fails with the column error.
Result<StoredPacketRecord> read_stored_packet_record(const Statement& stmt);

// The packet's record, or none when no row has that number (callers say "packet {} not found"). Fails with
// the SQLite or column error.
Result<std::optional<StoredPacketRecord>> load_stored_packet_record(SqliteConnection& conn, std::uint64_t packet_number);

// The packet's effective bytes: a copy of its edited payload when it has one (possibly empty, the file is not
// touched), else captured_len bytes read at data_offset from the capture file. Fails with the I/O error (the
// OS text, or "failed to fill whole buffer" when the file is shorter than the row says).
Result<std::vector<std::uint8_t>> read_effective_packet_bytes(const std::filesystem::path& capture_path,
                                                               const StoredPacketRecord& record);

// The effective bytes of the packets of one pass: an edited payload from its record, captured bytes through
// the pass's one PacketByteReader of the capture file (opened when the first packet needs the file). Each read
// gives exactly what read_effective_packet_bytes gives for that record, errors included.
class EffectivePacketReader {
 public:
  explicit EffectivePacketReader(const std::filesystem::path& capture_path) : file_(capture_path) {}

  // Opens the capture file now (a pass that must fail early when the file is missing). Fails with the OS text.
  Result<void> open() { return file_.open(); }
  // The packet's effective bytes as a copy.
  Result<std::vector<std::uint8_t>> read(const StoredPacketRecord& record);
  // The same, moving the edited payload out of the record instead of copying it.
  Result<std::vector<std::uint8_t>> take(StoredPacketRecord& record);
  // A view of the packet's effective bytes: the record's edited payload itself, else the captured bytes in the
  // reader's own storage, valid until the reader's next call (and, for an edited payload, while the record
  // lives unchanged).
  Result<std::span<const std::uint8_t>> view(const StoredPacketRecord& record);

 private:
  PacketByteReader file_;
};

// The packet's captured length through a prepared "select captured_len from packets where packet_number=?1";
// no row is "Query returned no rows".
Result<std::uint32_t> query_captured_len(Statement& stmt, std::uint64_t packet_number);

// Lists where every packet of a capture file lies, without an index: pcapng when the first four bytes are
// 0A 0D 0D 0A, classic pcap otherwise, in file order numbered from 1, each with its data offset, captured
// length and link type. Gives the capture's facts exactly as the import determines them (link type and units per second).
// Fails with the import's and the readers' errors; entries appended before a failure stay in `out` for the
// caller to discard. Writes nothing; keeps only the list.
CaptureResult<PcapGlobalHeader> for_each_capture_packet(const std::filesystem::path& capture_path,
                                                        std::vector<CapturePacketLocation>& out);

// The pcapng part of for_each_capture_packet over a file open at offset 0.
CaptureResult<PcapGlobalHeader> for_each_pcapng_packet(CaptureFile& file, std::vector<CapturePacketLocation>& out);

}  // namespace pcap
