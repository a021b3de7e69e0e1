/*
 * Collects the first rows of the effective packet stream into a list and stops the walk once the
 * wanted count is reached. The loader completes the schema and reads the timestamp resolution
 * before walking, because the visitor needs that resolution to convert each row's fraction. The
 * visitor's answer after each row is what ends the walk early.
 */
#include "pcap/index/store/sample.hpp"

#include <algorithm>

#include "pcap/index/store/schema.hpp"

namespace pcap {

// With 1000000000 units per second, a fraction of 123456789 gives 123456.
std::uint32_t fraction_to_microseconds(std::uint32_t frac, std::uint32_t units_per_second) noexcept {
  const std::uint64_t units = units_per_second == 0 ? 1 : units_per_second;
  // A fraction is below its units, so the quotient is below 1000000; a stray larger one still fits 64 bits.
  return static_cast<std::uint32_t>(std::uint64_t{frac} * 1000000 / units);
}

StreamStep push_sample_row(std::vector<SamplePacketRow>& rows, std::uint64_t wanted, const ExportPacketRow& row,
                           bool duplicate, std::uint32_t units_per_second) {
  rows.push_back(SamplePacketRow{row.packet_number, row.timestamp_sec,
                                 fraction_to_microseconds(row.timestamp_usec, units_per_second), row.captured_len,
                                 row.protocol, row.src, row.dst, row.src_port, row.dst_port, row.info, duplicate});
  // The row is already appended, so a wanted count of 0 would still leave one row; the loader
  // returns early for it.
  return rows.size() >= wanted ? StreamStep::Stop : StreamStep::GoOn;
}

Result<std::vector<SamplePacketRow>> load_packet_sample(const std::filesystem::path& index_path,
                                                        std::optional<PacketFilter> filter, std::uint64_t wanted) {
  std::vector<SamplePacketRow> rows;
  if (wanted == 0) return rows;
  auto conn = sqlite_open_connection(index_path);
  if (!conn) return fail(conn.error());
  if (auto s = ensure_index_schema(*conn); !s) return fail(s.error());
  auto resolution = read_timestamp_resolution(*conn);
  if (!resolution) return fail(resolution.error());
  // The cap keeps a huge wanted count from allocating up front; the list still grows past 100.
  rows.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, 100)));
  auto walked = for_each_effective_packet(
      *conn, filter,
      [&](const ExportPacketRow& row, bool duplicate) -> Result<StreamStep> {
        return push_sample_row(rows, wanted, row, duplicate, *resolution);
      },
      ExportRowFields::All, StreamExtent::Head);
  if (!walked) return fail(walked.error());
  return rows;
}

}  // namespace pcap
