// Capture import and live append (see import.hpp for the contracts).
//
// Sections: Sink · Walks · Entries.
#include "pcap/index/store/import.hpp"

#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "pcap/capture/annotation.hpp"
#include "pcap/capture/classic_pcap.hpp"
#include "pcap/capture/pcapng.hpp"
#include "pcap/capture/pcapng_survey.hpp"
#include "pcap/capture/timestamp_units.hpp"
#include "pcap/index/store/pcapng_walk.hpp"
#include "pcap/index/store/stop_scope.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

// [SECTION] Sink

const std::string_view kInsertPacketRowSql =
    "insert into packets\n"
    "          (packet_number,edit_order,timestamp_sec,timestamp_usec,record_offset,data_offset,captured_len,"
    "original_len,link_type,protocol,src,dst,src_port,dst_port,info,preview,mark)\n"
    "          values (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,'keep')";

namespace {

CaptureReadError insert_failure(const ImportSink& sink, const std::string& sqlite_text) {
  std::string text(sink.insert_failure);
  text += sqlite_text;
  return CaptureReadError::invalid(std::move(text));
}

SqlParam opt_text(const std::optional<std::string>& v) { return v ? SqlParam::text(*v) : SqlParam::null(); }

SqlParam opt_port(const std::optional<std::uint16_t>& v) {
  return v ? SqlParam::of(static_cast<std::int64_t>(*v)) : SqlParam::null();
}

}  // namespace

CaptureResult<void> insert_packet_row(ImportSink& sink, const PacketRecordHeader& header,
                                      std::span<const std::byte> bytes) {
  PacketAnnotation a = new_packet_annotation(header);
  fill_packet_annotation(a, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                          bytes.size()));
  const auto preview = packet_preview(bytes);

  ImportCounters& c = sink.counters;
  c.packet_count += 1;
  c.bytes += header.captured_len;
  if (!c.first_timestamp_sec) {
    c.first_timestamp_sec = header.timestamp_sec;
    c.first_timestamp_usec = header.timestamp_frac;
  }
  c.last_timestamp_sec = header.timestamp_sec;
  c.last_timestamp_usec = header.timestamp_frac;

  // Offsets and packet numbers of a real file stay far below 2^63.
  const auto i64 = [](std::uint64_t v) { return SqlParam::of(static_cast<std::int64_t>(v)); };
  const SqlParam params[16] = {
      i64(header.packet_number),
      i64(header.packet_number),
      i64(header.timestamp_sec),
      i64(header.timestamp_frac),
      i64(header.record_offset),
      i64(header.data_offset),
      i64(header.captured_len),
      i64(header.original_len),
      i64(header.link_type),
      SqlParam::text(a.protocol),
      opt_text(a.src),
      opt_text(a.dst),
      opt_port(a.src_port),
      opt_port(a.dst_port),
      opt_text(a.info),
      SqlParam::blob(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(preview.data()),
                                                   preview.size())),
  };
  Statement& insert = *sink.insert;
  for (int i = 0; i < 16; ++i) {
    // The texts and the preview live until the insert below has run: no copy per packet.
    if (auto b = bind_param_static(insert, i + 1, params[i]); !b) {
      insert.reset();
      return capture_fail(insert_failure(sink, b.error().message));
    }
  }
  auto done = execute_prepared(insert);
  if (!done) return capture_fail(insert_failure(sink, done.error().message));
  // The insert has run: its bound texts are no longer read.
  if (sink.observer.row) sink.observer.row(header, std::move(a));
  if (c.packet_count % kImportBatchRows == 0) {
    if (stop_requested()) return capture_fail(CaptureReadError::invalid(std::string(kStoppedText)));
    if (sink.progress) sink.progress(header.record_offset, sink.file_size);
  }
  return {};
}

// [SECTION] Walks

WalkFacts classic_capture_facts(const PcapGlobalHeader& header) noexcept {
  WalkFacts facts{header.link_type, header.units_per_second, std::nullopt};
  if (header.link_type_field != header.link_type) facts.link_type_field = header.link_type_field;
  return facts;
}

namespace {

CaptureResult<WalkFacts> import_classic_whole(CaptureFile& file, ImportSink& sink) {
  auto header = read_pcap_global_header(file);
  if (!header) return capture_fail(header.error());
  auto size = file.size();
  if (!size) return capture_fail(size.error());
  std::uint64_t number = 0;
  for (;;) {
    auto record = read_next_pcap_record(file, *header, *size, number);
    if (!record) return capture_fail(record.error());
    if (!*record) break;
    number = (*record)->header.packet_number;
    if (auto w = insert_packet_row(sink, (*record)->header, (*record)->bytes); !w) return capture_fail(w.error());
  }
  return classic_capture_facts(*header);
}

// Puts a packet's fraction on the capture-wide units. Seconds that a carry would take past 32 bits stay at the
// last representable instant.
void convert_to_capture_units(PacketRecordHeader& h, std::uint32_t packet_units, std::uint32_t capture_units) {
  if (packet_units == capture_units) return;
  const UnitTimestamp t = convert_timestamp_units(h.timestamp_sec, h.timestamp_frac, packet_units, capture_units);
  if (t.sec > std::numeric_limits<std::uint32_t>::max()) {
    h.timestamp_sec = std::numeric_limits<std::uint32_t>::max();
    h.timestamp_frac = capture_units - 1;
    return;
  }
  h.timestamp_sec = static_cast<std::uint32_t>(t.sec);
  h.timestamp_frac = static_cast<std::uint32_t>(t.frac);
}

constexpr std::uint32_t kLiveRecordLengthLimit = 256u * 1024 * 1024;

CaptureResult<BoundedWalk> bounded_classic_walk(const std::filesystem::path& capture_path, std::uint64_t start_offset,
                                                std::uint64_t end_offset, std::uint64_t packets_indexed,
                                                ImportSink& sink) {
  auto file = CaptureFile::open(capture_path.string());
  if (!file) return capture_fail(file.error());
  auto header = read_pcap_global_header(*file);
  if (!header) return capture_fail(header.error());
  auto size = file->size();
  if (!size) return capture_fail(size.error());
  const std::uint64_t end = std::min(end_offset, *size);
  std::uint64_t pos = std::max<std::uint64_t>(start_offset, 24);
  if (pos >= end) return BoundedWalk{*header, pos};
  if (auto s = file->seek(pos); !s) return capture_fail(s.error());

  std::uint64_t number = packets_indexed;
  while (end - pos >= 16) {
    auto raw = file->read_exact(16);
    if (!raw) return capture_fail(raw.error());
    const std::byte* p = raw->data();
    const bool big = header->byte_swapped;
    PacketRecordHeader h;
    h.timestamp_sec = load_u32(p, big);
    h.timestamp_frac = load_u32(p + 4, big);
    h.captured_len = load_u32(p + 8, big);
    h.original_len = load_u32(p + 12, big);
    // A record header that no writer produces would otherwise be waited for on every refresh, for good.
    if (h.captured_len > kLiveRecordLengthLimit || (header->snaplen > 65535 && h.captured_len > header->snaplen)) {
      return capture_fail(CaptureReadError::invalid(fmt::format(
          "live capture record at offset {} has an implausible captured length {}", pos, h.captured_len)));
    }
    const std::uint64_t next = pos + 16 + h.captured_len;  // cannot overflow: pos < end <= file size
    if (next > end) break;                                  // still being written
    auto data = file->read_exact(h.captured_len);
    if (!data) return capture_fail(data.error());
    h.packet_number = ++number;
    h.record_offset = pos;
    h.data_offset = pos + 16;
    h.link_type = header->link_type;
    if (auto w = insert_packet_row(sink, h, *data); !w) return capture_fail(w.error());
    pos = next;
  }
  return BoundedWalk{*header, pos};
}

}  // namespace

namespace {

// One pcapng pass writing rows. With `fixed_units` every fraction goes onto those units. Without, onto the
// units of the packets seen so far, which is the capture's finest as long as no later packet names finer
// ones; such a packet ends the pass with nullopt so that the caller surveys the file and walks it again.
CaptureResult<std::optional<WalkFacts>> pcapng_pass(CaptureFile& file, ImportSink& sink,
                                                       std::optional<std::uint32_t> fixed_units) {
  PcapngSection section;
  PcapngUnitTally tally;
  auto walked = walk_pcapng_packets(file, section, [&](const PcapngPacket& packet) -> CaptureResult<bool> {
    const std::uint32_t packet_units = packet.interface.units_per_second;
    if (!fixed_units && tally.packet_count > 0 && packet_units > tally.finest_units) return false;
    tally_pcapng_packet(tally, packet);
    PacketRecordHeader h = packet.header;
    convert_to_capture_units(h, packet_units, fixed_units.value_or(tally.finest_units));
    if (auto w = insert_packet_row(sink, h, packet.bytes); !w) return capture_fail(w.error());
    return true;
  });
  if (!walked) return capture_fail(walked.error());
  if (!*walked) return std::optional<WalkFacts>{};
  const PcapGlobalHeader summary = pcapng_capture_summary(tally, section);
  return std::optional<WalkFacts>(
      WalkFacts{summary.link_type, fixed_units.value_or(summary.units_per_second), std::nullopt});
}

}  // namespace

CaptureResult<WalkFacts> import_pcapng_packets(CaptureFile& file, ImportSink& sink) {
  // Most captures use one unit throughout, and a single pass serves them. Only when a later packet names finer
  // units than the first ones are the rows written so far taken back and the file surveyed and walked again.
  const ImportCounters start = sink.counters;
  auto single = pcapng_pass(file, sink, std::nullopt);
  if (!single) return capture_fail(single.error());
  if (*single) return **single;

  if (!sink.connection) return capture_fail(CaptureReadError::invalid("pcapng import needs its connection"));
  if (auto d = sink.connection->execute_batch("delete from packets"); !d) {
    return capture_fail(insert_failure(sink, d.error().message));
  }
  sink.counters = start;
  if (sink.observer.restart) sink.observer.restart();
  if (auto s = file.seek(0); !s) return capture_fail(s.error());
  auto survey = survey_pcapng_capture(file);
  if (!survey) return capture_fail(survey.error());
  if (auto s = file.seek(0); !s) return capture_fail(s.error());
  auto again = pcapng_pass(file, sink, survey->summary.units_per_second);
  if (!again) return capture_fail(again.error());
  return WalkFacts{survey->summary.link_type, survey->summary.units_per_second, std::nullopt};
}

CaptureResult<WalkFacts> import_capture_packets(const std::filesystem::path& capture_path, ImportSink& sink) {
  auto file = CaptureFile::open(capture_path.string());
  if (!file) return capture_fail(file.error());
  auto format = detect_capture_format(*file);
  if (!format) return capture_fail(format.error());
  if (*format == CaptureFormat::Pcapng) return import_pcapng_packets(*file, sink);
  return import_classic_whole(*file, sink);
}

CaptureResult<BoundedWalk> import_classic_pcap_packets(const std::filesystem::path& capture_path,
                                                       std::uint64_t start_offset, std::uint64_t end_offset,
                                                       std::uint64_t packets_indexed, ImportSink& sink) {
  return bounded_classic_walk(capture_path, start_offset, end_offset, packets_indexed, sink);
}

CaptureResult<BoundedWalk> append_classic_pcap_packets(const std::filesystem::path& capture_path,
                                                       std::uint64_t start_offset, std::uint64_t end_offset,
                                                       std::uint64_t packets_indexed, ImportSink& sink) {
  sink.insert_failure = kAppendPacketIndexFailure;
  return bounded_classic_walk(capture_path, start_offset, end_offset, packets_indexed, sink);
}

// [SECTION] Entries

namespace {

// A whole import makes its file with 64 KiB pages, not SQLite's 4 KiB. A packets row is some 550 bytes and an
// edit rewrites every row it touches, in rowid order: with the larger page such a pass splits, spills and writes a
// sixteenth as many pages, which takes about a third off the store of an address rule over a million packets, and
// the page queries and whole-file scans read as fast or faster. The size is fixed by the first table, so it goes before
// the schema. The live index keeps the default: it grows by small write-ahead commits, each of which would
// write whole large pages.
constexpr const char* kWholeImportPageSizeSql = "pragma page_size=65536";

// Every index file is made with incremental vacuum, which is fixed before the first table like the page size:
// an edit that frees much of the file (the rules removed after a rewrite, whose edited payloads made the table
// twice as large) can then give the free pages back (give_back_free_pages) without a whole VACUUM.
constexpr const char* kIncrementalVacuumSql = "pragma auto_vacuum=incremental";

// The shared frame of the two whole imports: fresh file, schema, one transaction with the packets indexes
// built after the rows, the captures facts, the commit, the handle.
template <class Walk>
Result<IndexedCapture> import_into_new_index(const std::filesystem::path& capture_path,
                                             const std::filesystem::path& index_path, bool live, Walk walk) {
  std::error_code ignored;
  std::filesystem::remove(index_path, ignored);
  auto conn = sqlite_open_connection(index_path);
  if (!conn) return fail(conn.error());
  // The page size first: any other pragma that touches the file (the vacuum mode, the journal mode) fixes it.
  if (!live) {
    if (auto r = conn->execute_batch(kWholeImportPageSizeSql); !r) return fail(r.error());
  }
  if (auto r = conn->execute_batch(kIncrementalVacuumSql); !r) return fail(r.error());
  if (live) (void)conn->execute_batch("pragma journal_mode=WAL; pragma synchronous=NORMAL;");
  if (auto r = ensure_index_schema(*conn); !r) return fail(r.error());
  auto tx = IndexTransaction::begin(*conn);
  if (!tx) return fail(tx.error());
  // The index file is new: building its packets indexes once after the rows is much cheaper than keeping
  // them up to date row by row. The final schema is the batch's.
  if (auto r = conn->execute_batch(kSchemaPacketsIndexesDropSql); !r) return fail(r.error());

  ImportSink sink;
  WalkFacts facts;
  {
    auto insert = conn->prepare_cached(kInsertPacketRowSql);
    if (!insert) return fail(insert.error());
    sink.insert = &*insert;
    sink.connection = &*conn;
    auto walked = walk(sink);
    sink.insert = nullptr;
    if (!walked) return fail(walked.error().to_error());
    facts = *walked;
  }
  if (auto r = conn->execute_batch(kSchemaPacketsIndexesSql); !r) return fail(r.error());

  IndexedCapture capture;
  capture.source_path = capture_path;
  capture.index_path = index_path;
  capture.facts.source_text = text::decode_utf8_lossy(capture_path.native());
  capture.facts.first_timestamp_sec = sink.counters.first_timestamp_sec;
  capture.facts.first_timestamp_usec = sink.counters.first_timestamp_usec;
  capture.facts.last_timestamp_sec = sink.counters.last_timestamp_sec;
  capture.facts.last_timestamp_usec = sink.counters.last_timestamp_usec;
  capture.facts.packet_count = sink.counters.packet_count;
  capture.facts.bytes = sink.counters.bytes;
  capture.facts.link_type = facts.link_type;
  capture.facts.timestamp_resolution = facts.units_per_second;

  const SqlParam facts_params[] = {
      SqlParam::text(capture.facts.source_text),
      SqlParam::of(static_cast<std::int64_t>(capture.facts.link_type)),
      SqlParam::of_u64(capture.facts.packet_count),
      SqlParam::of_u64(capture.facts.bytes),
      SqlParam::of(static_cast<std::int64_t>(capture.facts.timestamp_resolution)),
  };
  if (auto r = execute_with_params(*conn,
                                   "insert into captures (key,value) values ('source_path',?1),('link_type',?2),"
                                   "('packet_count',?3),('bytes',?4),('timestamp_resolution',?5)",
                                   facts_params);
      !r) {
    return fail(r.error());
  }
  if (facts.link_type_field) {
    const SqlParam field[] = {SqlParam::text(kLinkTypeFieldKey),
                              SqlParam::of(static_cast<std::int64_t>(*facts.link_type_field))};
    if (auto r = execute_with_params(*conn, "insert into captures (key,value) values (?1,?2)", field); !r) {
      return fail(r.error());
    }
  }
  if (auto r = commit_index_transaction(*tx); !r) return fail(r.error());
  return capture;
}

}  // namespace

Result<IndexedCapture> index_capture_file(const std::filesystem::path& capture_path,
                                          const std::filesystem::path& index_path, ImportProgress progress,
                                          ImportRowObserver observer) {
  Result<IndexedCapture> imported = import_into_new_index(capture_path, index_path, false, [&](ImportSink& sink) {
    sink.observer = std::move(observer);
    if (progress) {
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(capture_path, ec);
      sink.file_size = ec ? 0 : static_cast<std::uint64_t>(size);
      sink.progress = progress;
    }
    return import_capture_packets(capture_path, sink);
  });
  // A statement the stop interrupted fails with SQLite's own text; the import says why it ended.
  if (!imported && stop_requested()) return fail(std::string(kStoppedText));
  return imported;
}

Result<LiveIndexResult> index_live_capture_file(const std::filesystem::path& capture_path,
                                                const std::filesystem::path& index_path, std::uint64_t end_offset) {
  std::uint64_t indexed_until = 24;
  auto capture = import_into_new_index(
      capture_path, index_path, true, [&](ImportSink& sink) -> CaptureResult<WalkFacts> {
        auto walked = import_classic_pcap_packets(capture_path, 24, end_offset, 0, sink);
        if (!walked) return capture_fail(walked.error());
        indexed_until = walked->offset_reached;
        return classic_capture_facts(walked->header);
      });
  if (!capture) return fail(capture.error());
  return LiveIndexResult{std::move(*capture), indexed_until};
}

Result<AppendResult> index_appended_packets(IndexedCapture& capture, std::uint64_t from, std::uint64_t to) {
  if (from >= to) return AppendResult{0, from};
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  return index_appended_packets_on(*conn, capture, from, to);
}

Result<AppendResult> index_appended_packets_on(SqliteConnection& conn, IndexedCapture& capture, std::uint64_t from,
                                               std::uint64_t to) {
  if (from >= to) return AppendResult{0, from};
  auto tx = IndexTransaction::begin(conn);
  if (!tx) return fail(tx.error());

  ImportSink sink;
  sink.counters.first_timestamp_sec = capture.facts.first_timestamp_sec;
  sink.counters.first_timestamp_usec = capture.facts.first_timestamp_usec;
  sink.counters.last_timestamp_sec = capture.facts.last_timestamp_sec;
  sink.counters.last_timestamp_usec = capture.facts.last_timestamp_usec;
  BoundedWalk walked;
  {
    auto insert = conn.prepare_cached(kInsertPacketRowSql);
    if (!insert) return fail(insert.error());
    sink.insert = &*insert;
    auto w = append_classic_pcap_packets(capture.source_path, from, to, capture.facts.packet_count, sink);
    sink.insert = nullptr;
    if (!w) return fail(w.error().to_error());
    walked = *w;
  }
  if (sink.counters.packet_count == 0) return AppendResult{0, walked.offset_reached};  // rolled back

  const std::uint64_t packet_count = capture.facts.packet_count + sink.counters.packet_count;
  const std::uint64_t bytes = capture.facts.bytes + sink.counters.bytes;
  const SqlParam totals[] = {SqlParam::of_u64(packet_count), SqlParam::of_u64(bytes)};
  if (auto r = execute_with_params(
          conn, "insert or replace into captures (key,value) values ('packet_count',?1),('bytes',?2)", totals);
      !r) {
    return fail(r.error());
  }
  if (auto r = commit_index_transaction(*tx); !r) return fail(r.error());

  capture.facts.packet_count = packet_count;
  capture.facts.bytes = bytes;
  capture.facts.first_timestamp_sec = sink.counters.first_timestamp_sec;
  capture.facts.first_timestamp_usec = sink.counters.first_timestamp_usec;
  capture.facts.last_timestamp_sec = sink.counters.last_timestamp_sec;
  capture.facts.last_timestamp_usec = sink.counters.last_timestamp_usec;
  return AppendResult{sink.counters.packet_count, walked.offset_reached};
}

}  // namespace pcap
