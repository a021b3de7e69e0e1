#include "pcap/index/store/sample.hpp"

#include <algorithm>

#include "pcap/index/store/schema.hpp"

namespace pcap {

StreamStep push_sample_row(std::vector<SamplePacketRow>& rows, std::uint64_t wanted, const ExportPacketRow& row,
                           bool duplicate) {
  rows.push_back(SamplePacketRow{row.packet_number, row.timestamp_sec, row.timestamp_usec, row.captured_len,
                                 row.protocol, row.src, row.dst, row.src_port, row.dst_port, row.info, duplicate});
  return rows.size() >= wanted ? StreamStep::Stop : StreamStep::GoOn;
}

Result<std::vector<SamplePacketRow>> load_packet_sample(const std::filesystem::path& index_path,
                                                        std::optional<PacketFilter> filter, std::uint64_t wanted) {
  std::vector<SamplePacketRow> rows;
  if (wanted == 0) return rows;
  auto conn = sqlite_open_connection(index_path);
  if (!conn) return fail(conn.error());
  if (auto s = ensure_index_schema(*conn); !s) return fail(s.error());
  rows.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, 100)));
  auto walked = for_each_effective_packet(*conn, filter, [&](const ExportPacketRow& row, bool duplicate) -> Result<StreamStep> {
    return push_sample_row(rows, wanted, row, duplicate);
  });
  if (!walked) return fail(walked.error());
  return rows;
}

}  // namespace pcap
