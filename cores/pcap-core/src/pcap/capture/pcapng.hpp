// pcapng reading: blocks in the byte order of their section, section headers, interface descriptions with their
// timestamp resolution, and enhanced and simple packet blocks, which become packets exactly like classic pcap
// records. Every other block (obsolete packets, name resolution, statistics, custom, unknown) is passed over
// without being held: the reader moves to its trailer and still checks it.
//
// A full read: detect_capture_format, take the file's size, then next_pcapng_packet until it reports the end,
// with one PcapngSection kept from call to call. Packets come as views into the CaptureFile's buffer, so a pass
// over millions of packets allocates nothing per packet. Each packet says which interface it names and that
// interface's units: fractions stay in those units (see timestamp_units.hpp and pcapng_survey.hpp for the
// capture-wide resolution).
//
// Sections: Records · Blocks (block reader) · Interpreting (single-block readers) · Walk (next packet).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pcap/capture/capture_file.hpp"
#include "pcap/capture/records.hpp"

namespace pcap {

// [SECTION] Records

inline constexpr std::uint32_t kPcapngSectionHeaderType = 0x0A0D0D0A;
inline constexpr std::uint32_t kPcapngInterfaceType = 1;
inline constexpr std::uint32_t kPcapngSimplePacketType = 3;
inline constexpr std::uint32_t kPcapngEnhancedPacketType = 6;

enum class PcapngByteOrder { None, LittleEndian, BigEndian };

// One block as the block reader delivers it.
struct PcapngBlock {
  std::uint32_t block_type = 0;    // in the block's byte order (a section header's type as it stands)
  std::uint32_t total_length = 0;  // the whole block, framing included
  // The total_length - 12 bytes between the length field and the trailer (for a section header they begin with
  // the byte-order magic). Held only for the blocks this reader interprets (section header, interface
  // description, simple and enhanced packet); empty for every other type, which is passed over. A view into the
  // file's buffer, valid until the next read from it.
  std::span<const std::byte> body;
};

// One interface of the current section.
struct PcapngInterface {
  std::uint16_t link_type = 0;
  std::uint32_t snaplen = 0;
  std::uint32_t units_per_second = 1000000;  // at least 1; 1000000 without an if_tsresol option
  friend bool operator==(const PcapngInterface&, const PcapngInterface&) = default;
};

// The reading state kept from block to block for one pass over one file.
struct PcapngSection {
  PcapngByteOrder byte_order = PcapngByteOrder::None;  // None before the first section header
  std::vector<PcapngInterface> interfaces;  // of the current section, in block order; ids index this list
  std::uint64_t packet_count = 0;           // packet blocks read in the whole file; never reset
  // The timestamp of the section's latest packet, in its interface's units (0 units: none yet in this
  // section). A simple packet block carries no timestamp and takes this one.
  std::uint32_t last_sec = 0;
  std::uint32_t last_frac = 0;
  std::uint32_t last_units = 0;
};

// A packet of an enhanced or simple packet block: the record (timestamp_frac in the interface's units), a view
// of its captured bytes, the interface id it names in its section (0 for a simple packet), and that interface.
struct PcapngPacket {
  PacketRecordHeader header;
  std::span<const std::byte> bytes;
  std::uint32_t interface_id = 0;
  PcapngInterface interface;
};

// [SECTION] Blocks

// Reads the block at the current position, which is `block_start`; `order` is the current section's byte order
// and `file_size` the size the caller took before the first block. Gives nullopt at the end of the capture (the
// file ends exactly before a block). Leaves the position after the block's trailer.
// Fails with InvalidData "truncated pcapng block header" (file ends inside the first 8 bytes), "invalid pcapng
// byte-order magic", "pcapng section header is missing" (another block before the first section header),
// "pcapng block has invalid total length" (below 28 for a section header, 16 for a simple packet block or 12
// otherwise, or not a multiple of 4),
// "truncated pcapng block" (runs past `file_size`; checked before any memory is taken, so a length of 4 GiB in a
// small file costs nothing), "pcapng block body allocation failed", "pcapng block length trailer mismatch"; and
// with Io for a section header cut inside its byte-order magic, a failing body or trailer read (an end of file
// included) and any other read failure.
CaptureResult<std::optional<PcapngBlock>> read_pcapng_block(CaptureFile& file, std::uint64_t block_start,
                                                            PcapngByteOrder order, std::uint64_t file_size);

// [SECTION] Interpreting

// Sets the section's byte order from the body's first four bytes and empties its interface list (packet numbers
// run on). Fails with InvalidData "truncated pcapng section header block" for a body below 16 bytes and with
// UnsupportedFormat "pcapng byte order magic is not supported" for another magic; after read_pcapng_block's
// checks neither happens.
CaptureResult<void> read_pcapng_section_header(PcapngSection& section, std::span<const std::byte> body);

// Appends one interface to the section: link type, snaplen, and the units of the first if_tsresol option
// (10^n, or 2^n with the top bit set; saturated at 4294967295, never 0). A cut option list is no error: the walk
// stops with what it found. Fails with InvalidData "pcapng interface block appeared before section header" (no
// section yet) or "truncated pcapng interface description block" (body below 8 bytes).
CaptureResult<void> read_pcapng_interface(PcapngSection& section, std::span<const std::byte> body);

// The units of an if_tsresol value byte, as read_pcapng_interface computes them.
std::uint32_t pcapng_units_from_tsresol(std::uint8_t value) noexcept;

// Reads the enhanced packet of a block that began at `block_start` and counts it in the section. The packet's
// bytes are a view into `body`. Fails with InvalidData "pcapng packet block appeared before section header",
// "truncated pcapng enhanced packet block" (body below 20 bytes), "pcapng packet references missing interface
// {id}", or "truncated pcapng packet data" (the data runs past the body); the count is then unchanged.
CaptureResult<PcapngPacket> read_pcapng_enhanced_packet(PcapngSection& section, std::span<const std::byte> body,
                                                        std::uint64_t block_start);

// Reads the simple packet of a block that began at `block_start` as a packet of the section's interface 0 and
// counts it: original length from the block, captured length that length cut to the interface's snaplen (0:
// no limit), data from the block start + 12, and the timestamp of the section's previous packet (converted to
// the interface's units; 0 for the section's first). Fails with InvalidData "pcapng packet block appeared before
// section header", "pcapng block has invalid total length" (body below 4 bytes; read_pcapng_block refuses such
// a block first), "pcapng packet references missing interface 0" (the section has none), or "truncated pcapng
// packet data" (the captured length runs past the body); the count is then unchanged.
CaptureResult<PcapngPacket> read_pcapng_simple_packet(PcapngSection& section, std::span<const std::byte> body,
                                                      std::uint64_t block_start);

// The capture summary of the section: the first interface of its list (link type, snaplen, units), or link
// type 1, snaplen 65535 and 1000000 units when the list is empty; version 1.0, thiszone 0, sigfigs 0,
// byte_swapped false (it has no meaning for pcapng), link_type_field equal to link_type.
PcapGlobalHeader default_pcapng_interface(const PcapngSection& section);

// [SECTION] Walk

// Reads blocks from the current position until the next enhanced or simple packet, interpreting section headers
// and interface descriptions on the way and passing every other block over. Gives nullopt at the end of the capture.
// Start with a default PcapngSection at offset 0; `file_size` is taken once before the first call. The first
// failure (of any block reader above) ends the reading with that error.
CaptureResult<std::optional<PcapngPacket>> next_pcapng_packet(CaptureFile& file, PcapngSection& section,
                                                              std::uint64_t file_size);

}  // namespace pcap
