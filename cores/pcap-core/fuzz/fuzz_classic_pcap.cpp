// The full classic read over any bytes: header, records to the end, then a preview of each record.
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "pcap/capture/classic_pcap.hpp"

// Loads the input into an anonymous memory file and reads it in two passes: the first walks the
// records in order and keeps their headers, the second uses only those headers to fetch previews
// by offset. Input the reader refuses ends the run quietly, while a broken promise about a
// returned record traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tindral::Fd fd(::memfd_create("fuzz_classic_pcap", MFD_CLOEXEC));
  if (!fd || ::write(fd.get(), data, size) != static_cast<ssize_t>(size) || ::lseek(fd.get(), 0, SEEK_SET) != 0)
    return 0;
  pcap::CaptureFile file(std::move(fd));
  auto format = pcap::detect_capture_format(file);
  if (!format || *format != pcap::CaptureFormat::ClassicPcap) return 0;
  auto header = pcap::read_pcap_global_header(file);
  if (!header) return 0;
  auto file_size = file.size();
  if (!file_size) return 0;
  std::vector<pcap::PacketRecordHeader> records;
  std::uint64_t previous = 0;
  for (;;) {
    auto next = pcap::read_next_pcap_record(file, *header, *file_size, previous);
    // A read error and the end of the records both stop the walk; records already kept still get
    // previews.
    if (!next || !next->has_value()) break;
    const pcap::CapturedPacket& p = **next;
    if (p.bytes.size() != p.header.captured_len || p.header.data_offset + p.header.captured_len > size) __builtin_trap();
    records.push_back(p.header);
    previous = p.header.packet_number;
  }
  for (const pcap::PacketRecordHeader& r : records) {
    auto preview = pcap::read_packet_preview(file, r.data_offset, r.captured_len);
    // A record of 100 bytes must preview as 64 and one of 20 as 20.
    if (!preview || preview->size() != std::min<std::uint32_t>(r.captured_len, 64)) __builtin_trap();
  }
  return 0;
}
