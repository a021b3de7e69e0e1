// The whole-file capture import over any bytes, end to end: the import into a fresh index, then the packet list
// read back through the column readers. An import either fails with nothing committed or gives an index whose
// rows all read back. How the index is kept is in index_fuzz.hpp.
#include <cstddef>
#include <cstdint>

#include "index_fuzz.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/index/store/packet_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string capture = pcapfuzz::write_capture(data, size);
  if (capture.empty()) return 0;
  pcapfuzz::reset_index();
  auto handle = pcap::index_capture_file(capture, pcapfuzz::kIndex);
  if (handle) {
    auto page = pcap::query_packet_page(*handle, pcap::PacketFilter{}, 0, 100000, pcap::PacketSortColumn::Time, true);
    if (!page || static_cast<std::uint64_t>(page->total) != handle->facts.packet_count ||
        page->rows.size() != handle->facts.packet_count) {
      __builtin_trap();
    }
  } else if (pcapfuzz::count_rows() != 0) {
    __builtin_trap();  // a failed import commits nothing
  }
  return 0;
}
