/*
 * Reads classic pcap from the front: a format test, the file header, then one record per call,
 * with separate functions that fetch packet bytes by offset. The byte order found in the file
 * header governs how the record fields are decoded, and its link type is copied into the records.
 * Record and preview bytes are views into the CaptureFile's buffers, so they must be used or
 * copied before its next call, whereas read_capture_bytes_at opens the path itself and returns
 * bytes the caller owns.
 */
#include "pcap/capture/classic_pcap.hpp"

#include <sys/stat.h>

namespace pcap {

namespace {

constexpr std::size_t kGlobalHeaderLength = 24;
constexpr std::size_t kRecordHeaderLength = 16;

}  // namespace

CaptureResult<CaptureFormat> detect_capture_format(CaptureFile& file) {
  if (auto at = file.seek(0); !at) return capture_fail(at.error());
  auto got = file.read_up_to(4);
  if (!got) return capture_fail(got.error());
  if (got->size() < 4) return capture_fail(CaptureReadError::invalid("truncated capture header"));
  // Evaluated before seeking back, because the view in got lasts only until the next call on the
  // file.
  const bool pcapng = (*got)[0] == std::byte{0x0A} && (*got)[1] == std::byte{0x0D} && (*got)[2] == std::byte{0x0D} &&
                      (*got)[3] == std::byte{0x0A};
  if (auto back = file.seek(0); !back) return capture_fail(back.error());
  return pcapng ? CaptureFormat::Pcapng : CaptureFormat::ClassicPcap;
}

CaptureResult<PcapGlobalHeader> read_pcap_global_header(CaptureFile& file) {
  auto got = file.read_up_to(kGlobalHeaderLength);
  if (!got) return capture_fail(got.error());
  if (got->size() < kGlobalHeaderLength) return capture_fail(CaptureReadError::invalid("truncated pcap global header"));
  const std::byte* p = got->data();
  PcapGlobalHeader h;
  // The magic as its bytes stand in the file: its little-endian load tells the byte order and the units.
  switch (load_u32(p, false)) {
    // A file starting with the bytes D4 C3 B2 A1 loads as 0xA1B2C3D4, so its fields are
    // little-endian with microsecond fractions; one starting with A1 B2 C3 D4 loads as 0xD4C3B2A1
    // and needs swapping. The 3C4D variants mean nanoseconds.
    case 0xA1B2C3D4: h.units_per_second = 1000000; h.byte_swapped = false; break;
    case 0xA1B23C4D: h.units_per_second = 1000000000; h.byte_swapped = false; break;
    case 0xD4C3B2A1: h.units_per_second = 1000000; h.byte_swapped = true; break;
    case 0x4D3CB2A1: h.units_per_second = 1000000000; h.byte_swapped = true; break;
    default:
      return capture_fail(
          CaptureReadError::unsupported("unsupported pcap magic header (expected classic pcap or pcapng)"));
  }
  const bool big = h.byte_swapped;
  h.version_major = load_u16(p + 4, big);
  h.version_minor = load_u16(p + 6, big);
  h.thiszone = static_cast<std::int32_t>(load_u32(p + 8, big));
  h.sigfigs = load_u32(p + 12, big);
  h.snaplen = load_u32(p + 16, big);
  h.link_type_field = load_u32(p + 20, big);
  h.link_type = link_type_of_field(h.link_type_field);
  return h;
}

CaptureResult<std::optional<CapturedPacket>> read_next_pcap_record(CaptureFile& file, const PcapGlobalHeader& header,
                                                                   std::uint64_t file_size,
                                                                   std::uint64_t previous_number) {
  // Taken before the header read, which moves the position.
  const std::uint64_t p = file.position();
  auto got = file.read_up_to(kRecordHeaderLength);
  if (!got) return capture_fail(got.error());
  // No bytes at a record boundary is the normal end of the capture; 1 to 15 bytes is a cut-off
  // header and an error.
  if (got->empty()) return std::optional<CapturedPacket>();
  if (got->size() < kRecordHeaderLength)
    return capture_fail(CaptureReadError::invalid("truncated pcap packet record header"));

  const bool big = header.byte_swapped;
  const std::byte* r = got->data();
  CapturedPacket packet;
  PacketRecordHeader& h = packet.header;
  h.packet_number = previous_number + 1;
  h.record_offset = p;
  h.data_offset = p + kRecordHeaderLength;
  // All four fields are copied out here, because reading the packet data below may shift the
  // buffer that r points into.
  h.timestamp_sec = load_u32(r, big);
  h.timestamp_frac = load_u32(r + 4, big);
  h.captured_len = load_u32(r + 8, big);
  h.original_len = load_u32(r + 12, big);
  h.link_type = header.link_type;

  // Clamped to 0 so that a header ending at or past file_size cannot underflow. With a file_size
  // of 100 and a record at 60, the data starts at 76 and 24 bytes are left, so a captured_len of
  // 25 is refused.
  const std::uint64_t left = h.data_offset < file_size ? file_size - h.data_offset : 0;
  if (left < h.captured_len) return capture_fail(CaptureReadError::invalid("truncated pcap packet data"));
  // Reserving first gives a memory shortage its own message; otherwise read_up_to would report it
  // as an Io error.
  if (!file.reserve(h.captured_len)) return capture_fail(CaptureReadError::invalid("pcap packet allocation failed"));
  auto data = file.read_up_to(h.captured_len);
  if (!data) return capture_fail(data.error());
  // Reached when the file has become shorter since file_size was taken. read_up_to is used rather
  // than read_exact so that this case stays InvalidData instead of Io.
  if (data->size() < h.captured_len) return capture_fail(CaptureReadError::invalid("truncated pcap packet data"));
  packet.bytes = *data;
  return std::optional<CapturedPacket>(packet);
}

CaptureResult<std::span<const std::byte>> read_packet_preview(CaptureFile& file, std::uint64_t data_offset,
                                                              std::uint32_t captured_len) {
  const std::uint32_t n = std::min(captured_len, kPacketPreviewLength);
  if (n == 0) return std::span<const std::byte>();
  if (auto at = file.seek(data_offset); !at) return capture_fail(at.error());
  return file.read_exact(n);
}

CaptureResult<std::vector<std::byte>> read_capture_bytes_at(const std::string& path, std::uint64_t offset,
                                                            std::uint64_t length) {
  auto fd = tindral::open_read_only(path);
  if (!fd) return capture_fail(CaptureReadError::io(fd.error().message));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return capture_fail(CaptureReadError::io(tindral::os_error_text(errno)));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // A length the file cannot hold ends in the end-of-file error anyway; saying so before allocating keeps a
  // bogus length from costing gigabytes.
  if (offset > size || length > size - offset) return capture_fail(CaptureReadError::io(tindral::kShortReadText));
  std::vector<std::byte> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(length));
  } catch (...) {
    return capture_fail(CaptureReadError::io(tindral::os_error_text(ENOMEM)));
  }
  if (auto r = tindral::read_exact_at(fd->get(), offset, bytes); !r)
    return capture_fail(CaptureReadError::io(r.error().message));
  return bytes;
}

}  // namespace pcap
