// pcapng reading: the failure table and edge cases as one table over full reads, the single-block guards,
// if_tsresol units, twins in either byte order, the unit survey and the unit conversion.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pcap/capture/pcapng.hpp"
#include "pcap/capture/pcapng_survey.hpp"
#include "pcap/capture/timestamp_units.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"
#include "support/temp_dir.hpp"

namespace pcapng_test {

namespace {

using pcap::CaptureReadError;
using pcaptest::if_tsresol;
using pcaptest::PcapngBuilder;

// What one full read leaves behind. Entry i of data holds the bytes of packets[i], and packets
// read before a failure stay in both vectors, so a table row can expect one packet and an error
// together.
struct Read {
  std::vector<pcap::PcapngPacket> packets;  // views cleared; data kept below
  std::vector<std::string> data;
  // The reader's state, handed back to it on each call: byte order, interfaces and packet count as
  // they stand after the last block read.
  pcap::PcapngSection section;
  // Empty when the read came to a regular end of the file.
  std::optional<CaptureReadError> error;
};

// Reads from the first block to the end or the first error, giving every call the same file,
// section and size. The section must not be renewed inside the loop, because interfaces found by
// one call are needed to read packets in later ones.
Read read_all(const std::string& path) {
  Read out;
  auto file = pcap::CaptureFile::open(path);
  // The comma operator stores the error first and then yields out, so what was gathered so far is
  // returned with it.
  if (!file) return out.error = file.error(), out;
  const std::uint64_t size = file->size().value();
  for (;;) {
    // There are three outcomes: an error, an empty optional at the end of the file, or a packet.
    auto next = pcap::next_pcapng_packet(*file, out.section, size);
    if (!next) return out.error = next.error(), out;
    if (!next->has_value()) break;
    pcap::PcapngPacket p = **next;
    EXPECT_EQ(p.bytes.size(), p.header.captured_len);
    // The bytes are copied out before the next call, while the view still points at this packet.
    out.data.push_back(pcaptest::bytes_text(p.bytes));
    // The file object ends with this function, so the view is emptied rather than returned
    // dangling.
    p.bytes = {};
    out.packets.push_back(p);
  }
  return out;
}

// Payload text that depends on position: with the default seed it runs from 'a' to 's' and starts
// again at index 19. A shifted, repeated or missing piece therefore shows in a comparison, which a
// constant fill would hide. A length of 0 gives an empty string.
std::string frame(std::size_t n, char seed = 'a') {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i % 19);
  return s;
}

class Pcapng : public pcaptest::TempDirTest {
 protected:
  // Each call overwrites the same file. Earlier results remain usable because a Read owns its data
  // and keeps no view of the file.
  Read read_bytes(const std::string& bytes) {
    const std::string path = dir_.file("t.pcapng");
    pcaptest::write_file(path, bytes);
    return read_all(path);
  }
};

TEST_F(Pcapng, FailureTableAndEdgeCases) {
  // 1732800000 seconds and 123456789 nanoseconds as one tick count. The ull suffix keeps the
  // multiplication in 64 bits.
  const std::uint64_t ns_ticks = 1732800000ull * 1000000000 + 123456789;
  // Starts a fresh builder for each row: a section header of 28 bytes and an interface block of 20
  // bytes, so the block a row adds begins at offset 48.
  auto one = [] { return PcapngBuilder().section_header().interface(1); };
  struct Case {
    const char* name;
    std::string bytes;
    // Packets delivered before the end or the error, so a row that fails late can still expect 1.
    std::size_t packets;
    std::optional<CaptureReadError> error;
  };
  // A pair in braces sets the leading and the trailing total length. A block has 12 bytes around
  // its body, so {32, 36} on 20 bytes has a correct start and a differing trailer, while {30, 30}
  // agrees with its 18 bytes but is no multiple of four. Row order matters: row 17 and the last
  // row are read again by position after the loop, so a row inserted before them needs the index
  // changed.
  std::vector<Case> cases = {
      {"one section header and nothing else", PcapngBuilder().section_header().bytes(), 0, std::nullopt},
      {"six bytes", std::string("\x0a\x0d\x0d\x0a\x1c\x00", 6), 0,
       CaptureReadError::invalid("truncated pcapng block header")},
      {"ten bytes: cut inside the byte-order magic", PcapngBuilder().section_header().cut(10), 0,
       CaptureReadError::io("failed to fill whole buffer")},
      {"a block before the section header", PcapngBuilder().section_header().interface(1).bytes().substr(28), 0,
       CaptureReadError::invalid("pcapng section header is missing")},
      {"wrong byte-order magic", PcapngBuilder().section_header_with_magic("\x1a\x2b\x3c\x4e").bytes(), 0,
       CaptureReadError::invalid("invalid pcapng byte-order magic")},
      {"section header of length 24", PcapngBuilder().section_header_with_magic("\x4d\x3c\x2b\x1a", {24, 24}).bytes(),
       0, CaptureReadError::invalid("pcapng block has invalid total length")},
      {"total length 30", one().block(0x0BAD, std::string(18, 'x'), {30, 30}).bytes(), 0,
       CaptureReadError::invalid("pcapng block has invalid total length")},
      {"total length 8", one().block(5, "", {8, 8}).bytes(), 0,
       CaptureReadError::invalid("pcapng block has invalid total length")},
      {"4 GiB block in a small file", one().block(0x0BAD, "abcd", {0xFFFFFFFC, 0xFFFFFFFC}).bytes(), 0,
       CaptureReadError::invalid("truncated pcapng block")},
      {"block cut short", one().enhanced_packet(0, 1, frame(40)).bytes().substr(0, 28 + 20 + 12 + 30), 0,
       CaptureReadError::invalid("truncated pcapng block")},
      {"trailer mismatch", one().block(6, std::string(20, '\0'), {32, 36}).bytes(), 0,
       CaptureReadError::invalid("pcapng block length trailer mismatch")},
      {"trailer mismatch of a block passed over", one().block(0x0BAD, std::string(1000, 'c'), {1012, 1016}).bytes(), 0,
       CaptureReadError::invalid("pcapng block length trailer mismatch")},
      {"interface body of 4 bytes", PcapngBuilder().section_header().block(1, std::string("\1\0\0\0", 4)).bytes(), 0,
       CaptureReadError::invalid("truncated pcapng interface description block")},
      {"enhanced packet body of 16 bytes", one().block(6, std::string(16, '\0')).bytes(), 0,
       CaptureReadError::invalid("truncated pcapng enhanced packet block")},
      {"packet data past the body", one().enhanced_packet(0, 1, frame(10), 100, 100).bytes(), 0,
       CaptureReadError::invalid("truncated pcapng packet data")},
      {"interface 1 of one", one().enhanced_packet(0, 1, frame(8)).enhanced_packet(1, 2, frame(8)).bytes(), 1,
       CaptureReadError::invalid("pcapng packet references missing interface 1")},
      {"second section empties the interfaces",
       one().enhanced_packet(0, 1, frame(8)).section_header(true).enhanced_packet(0, 2, frame(8)).bytes(), 1,
       CaptureReadError::invalid("pcapng packet references missing interface 0")},
      {"blocks that are passed over change nothing",
       one()
           .name_resolution(0x0A000001, "host.internal")
           .enhanced_packet(0, 5, frame(30))
           .interface_statistics(0, 6)
           .custom_block(32473, frame(5000))
           .custom_block(32473, "", false)
           .custom_block(32473, frame(3 * pcap::CaptureFile::kBufferSize))  // skipped without being read
           .block(0x12345678, "")
           .enhanced_packet(0, 7, frame(31))
           .enhanced_packet(0, 8, frame(2 * pcap::CaptureFile::kBufferSize + 1))
           .bytes(),
       3, std::nullopt},
      {"packet of captured length 0", one().enhanced_packet(0, 1, "", 60).bytes(), 1, std::nullopt},
      {"simple packet block of total length 12", one().block(3, "").bytes(), 0,
       CaptureReadError::invalid("pcapng block has invalid total length")},
      {"simple packet block without an interface", PcapngBuilder().section_header().simple_packet(frame(8)).bytes(),
       0, CaptureReadError::invalid("pcapng packet references missing interface 0")},
      {"simple packet whose data runs past the body", one().simple_packet(frame(8), 100).bytes(), 0,
       CaptureReadError::invalid("truncated pcapng packet data")},
  };
  // Packets that the table checks further below.
  cases.push_back({"if_tsresol 9", PcapngBuilder().section_header().interface(1, 65535, {if_tsresol(9)})
                                       .enhanced_packet(0, ns_ticks, frame(20)).bytes(), 1, std::nullopt});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = read_bytes(c.bytes);
    EXPECT_EQ(r.packets.size(), c.packets);
    // This stops the test when only one side has an error, because the comparison below
    // dereferences both.
    ASSERT_EQ(r.error.has_value(), c.error.has_value()) << (r.error ? r.error->debug() : "no error");
    if (c.error) {
      EXPECT_EQ(*r.error, *c.error) << r.error->debug();
    }
  }

  // Row 17 is the one with the blocks that are passed over; its packets are now checked one by
  // one.
  const Read passed = read_bytes(cases[17].bytes);
  ASSERT_EQ(passed.packets.size(), 3u);
  // The packet after the custom and unknown blocks is number 2, so skipped blocks use up no packet
  // numbers.
  EXPECT_EQ(passed.packets[1].header.packet_number, 2u);
  EXPECT_EQ(passed.data[1], frame(31));
  // This payload is longer than two file buffers, so it must come through whole even though it
  // cannot fit in one.
  EXPECT_EQ(passed.data[2], frame(2 * pcap::CaptureFile::kBufferSize + 1));
  const Read ns = read_bytes(cases.back().bytes);
  ASSERT_EQ(ns.packets.size(), 1u);
  // The tick count splits by the interface's own units: the quotient by 1000000000 is the seconds
  // and the remainder, 123456789, the fraction.
  EXPECT_EQ(ns.packets[0].header.timestamp_sec, 1732800000u);
  EXPECT_EQ(ns.packets[0].header.timestamp_frac, 123456789u);
  EXPECT_EQ(ns.packets[0].interface.units_per_second, 1000000000u);
}

// Both builds hold the same blocks, but each switches byte order at its second section, so a
// reader that kept the first section's order would fail on either one.
TEST_F(Pcapng, PacketRecordsAcrossSectionsAndByteOrders) {
  // On the second interface 0x86 means 2^6 = 64 ticks a second, so 64 * 1732800000 + 63 is second
  // 1732800000 with a fraction of 63.
  auto build = [](bool big) {
    return PcapngBuilder()
        .section_header(big)
        .interface(1, 1514)
        .interface(113, 96, {{2, "eth0"}, if_tsresol(0x86)})
        .enhanced_packet(1, 64 * 1732800000ull + 63, frame(70), 1500)
        .custom_block(32473, frame(9))
        .enhanced_packet(0, 1732800000ull * 1000000 + 999999, frame(0), 60)
        .section_header(!big)
        .interface(228, 0, {if_tsresol(3)})
        .enhanced_packet(0, 5, frame(3))
        .bytes();
  };
  const Read le = read_bytes(build(false));
  ASSERT_FALSE(le.error) << le.error->debug();
  ASSERT_EQ(le.packets.size(), 3u);
  // The record starts after the section header (28), the plain interface (20) and the one with two
  // options (40), at 88. Its data starts 28 bytes later, after 8 bytes of block header and 20 of
  // fixed packet fields.
  EXPECT_EQ(le.packets[0].header, (pcap::PacketRecordHeader{1, 28 + 20 + 40, 28 + 20 + 40 + 28, 1732800000, 63, 70,
                                                            1500, 113}));
  EXPECT_EQ(le.packets[0].interface_id, 1u);
  EXPECT_EQ(le.packets[0].interface, (pcap::PcapngInterface{113, 96, 64}));
  // Interface 0 has no if_tsresol, so its ticks are microseconds.
  EXPECT_EQ(le.packets[1].header.timestamp_frac, 999999u);
  EXPECT_EQ(le.packets[1].header.packet_number, 2u);
  EXPECT_EQ(le.data[1], "");
  // Packet numbers run on through the new section, while interface ids start again at 0.
  EXPECT_EQ(le.packets[2].header.packet_number, 3u);
  EXPECT_EQ(le.packets[2].interface_id, 0u);
  // Id 0 now means the second section's interface of link type 228, not the first section's
  // interface of link type 1.
  EXPECT_EQ(le.packets[2].header.link_type, 228u);
  EXPECT_EQ(le.packets[2].header.timestamp_frac, 5u);
  EXPECT_EQ(le.section.packet_count, 3u);
  // The summary is the first interface of the last section.
  EXPECT_EQ(pcap::default_pcapng_interface(le.section), (pcap::PcapGlobalHeader{1000, false, 1, 0, 0, 0, 0, 228, 228}));

  const Read be = read_bytes(build(true));
  ASSERT_FALSE(be.error) << be.error->debug();
  // Equal sizes are required first, since the loop indexes both vectors with one counter.
  ASSERT_EQ(be.packets.size(), le.packets.size());
  for (std::size_t i = 0; i < le.packets.size(); ++i) {
    // Offsets are part of the header and match too, because byte order changes no block length.
    EXPECT_EQ(be.packets[i].header, le.packets[i].header);
    EXPECT_EQ(be.packets[i].interface, le.packets[i].interface);
  }
  EXPECT_EQ(be.data, le.data);
}

TEST_F(Pcapng, SimplePacketsArePacketsOfInterfaceZeroWithThePreviousTimestamp) {
  // Interface 0 counts nanoseconds and interface 1 milliseconds, so a time carried from one to the
  // other must be converted and not just copied.
  auto build = [](bool big) {
    return PcapngBuilder()
        .section_header(big)
        .interface(1, 64, {if_tsresol(9)})
        .interface(113, 0, {if_tsresol(3)})
        .simple_packet(frame(40))                             // first of its section: timestamp 0
        .enhanced_packet(1, 1732800000ull * 1000 + 250, frame(20))
        .simple_packet(frame(100))                            // longer than the snap length of 64
        .simple_packet(frame(64), 1514)                       // cut by the snap length when it was captured
        .section_header(big)
        .interface(101, 0)
        .simple_packet(frame(10))                             // a new section forgets the timestamp
        .bytes();
  };
  const Read le = read_bytes(build(false));
  ASSERT_FALSE(le.error) << le.error->debug();
  ASSERT_EQ(le.packets.size(), 5u);
  // Each interface block is 32 bytes here: 20 for the plain block, 8 for the if_tsresol option and
  // 4 for the end of the options.
  const std::uint64_t first = 28 + 32 + 32;
  // Data follows the record start by 12 bytes: 8 of block header and 4 for the original length,
  // the one fixed field of a simple packet.
  EXPECT_EQ(le.packets[0].header, (pcap::PacketRecordHeader{1, first, first + 12, 0, 0, 40, 40, 1}));
  EXPECT_EQ(le.packets[0].interface_id, 0u);
  EXPECT_EQ(le.data[0], frame(40));
  // The enhanced packet's 250 ms in its own milliseconds; the simple packets after it take that instant in
  // interface 0's nanoseconds.
  EXPECT_EQ(le.packets[1].header.timestamp_frac, 250u);
  // 250 of 1000 ticks is a quarter of a second, which is 250000000 of interface 0's 1000000000
  // ticks.
  for (std::size_t i : {2u, 3u}) {
    EXPECT_EQ(le.packets[i].header.timestamp_sec, 1732800000u) << i;
    EXPECT_EQ(le.packets[i].header.timestamp_frac, 250000000u) << i;
    EXPECT_EQ(le.packets[i].header.link_type, 1u) << i;
  }
  // A simple packet stores no captured length, so it is the smaller of the original length and the
  // snap length: min(100, 64) = 64. The other 36 bytes in the block are not handed out.
  EXPECT_EQ(le.packets[2].header.captured_len, 64u);
  EXPECT_EQ(le.packets[2].header.original_len, 100u);
  EXPECT_EQ(le.data[2], frame(100).substr(0, 64));
  // Here the block really holds 64 bytes and min(1514, 64) gives the same 64, so the data is
  // complete as stored.
  EXPECT_EQ(le.packets[3].header.captured_len, 64u);
  EXPECT_EQ(le.packets[3].header.original_len, 1514u);
  EXPECT_EQ(le.data[3], frame(64));
  EXPECT_EQ(le.packets[4].header.packet_number, 5u);
  // The time from the first section is not carried over, although the packet number above is.
  EXPECT_EQ(le.packets[4].header.timestamp_sec, 0u);
  EXPECT_EQ(le.packets[4].header.link_type, 101u);

  const Read be = read_bytes(build(true));
  ASSERT_FALSE(be.error) << be.error->debug();
  ASSERT_EQ(be.packets.size(), le.packets.size());
  for (std::size_t i = 0; i < le.packets.size(); ++i) EXPECT_EQ(be.packets[i].header, le.packets[i].header) << i;
  EXPECT_EQ(be.data, le.data);
}

TEST(PcapngInterfaceUnits, TsresolOptionsAndCutOptionLists) {
  struct Case {
    std::vector<pcaptest::PcapngOption> options;
    bool end_of_options;
    std::uint32_t units;
  };
  // The top bit of the value chooses the base: 9 gives 10^9, while 0x86 gives 2^6 = 64. Results
  // beyond 32 bits stop at 4294967295, so 10^10 and 2^32 (0xA0) end there, but 2^31 (0x9F) still
  // fits and is exact.
  const std::vector<Case> cases = {
      {{}, true, 1000000},
      {{if_tsresol(9)}, true, 1000000000},
      {{if_tsresol(0x86)}, true, 64},
      {{if_tsresol(0)}, true, 1},
      {{if_tsresol(10)}, true, 4294967295u},
      {{if_tsresol(0x9F)}, true, 2147483648u},
      {{if_tsresol(0xA0)}, true, 4294967295u},
      {{if_tsresol(0xFF)}, true, 4294967295u},
      {{if_tsresol(3), if_tsresol(9)}, true, 1000},                   // only the first counts
      {{{2, "eth0"}, {3, "a long description"}, if_tsresol(6)}, false, 1000000},
      {{{2, "eth0"}, if_tsresol(3)}, false, 1000},                    // no end-of-options code
      {{{9, ""}, if_tsresol(3)}, true, 1000},                          // an empty if_tsresol is passed over
  };
  for (const Case& c : cases) {
    const std::string block = PcapngBuilder().section_header().interface(1, 0, c.options, c.end_of_options).bytes();
    // Cuts out the body alone: 28 bytes of section header and 8 of block header go at the front, 4
    // of trailer at the end. Without options 48 bytes leave 8, the fixed fields.
    const std::string body = block.substr(28 + 8, block.size() - 28 - 12);
    pcap::PcapngSection section;
    // No section header is read here, so the byte order is set by hand; the interface reader
    // refuses a section without one.
    section.byte_order = pcap::PcapngByteOrder::LittleEndian;
    ASSERT_TRUE(pcap::read_pcapng_interface(section, std::as_bytes(std::span(body))));
    EXPECT_EQ(section.interfaces.back().units_per_second, c.units) << body.size();
  }
  // Options cut short: the value runs past the body, or the body ends inside an option header.
  pcap::PcapngSection section;
  section.byte_order = pcap::PcapngByteOrder::LittleEndian;
  // Option 2 claims 0x40 = 64 bytes, but only 4 follow. The explicit lengths are needed because
  // the literals contain zero bytes.
  const std::string past = std::string("\1\0\0\0\xff\xff\0\0", 8) + std::string("\2\0\x40\0abcd", 8);
  ASSERT_TRUE(pcap::read_pcapng_interface(section, std::as_bytes(std::span(past))));
  // Option 2 is complete here, then the body ends after the two code bytes of option 9, before its
  // length.
  const std::string tail = std::string("\1\0\0\0\xff\xff\0\0", 8) + std::string("\2\0\4\0abcd\x09\0", 10);
  ASSERT_TRUE(pcap::read_pcapng_interface(section, std::as_bytes(std::span(tail))));
  // Both calls succeeded and appended to the same section. The fixed fields are kept, and the
  // units stay at the default of a million.
  EXPECT_EQ(section.interfaces[0], (pcap::PcapngInterface{1, 0xFFFF, 1000000}));
  EXPECT_EQ(section.interfaces[1].units_per_second, 1000000u);

  // A tick count whose quotient exceeds 32 bits keeps the low 32 bits of the seconds.
  pcap::PcapngSection one;
  one.byte_order = pcap::PcapngByteOrder::LittleEndian;
  // With one unit per second, a tick count is a number of seconds.
  one.interfaces.push_back({1, 0, 1});
  std::string epb = PcapngBuilder().section_header().enhanced_packet(0, (1ull << 32) + 5, "ab").bytes().substr(28);
  // The span drops the 8-byte block header and the 4-byte trailer. The last argument is the record
  // offset, from which the data offset 100 + 28 = 128 follows.
  auto p = pcap::read_pcapng_enhanced_packet(one, std::as_bytes(std::span(epb)).subspan(8, epb.size() - 12), 100);
  ASSERT_TRUE(p);
  // 2^32 + 5 seconds do not fit in 32 bits; the low half is 5.
  EXPECT_EQ(p->header.timestamp_sec, 5u);
  EXPECT_EQ(p->header.timestamp_frac, 0u);
  EXPECT_EQ(p->header.record_offset, 100u);
  EXPECT_EQ(p->header.data_offset, 128u);
}

TEST(PcapngGuards, SingleBlockReadersRefuseWhatTheBlockReaderNeverPasses) {
  // A section as it stands before any block: no byte order and no interfaces.
  pcap::PcapngSection none;
  const std::string body(24, '\0');
  const auto bytes = std::as_bytes(std::span(body));
  // 12 bytes are fewer than the fixed fields need, so the length is refused before the magic is
  // looked at.
  EXPECT_EQ(pcap::read_pcapng_section_header(none, bytes.first(12)).error(),
            CaptureReadError::invalid("truncated pcapng section header block"));
  // 16 bytes are enough, and now the zero magic is refused. The error kind is unsupported, unlike
  // the invalid error a full read gives for a wrong magic.
  EXPECT_EQ(pcap::read_pcapng_section_header(none, bytes.first(16)).error(),
            CaptureReadError::unsupported("pcapng byte order magic is not supported"));
  EXPECT_EQ(pcap::read_pcapng_interface(none, bytes).error(),
            CaptureReadError::invalid("pcapng interface block appeared before section header"));
  EXPECT_EQ(pcap::read_pcapng_enhanced_packet(none, bytes, 0).error(),
            CaptureReadError::invalid("pcapng packet block appeared before section header"));
  EXPECT_EQ(pcap::read_pcapng_simple_packet(none, bytes, 0).error(),
            CaptureReadError::invalid("pcapng packet block appeared before section header"));
  pcap::PcapngSection started;
  started.byte_order = pcap::PcapngByteOrder::LittleEndian;
  started.interfaces.push_back({1, 0, 1000000});
  // 3 bytes cannot hold the 4-byte original length. The section has a byte order and an interface,
  // so nothing else can cause the refusal.
  EXPECT_EQ(pcap::read_pcapng_simple_packet(started, bytes.first(3), 0).error(),
            CaptureReadError::invalid("pcapng block has invalid total length"));
  // Refused blocks leave the packet count alone.
  EXPECT_EQ(none.packet_count, 0u);
  // Without an interface the summary falls back to microseconds, a snap length of 65535 and link
  // type 1.
  EXPECT_EQ(pcap::default_pcapng_interface(none), (pcap::PcapGlobalHeader{1000000, false, 1, 0, 0, 0, 65535, 1, 1}));
}

TEST_F(Pcapng, SurveyTakesTheFinestUnitsOfInterfacesThatPacketsName) {
  const std::string path = dir_.file("s.pcapng");
  PcapngBuilder()
      .section_header()
      .interface(1, 100)
      .interface(101, 200, {if_tsresol(9)})
      .interface(1, 300, {if_tsresol(0x9F)})  // finer, but no packet names it
      .enhanced_packet(1, 5, frame(4))
      .enhanced_packet(0, 6, frame(4))
      .write(path);
  auto file = pcap::CaptureFile::open(path);
  ASSERT_TRUE(file);
  auto survey = pcap::survey_pcapng_capture(*file);
  ASSERT_TRUE(survey) << survey.error().debug();
  EXPECT_EQ(survey->packet_count, 2u);
  // Interface 1 wins over interface 0 with 1000000000 units against 1000000, and the summary shows
  // its snap length and link type too. The third interface's 2^31 units would be finer still, so
  // they would show here if unused interfaces counted.
  EXPECT_EQ(survey->summary, (pcap::PcapGlobalHeader{1000000000, false, 1, 0, 0, 0, 200, 101, 101}));

  // No packets: the default of the last section.
  PcapngBuilder().section_header().interface(105, 7, {if_tsresol(3)}).section_header().write(path);
  auto empty_file = pcap::CaptureFile::open(path);
  ASSERT_TRUE(empty_file);
  auto empty = pcap::survey_pcapng_capture(*empty_file);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->packet_count, 0u);
  // The last section has no interface, so the fallback values appear and not the first section's
  // link type 105 with 1000 units.
  EXPECT_EQ(empty->summary, (pcap::PcapGlobalHeader{1000000, false, 1, 0, 0, 0, 65535, 1, 1}));

  // The packet claims 9 captured bytes but holds 8. As 8 is a multiple of four, no padding follows
  // that could supply the ninth.
  PcapngBuilder().section_header().interface(1).enhanced_packet(0, 1, frame(8), {}, 9).write(path);
  auto bad_file = pcap::CaptureFile::open(path);
  ASSERT_TRUE(bad_file);
  EXPECT_EQ(pcap::survey_pcapng_capture(*bad_file).error(), CaptureReadError::invalid("truncated pcapng packet data"));
}

TEST(TimestampUnits, ConvertsExactlyOrToTheNearestTickCarryingIntoSeconds) {
  // The fraction counts ticks of which there are from in a second; want holds the same instant
  // with to ticks in a second.
  struct Case {
    std::uint64_t sec, frac;
    std::uint32_t from, to;
    pcap::UnitTimestamp want;
  };
  // 123456789 ns are 123456.789 us and become 123457, while 63/64 s is exactly 984375000 ns. At
  // UINT64_MAX seconds the fraction rounds up to a full second, but the seconds stay at the
  // maximum instead of wrapping to 0. Units of 0 act as one tick a second, so 2 s and 5 ticks make
  // 7 s.
  const std::vector<Case> cases = {
      {1, 500000, 1000000, 1000000000, {1, 500000000}},
      {1, 123456789, 1000000000, 1000000, {1, 123457}},
      {1, 123456489, 1000000000, 1000000, {1, 123456}},
      {1, 999999999, 1000000000, 1000000, {2, 0}},  // rounding carries into the seconds
      {7, 63, 64, 1000000000, {7, 984375000}},
      {0, 1, 3, 1000000, {0, 333333}},
      {0, 2, 3, 1000000, {0, 666667}},
      {0, 1, 2, 1, {1, 0}},                         // a half rounds up
      {5, 2500, 1000, 1000, {7, 500}},              // a fraction of more than a second carries
      {UINT64_MAX, 999999, 1000000, 1000, {UINT64_MAX, 0}},
      {3, 4294967294u, 4294967295u, 4294967295u, {3, 4294967294u}},
      {0, UINT64_MAX, 1, 4294967295u, {UINT64_MAX, 0}},
      {2, 5, 0, 0, {7, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pcap::convert_timestamp_units(c.sec, c.frac, c.from, c.to), c.want)
        << c.sec << " " << c.frac << " " << c.from << "->" << c.to;
}

}  // namespace

}  // namespace pcapng_test
