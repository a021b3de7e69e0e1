// The records that every capture reader of the system shares: the classic file header (also the summary of
// a pcapng capture), one packet's record header, the running import totals, and the capture reading error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/expected.hpp"
#include "base/result.hpp"

namespace pcap {

// The parsed classic pcap file header.
struct PcapGlobalHeader {
  std::uint32_t units_per_second = 1000000;  // 1000000 or 1000000000, from the magic
  bool byte_swapped = false;                 // true for the two big-endian magics
  std::uint16_t version_major = 0;
  std::uint16_t version_minor = 0;
  std::int32_t thiszone = 0;
  std::uint32_t sigfigs = 0;
  std::uint32_t snaplen = 0;
  std::uint32_t link_type = 0;  // the link type: the low 16 bits of the network field
  // The whole network field as read. Its upper bits may say how long a frame-check sequence each frame ends
  // with (see link_type_fcs_bits); the classic export writes the field back as it was read. A pcapng
  // summary has no such field and sets it to link_type.
  std::uint32_t link_type_field = 0;
  friend bool operator==(const PcapGlobalHeader&, const PcapGlobalHeader&) = default;
};

// The link type of a classic pcap network field: its low 16 bits. The bits above carry the frame-check-sequence
// information (bit 26 set: the top four bits give the FCS length in 16-bit words); bits 16 to 25 are reserved.
constexpr std::uint32_t link_type_of_field(std::uint32_t field) noexcept { return field & 0xFFFFu; }

// The FCS length in bits that a network field declares (its 16-bit words times 16), or 0 when it declares none.
constexpr std::uint32_t link_type_fcs_bits(std::uint32_t field) noexcept {
  return (field & 0x04000000u) != 0 ? (field >> 28) * 16 : 0;
}

// One packet as every capture reader delivers it (its captured bytes travel beside it).
struct PacketRecordHeader {
  std::uint64_t packet_number = 0;  // from 1, in file order
  std::uint64_t record_offset = 0;  // offset of the record header (classic) or of the block (pcapng)
  std::uint64_t data_offset = 0;    // offset of the first packet byte
  std::uint32_t timestamp_sec = 0;
  std::uint32_t timestamp_frac = 0;  // in the capture's own units, never converted
  std::uint32_t captured_len = 0;
  std::uint32_t original_len = 0;
  std::uint32_t link_type = 0;
  friend bool operator==(const PacketRecordHeader&, const PacketRecordHeader&) = default;
};

// A packet as a reader delivers it: the record and a view of its captured bytes (captured_len of them). The
// view points into the reader's buffer and lasts until the next read from the same file.
struct CapturedPacket {
  PacketRecordHeader header;
  std::span<const std::byte> bytes;
};

// Running totals a reader updates while the packet index stores rows. The fractions are in the capture's own
// units whatever the field names say. The first pair is set once; the last pair follows every record.
struct ImportCounters {
  std::uint64_t packet_count = 0;
  std::uint64_t bytes = 0;  // sum of captured lengths
  std::optional<std::uint32_t> first_timestamp_sec;
  std::optional<std::uint32_t> first_timestamp_usec;
  std::optional<std::uint32_t> last_timestamp_sec;
  std::optional<std::uint32_t> last_timestamp_usec;
};

// The capture reading error.
struct CaptureReadError {
  enum class Variant { Io, UnsupportedFormat, InvalidData };
  Variant variant = Variant::Io;
  std::string message;  // the message, or the OS text for Io ("failed to fill whole buffer" at end of file)

  static CaptureReadError io(std::string text) { return {Variant::Io, std::move(text)}; }
  static CaptureReadError unsupported(std::string text) { return {Variant::UnsupportedFormat, std::move(text)}; }
  static CaptureReadError invalid(std::string text) { return {Variant::InvalidData, std::move(text)}; }

  // The display text: the message (for Io, the OS text).
  const std::string& text() const noexcept { return message; }
  // The debug form: the variant's name and the message in double quotes, e.g. InvalidData("truncated ...").
  std::string debug() const;
  // The same failure as a foundation Error (kind Io, UnsupportedFormat or InvalidData, the display text).
  tindral::Error to_error() const;
  friend bool operator==(const CaptureReadError&, const CaptureReadError&) = default;
};

template <class T>
using CaptureResult = tindral::expected<T, CaptureReadError>;

inline tindral::unexpected<CaptureReadError> capture_fail(CaptureReadError e) {
  return tindral::unexpected<CaptureReadError>(std::move(e));
}

}  // namespace pcap
