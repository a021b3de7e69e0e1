// The live-capture import over any bytes: the bounded import of the first half of the file into a fresh index,
// then the append of the rest. The import stops at an incomplete record and never past the file, and after the
// append, whether it worked or not, the index holds exactly the packets the handle counts. How the index is kept is in index_fuzz.hpp.
#include <cstddef>
#include <cstdint>

#include "index_fuzz.hpp"
#include "pcap/index/store/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string capture = pcapfuzz::write_capture(data, size);
  if (capture.empty()) return 0;
  pcapfuzz::reset_index();
  auto live = pcap::index_live_capture_file(capture, pcapfuzz::kIndex, size / 2);
  if (!live) {
    if (pcapfuzz::count_rows() != 0) __builtin_trap();  // a failed import commits nothing
    return 0;
  }
  if (live->indexed_until > size) __builtin_trap();
  // A failed append rolls back and leaves the handle as it was, so the two agree either way.
  (void)pcap::index_appended_packets(live->capture, live->indexed_until, size);
  if (static_cast<std::uint64_t>(pcapfuzz::count_rows()) != live->capture.facts.packet_count) __builtin_trap();
  return 0;
}
