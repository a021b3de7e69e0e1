// What the import does with any file: detect the format, read every packet with the matching reader, annotate
// each one (from a copy of exactly its size, so an over-read is caught) and read its preview.
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "pcap/capture/annotation.hpp"
#include "pcap/capture/classic_pcap.hpp"
#include "pcap/capture/pcapng.hpp"
#include "pcap/text/utf8.hpp"

namespace {

// Runs one capture through the reader its detected format calls for, and traps when a packet, its
// annotation or its preview breaks a promise. Both readers feed the same path: each packet is
// annotated at once, while its header goes into a shared list. Previews are read from that list
// only after the walk ends, so they depend on stored offsets and lengths alone. Refused input is a
// normal outcome and returns quietly.
void annotate(const pcap::PacketRecordHeader& header, std::span<const std::byte> bytes) {
  const std::vector<std::byte> copy(bytes.begin(), bytes.end());
  const pcap::PacketAnnotation a = pcap::reannotate_packet(header, std::span<const std::byte>(copy));
  if (a.protocol == "UNKNOWN" || a.packet_number != header.packet_number) __builtin_trap();
  for (const auto* text : {&a.src, &a.dst, &a.info}) {
    if (*text && !pcap::text::is_valid_utf8(**text)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tindral::Fd fd(::memfd_create("fuzz_either_reader", MFD_CLOEXEC));
  // Writing leaves the file position at the end, so it is moved back to 0 before the reader takes
  // the descriptor.
  if (!fd || ::write(fd.get(), data, size) != static_cast<ssize_t>(size) || ::lseek(fd.get(), 0, SEEK_SET) != 0)
    return 0;
  pcap::CaptureFile file(std::move(fd));
  auto format = pcap::detect_capture_format(file);
  if (!format) return 0;
  auto file_size = file.size();
  if (!file_size) return 0;
  std::vector<pcap::PacketRecordHeader> records;
  if (*format == pcap::CaptureFormat::ClassicPcap) {
    auto header = pcap::read_pcap_global_header(file);
    if (!header) return 0;
    std::uint64_t previous = 0;
    for (;;) {
      auto next = pcap::read_next_pcap_record(file, *header, *file_size, previous);
      if (!next || !next->has_value()) break;
      annotate((*next)->header, (*next)->bytes);
      records.push_back((*next)->header);
      // The classic reader is handed the last packet number on each call.
      previous = (*next)->header.packet_number;
    }
  } else {
    // One section object must live across the whole loop, since the reader gets its state between
    // calls from it.
    pcap::PcapngSection section;
    for (;;) {
      auto next = pcap::next_pcapng_packet(file, section, *file_size);
      if (!next || !next->has_value()) break;
      annotate((*next)->header, (*next)->bytes);
      records.push_back((*next)->header);
    }
  }
  for (const pcap::PacketRecordHeader& r : records) {
    auto preview = pcap::read_packet_preview(file, r.data_offset, r.captured_len);
    // The preview must succeed even for a record that captured 0 bytes, with an empty result.
    if (!preview || preview->size() != std::min<std::uint32_t>(r.captured_len, 64)) __builtin_trap();
  }
  return 0;
}
