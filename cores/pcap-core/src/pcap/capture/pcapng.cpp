/*
 * Turns a pcapng byte stream into packets, one block at a time. next_pcapng_packet loops: it has
 * the block reader check a block's framing and then hands the body to the matching interpreter,
 * which updates the shared PcapngSection or yields a packet. A section header must come first,
 * because it sets the byte order that later loads use, and an interface must be listed before a
 * packet can name it. Bodies and packet bytes are views into the file's buffer, so each block is
 * interpreted before the next read.
 */
#include "pcap/capture/pcapng.hpp"

#include <utility>

#include <fmt/format.h>

#include "pcap/capture/timestamp_units.hpp"

namespace pcap {

namespace {

constexpr std::uint32_t kBigEndianMagic = 0x1A2B3C4D;  // as loaded big-endian from bytes 1A 2B 3C 4D

// The four bytes read the same forwards and backwards, so a section header can be recognised
// before any byte order is known.
bool is_section_header(const std::byte* p) {
  return p[0] == std::byte{0x0A} && p[1] == std::byte{0x0D} && p[2] == std::byte{0x0D} && p[3] == std::byte{0x0A};
}

// The byte order that a byte-order magic's four bytes give, or None.
PcapngByteOrder order_from_magic(const std::byte* p) {
  // The constant is tried in both orders: bytes 1A 2B 3C 4D match the big-endian load, and 4D 3C
  // 2B 1A match the little-endian one.
  if (load_u32(p, true) == kBigEndianMagic) return PcapngByteOrder::BigEndian;
  if (load_u32(p, false) == kBigEndianMagic) return PcapngByteOrder::LittleEndian;
  return PcapngByteOrder::None;
}

// Must name the same types that next_pcapng_packet dispatches on: a type missing here would reach
// its interpreter with an empty body.
bool interpreted(std::uint32_t type) {
  return type == kPcapngSectionHeaderType || type == kPcapngInterfaceType || type == kPcapngEnhancedPacketType ||
         type == kPcapngSimplePacketType;
}

// The least total length of a block of this type (a section header's is checked with its magic).
std::uint32_t least_total_length(std::uint32_t type) { return type == kPcapngSimplePacketType ? 16 : 12; }

// The rest of a packet block that the body reader has checked: its number, its place in the file and in the
// body (the data `data_start` bytes into the body), its link type, and its time noted for later simple packets.
PcapngPacket finish_packet(PcapngSection& section, PcapngPacket packet, std::span<const std::byte> body,
                           std::uint64_t block_start, std::size_t data_start) {
  PacketRecordHeader& h = packet.header;
  // This is the one place that counts a packet, and callers reach it after their last check, so a
  // refused packet uses up no number.
  h.packet_number = ++section.packet_count;
  h.record_offset = block_start;
  // The 8 bytes are the block's type and length fields. For a block at offset 100, enhanced packet
  // data (20 bytes into the body) starts at 128 and simple packet data (4 bytes in) at 112.
  h.data_offset = block_start + 8 + data_start;
  h.link_type = packet.interface.link_type;
  packet.bytes = body.subspan(data_start, h.captured_len);
  section.last_sec = h.timestamp_sec;
  section.last_frac = h.timestamp_frac;
  // The units are kept with the time because the next simple packet may belong to an interface
  // that counts differently.
  section.last_units = packet.interface.units_per_second;
  return packet;
}

CaptureReadError invalid(const char* text) { return CaptureReadError::invalid(text); }

}  // namespace

CaptureResult<std::optional<PcapngBlock>> read_pcapng_block(CaptureFile& file, std::uint64_t block_start,
                                                            PcapngByteOrder order, std::uint64_t file_size) {
  auto head = file.read_up_to(8);
  if (!head) return capture_fail(head.error());
  // No bytes at all is the normal end of the capture; 1 to 7 bytes mean the file was cut inside a
  // block.
  if (head->empty()) return std::optional<PcapngBlock>();
  if (head->size() < 8) return capture_fail(invalid("truncated pcapng block header"));
  std::byte framing[8];
  // Copied out because the view from the file lasts only until the next read, and the magic may be
  // read before the length is decoded.
  std::memcpy(framing, head->data(), 8);

  PcapngBlock block;
  std::uint32_t least = 12;
  std::byte magic[4];
  const bool section_header = is_section_header(framing);
  if (section_header) {
    auto m = file.read_exact(4);
    if (!m) return capture_fail(m.error());
    std::memcpy(magic, m->data(), 4);
    // The block's own magic replaces the caller's order, so a later section may use the other byte
    // order; even this block's length field can't be decoded until then.
    order = order_from_magic(magic);
    if (order == PcapngByteOrder::None) return capture_fail(invalid("invalid pcapng byte-order magic"));
    // 28 is 12 bytes of framing plus the 16 body bytes that read_pcapng_section_header requires.
    least = 28;
  } else if (order == PcapngByteOrder::None) {
    return capture_fail(invalid("pcapng section header is missing"));
  }
  const bool big = order == PcapngByteOrder::BigEndian;
  block.block_type = section_header ? kPcapngSectionHeaderType : load_u32(framing, big);
  if (!section_header) least = least_total_length(block.block_type);
  block.total_length = load_u32(framing + 4, big);
  if (block.total_length < least || block.total_length % 4 != 0)
    return capture_fail(invalid("pcapng block has invalid total length"));
  // A start at or past the file's end counts as nothing left, since the unsigned subtraction would
  // otherwise wrap to a huge value.
  const std::uint64_t left = block_start < file_size ? file_size - block_start : 0;
  if (left < block.total_length) return capture_fail(invalid("truncated pcapng block"));

  // Can't wrap: the total length was checked above to be at least 12.
  const std::size_t body_length = block.total_length - 12;
  if (interpreted(block.block_type)) {
    // The body and its trailer in one view; a section header's magic, already read, goes in front.
    if (!file.reserve(body_length + 4)) return capture_fail(invalid("pcapng block body allocation failed"));
    if (section_header) {
      // Step back over the magic so that the body view begins with it; it is still in the buffer, so this
      // reads nothing again.
      if (auto back = file.seek(file.position() - 4); !back) return capture_fail(back.error());
    }
    auto got = file.read_exact(body_length + 4);
    if (!got) return capture_fail(got.error());
    block.body = got->first(body_length);
    if (load_u32(got->data() + body_length, big) != block.total_length)
      return capture_fail(invalid("pcapng block length trailer mismatch"));
    return std::optional<PcapngBlock>(block);
  }
  // Passed over: nothing of the body is kept, but the trailer is still read and checked.
  if (auto skipped = file.skip(body_length); !skipped) return capture_fail(skipped.error());
  // After the skip the position is at the trailer; reading it also leaves the position at the
  // start of the next block.
  auto trailer = file.read_exact(4);
  if (!trailer) return capture_fail(trailer.error());
  if (load_u32(trailer->data(), big) != block.total_length)
    return capture_fail(invalid("pcapng block length trailer mismatch"));
  return std::optional<PcapngBlock>(block);
}

CaptureResult<void> read_pcapng_section_header(PcapngSection& section, std::span<const std::byte> body) {
  if (body.size() < 16) return capture_fail(invalid("truncated pcapng section header block"));
  const PcapngByteOrder order = order_from_magic(body.data());
  if (order == PcapngByteOrder::None)
    return capture_fail(CaptureReadError::unsupported("pcapng byte order magic is not supported"));
  section.byte_order = order;
  // Interface ids count from 0 again in each section, so entries left from the previous one would
  // be matched to the wrong packets.
  section.interfaces.clear();
  // Zero units mark the stored time as absent; last_sec and last_frac may keep old values, as they
  // are not read in that state.
  section.last_units = 0;
  return {};
}

// The top bit selects base 2 or 10 and the low seven bits give the exponent: 6 gives 1000000, 0x8A
// gives 2^10 = 1024, and 10 would give 10^10, so it is capped at 4294967295. An exponent of 0
// gives 1.
std::uint32_t pcapng_units_from_tsresol(std::uint8_t value) noexcept {
  const std::uint32_t base = (value & 0x80) ? 2 : 10;
  const unsigned n = value & 0x7F;
  std::uint64_t units = 1;
  for (unsigned i = 0; i < n; ++i) {
    // The product is 64 bits wide and is checked on every turn, so it stays below 2^32 times 10
    // and can't overflow before the cap applies.
    units *= base;
    if (units > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return units == 0 ? 1 : static_cast<std::uint32_t>(units);
}

CaptureResult<void> read_pcapng_interface(PcapngSection& section, std::span<const std::byte> body) {
  if (section.byte_order == PcapngByteOrder::None)
    return capture_fail(invalid("pcapng interface block appeared before section header"));
  if (body.size() < 8) return capture_fail(invalid("truncated pcapng interface description block"));
  const bool big = section.byte_order == PcapngByteOrder::BigEndian;
  PcapngInterface iface;
  iface.link_type = load_u16(body.data(), big);
  iface.snaplen = load_u32(body.data() + 4, big);
  // At least one whole option header (4 bytes) must follow the 8 fixed bytes, since the loop loads
  // a code and a length before it checks any bound.
  if (body.size() >= 12) {
    const std::byte* options = body.data() + 8;
    const std::size_t limit = body.size() - 8;
    std::size_t o = 0;
    for (;;) {
      const std::uint16_t code = load_u16(options + o, big);
      const std::uint16_t length = load_u16(options + o + 2, big);
      // Stops at the end-of-options code, or at a value that would run past the body, before any
      // byte of that value is touched.
      if (code == 0 || o + 4 + length > limit) break;
      if (code == 9 && length != 0) {
        iface.units_per_second = pcapng_units_from_tsresol(static_cast<std::uint8_t>(options[o + 4]));
        break;
      }
      // Values are padded to a multiple of 4 but the length field leaves the padding out: a length
      // of 5 advances 4 + 8 = 12 bytes.
      o += 4 + ((std::size_t{length} + 3) & ~std::size_t{3});
      if (o + 4 > limit) break;
    }
  }
  section.interfaces.push_back(iface);
  return {};
}

CaptureResult<PcapngPacket> read_pcapng_enhanced_packet(PcapngSection& section, std::span<const std::byte> body,
                                                        std::uint64_t block_start) {
  if (section.byte_order == PcapngByteOrder::None)
    return capture_fail(invalid("pcapng packet block appeared before section header"));
  if (body.size() < 20) return capture_fail(invalid("truncated pcapng enhanced packet block"));
  const bool big = section.byte_order == PcapngByteOrder::BigEndian;
  const std::byte* b = body.data();
  PcapngPacket packet;
  packet.interface_id = load_u32(b, big);
  // Ids index the current section's list, so an interface must be described before the packets
  // that name it.
  if (packet.interface_id >= section.interfaces.size())
    return capture_fail(
        CaptureReadError::invalid(fmt::format("pcapng packet references missing interface {}", packet.interface_id)));
  packet.interface = section.interfaces[packet.interface_id];
  // The high half comes first in either byte order. With high 1, low 0 and 1000000 units,
  // 4294967296 ticks become 4294 seconds and a fraction of 967296.
  const std::uint64_t ticks = (std::uint64_t{load_u32(b + 4, big)} << 32) | load_u32(b + 8, big);
  PacketRecordHeader& h = packet.header;
  h.captured_len = load_u32(b + 12, big);
  h.original_len = load_u32(b + 16, big);
  // The body was checked to hold 20 bytes, so the subtraction can't wrap; it may hold more than
  // the captured length, such as padding.
  if (body.size() - 20 < h.captured_len) return capture_fail(invalid("truncated pcapng packet data"));
  const std::uint32_t units = packet.interface.units_per_second;
  h.timestamp_sec = static_cast<std::uint32_t>(ticks / units);
  h.timestamp_frac = static_cast<std::uint32_t>(ticks % units);
  return finish_packet(section, std::move(packet), body, block_start, 20);
}

CaptureResult<PcapngPacket> read_pcapng_simple_packet(PcapngSection& section, std::span<const std::byte> body,
                                                      std::uint64_t block_start) {
  if (section.byte_order == PcapngByteOrder::None)
    return capture_fail(invalid("pcapng packet block appeared before section header"));
  if (body.size() < 4) return capture_fail(invalid("pcapng block has invalid total length"));
  if (section.interfaces.empty())
    return capture_fail(invalid("pcapng packet references missing interface 0"));
  const bool big = section.byte_order == PcapngByteOrder::BigEndian;
  PcapngPacket packet;
  packet.interface_id = 0;
  packet.interface = section.interfaces.front();
  PacketRecordHeader& h = packet.header;
  h.original_len = load_u32(body.data(), big);
  const std::uint32_t snaplen = packet.interface.snaplen;
  // The block stores no captured length, so it is derived: original 1500 with snaplen 96 gives 96,
  // and with snaplen 0 it gives 1500.
  h.captured_len = snaplen != 0 && h.original_len > snaplen ? snaplen : h.original_len;
  if (body.size() - 4 < h.captured_len) return capture_fail(invalid("truncated pcapng packet data"));
  const std::uint32_t units = packet.interface.units_per_second;
  // Without an earlier packet in the section, both time fields keep their default of 0.
  if (section.last_units != 0) {
    // The previous packet may have named an interface with other units.
    const UnitTimestamp t = convert_timestamp_units(section.last_sec, section.last_frac, section.last_units, units);
    const bool past = t.sec > 0xFFFFFFFFu;  // a rounding carry past the last second the field holds
    // Clamps to the last representable instant, the highest second with fraction units - 1, where
    // a plain cast would wrap to an early time.
    h.timestamp_sec = past ? 0xFFFFFFFFu : static_cast<std::uint32_t>(t.sec);
    h.timestamp_frac = past ? units - 1 : static_cast<std::uint32_t>(t.frac);
  }
  return finish_packet(section, std::move(packet), body, block_start, 4);
}

PcapGlobalHeader default_pcapng_interface(const PcapngSection& section) {
  PcapGlobalHeader h;
  h.version_major = 1;
  h.version_minor = 0;
  h.thiszone = 0;
  h.sigfigs = 0;
  h.byte_swapped = false;
  if (section.interfaces.empty()) {
    h.link_type = 1;
    h.snaplen = 65535;
    h.units_per_second = 1000000;
  } else {
    const PcapngInterface& first = section.interfaces.front();
    h.link_type = first.link_type;
    h.snaplen = first.snaplen;
    h.units_per_second = first.units_per_second;
  }
  h.link_type_field = h.link_type;
  return h;
}

CaptureResult<std::optional<PcapngPacket>> next_pcapng_packet(CaptureFile& file, PcapngSection& section,
                                                              std::uint64_t file_size) {
  for (;;) {
    // Noted before the read moves the position, because the packet's record and data offsets are
    // computed from it.
    const std::uint64_t block_start = file.position();
    auto block = read_pcapng_block(file, block_start, section.byte_order, file_size);
    if (!block) return capture_fail(block.error());
    if (!block->has_value()) return std::optional<PcapngPacket>();
    const PcapngBlock& b = **block;
    switch (b.block_type) {
      case kPcapngSectionHeaderType:
        if (auto r = read_pcapng_section_header(section, b.body); !r) return capture_fail(r.error());
        break;
      case kPcapngInterfaceType:
        if (auto r = read_pcapng_interface(section, b.body); !r) return capture_fail(r.error());
        break;
      case kPcapngEnhancedPacketType:
      case kPcapngSimplePacketType: {
        auto packet = b.block_type == kPcapngEnhancedPacketType
                          ? read_pcapng_enhanced_packet(section, b.body, block_start)
                          : read_pcapng_simple_packet(section, b.body, block_start);
        if (!packet) return capture_fail(packet.error());
        // The packet's bytes still point into the file's buffer, so the caller must finish with
        // them before calling again.
        return std::optional<PcapngPacket>(*packet);
      }
      default:
        break;
    }
  }
}

}  // namespace pcap
