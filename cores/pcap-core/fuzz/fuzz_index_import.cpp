// The capture import over any bytes, end to end: the whole-file import into a fresh index, then the packet
// list read back through the column readers, and the live import plus an append over the same bytes. An
// import either fails with nothing committed or gives an index whose rows all read back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pcap/index/store/import.hpp"
#include "pcap/index/store/packet_list.hpp"

namespace {

// One scratch folder per fuzzing process, removed at exit (its name is kept in a plain array, which outlives
// every static object).
char g_scratch[64];

const std::string& scratch() {
  static const std::string dir = [] {
    // tmpfs when there is one: every import syncs its index, which is all the cost on a disk.
    std::snprintf(g_scratch, sizeof g_scratch, "%s/fuzz_index_import.XXXXXX",
                  ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!::mkdtemp(g_scratch)) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(g_scratch, ignored);
    });
    return std::string(g_scratch);
  }();
  return dir;
}

std::int64_t count_rows(const std::string& index) {
  auto conn = pcap::sqlite_open_connection(index);
  if (!conn) __builtin_trap();
  auto stmt = conn->prepare("select count(*) from packets");
  if (!stmt || !*pcap::sqlite_rows_advance(*stmt)) __builtin_trap();
  return *pcap::column_i64(*stmt, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string capture = scratch() + "/capture";
  const std::string index = scratch() + "/idx.sqlite";
  std::FILE* f = std::fopen(capture.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;

  auto handle = pcap::index_capture_file(capture, index);
  if (handle) {
    auto page = pcap::query_packet_page(*handle, pcap::PacketFilter{}, 0, 100000, pcap::PacketSortColumn::Time, true);
    if (!page || static_cast<std::uint64_t>(page->total) != handle->facts.packet_count ||
        page->rows.size() != handle->facts.packet_count) {
      __builtin_trap();
    }
  } else if (count_rows(index) != 0) {
    __builtin_trap();  // a failed import commits nothing
  }

  auto live = pcap::index_live_capture_file(capture, index, size / 2);
  if (live) {
    if (live->indexed_until > size) __builtin_trap();
    auto appended = pcap::index_appended_packets(live->capture, live->indexed_until, size);
    if (appended && static_cast<std::uint64_t>(count_rows(index)) != live->capture.facts.packet_count) __builtin_trap();
  }
  return 0;
}
