// pcapng reading against an independent reader: files made by editcap, cat and mergecap, and by our builder in
// big-endian order with units 64 and 1000. capinfos names the format; tshark's frame number, interface id,
// time, captured and original length equal our packets (times from sec, frac and the packet's own units).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "pcap/capture/pcapng.hpp"
#include "pcap/capture/pcapng_survey.hpp"
#include "pcap/capture/timestamp_units.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pcapng_tools_test {

namespace {

using pcaptest::if_tsresol;
using pcaptest::PcapngBuilder;

// Our packets as tshark prints them; with `units` set, every time first converted to those units.
std::string our_fields(const std::string& path, std::uint32_t units = 0) {
  auto file = pcap::CaptureFile::open(path);
  EXPECT_TRUE(file);
  if (!file) return {};
  const std::uint64_t size = file->size().value();
  pcap::PcapngSection section;
  std::string out;
  for (;;) {
    auto next = pcap::next_pcapng_packet(*file, section, size);
    EXPECT_TRUE(next) << next.error().debug();
    if (!next || !next->has_value()) break;
    const pcap::PcapngPacket& p = **next;
    const pcap::PacketRecordHeader& h = p.header;
    std::uint64_t sec = h.timestamp_sec, frac = h.timestamp_frac, own = p.interface.units_per_second;
    if (units != 0) {
      const pcap::UnitTimestamp t = pcap::convert_timestamp_units(sec, frac, p.interface.units_per_second, units);
      sec = t.sec;
      frac = t.frac;
      own = units;
    }
    out += fmt::format("{}\t{}\t{}.{:09}\t{}\t{}\n", h.packet_number, p.interface_id, sec, frac * 1000000000 / own,
                       h.captured_len, h.original_len);
  }
  return out;
}

std::string tshark_fields(const std::string& path) {
  return pcaptest::run_checker({"tshark", "-r", path, "-T", "fields", "-e", "frame.number", "-e",
                                "frame.interface_id", "-e", "frame.time_epoch", "-e", "frame.cap_len", "-e",
                                "frame.len"});
}

std::string payload(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 29 + seed * 11) & 0xFF);
  return s;
}

std::size_t lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

class PcapngTools : public pcaptest::TempDirTest {
 protected:
  std::string classic(bool ns, std::uint32_t first_sec) {
    pcaptest::ClassicPcapFormat f;
    f.nanoseconds = ns;
    pcaptest::ClassicPcapWriter w(f);
    const std::uint32_t top = ns ? 999999999 : 999999;
    w.add(first_sec, 1, payload(60, 1))
        .add(first_sec, top, payload(300, 2), 1514)
        .add(first_sec + 1, top / 3, payload(0, 3), 64)
        .add(first_sec + 2, 17, payload(1514, 4));
    const std::string path = dir_.file(ns ? "ns.pcap" : "us.pcap");
    w.write(path);
    return path;
  }
  void expect_same_as_tshark(const std::string& path, std::size_t packets) {
    SCOPED_TRACE(path);
    pcaptest::expect_capinfos_format(path, "pcapng");
    const std::string ours = our_fields(path);
    EXPECT_EQ(lines(ours), packets);
    EXPECT_EQ(ours, tshark_fields(path));
  }
};

TEST_F(PcapngTools, EditcapCatAndMergecapFilesReadAsTsharkReadsThem) {
  const std::string us = classic(false, 1732800000), ns = classic(true, 1732800001);
  const std::string us_ng = dir_.file("us.pcapng"), ns_ng = dir_.file("ns.pcapng");
  pcaptest::run_checker({"editcap", "-F", "pcapng", us, us_ng});
  pcaptest::run_checker({"editcap", "-F", "pcapng", ns, ns_ng});
  expect_same_as_tshark(us_ng, 4);
  expect_same_as_tshark(ns_ng, 4);

  const std::string joined = dir_.file("joined.pcapng");
  pcaptest::write_file(joined, pcaptest::read_file(us_ng) + pcaptest::read_file(ns_ng));
  expect_same_as_tshark(joined, 8);

  const std::string merged = dir_.file("merged.pcapng");
  pcaptest::run_checker({"mergecap", "-I", "none", "-F", "pcapng", "-w", merged, us, ns});
  expect_same_as_tshark(merged, 8);
  auto file = pcap::CaptureFile::open(merged);
  ASSERT_TRUE(file);
  auto survey = pcap::survey_pcapng_capture(*file);
  ASSERT_TRUE(survey) << survey.error().debug();
  EXPECT_EQ(survey->summary.units_per_second, 1000000000u);
  EXPECT_EQ(survey->summary.link_type, 1u);
  EXPECT_EQ(survey->packet_count, 8u);
  // On the capture-wide units every time still matches tshark to the nanosecond.
  EXPECT_EQ(our_fields(merged, survey->summary.units_per_second), tshark_fields(merged));
}

TEST_F(PcapngTools, BigEndianBuilderFileWithUnits64And1000) {
  // One file with the blocks that are passed over, and its twin without the custom block, which tshark shows as
  // a frame and our reader passes over. Simple packets are packets to both readers; tshark gives them no time,
  // ours the time of the packet before them, so that column of theirs is left out.
  auto build = [](bool with_extras) {
    PcapngBuilder b;
    b.section_header(true, {{4, "tindral tests"}})
        .interface(1, 65535, {if_tsresol(0x86), {2, "eth0"}})
        .interface(1, 1514, {if_tsresol(3)})
        .enhanced_packet(0, 1732800000ull * 64 + 63, payload(70, 1))
        .name_resolution(0xC0A80001, "gateway.internal")
        .enhanced_packet(1, 1732800000ull * 1000 + 999, payload(1514, 2), 1600);
    b.simple_packet(payload(50, 3));
    b.interface_statistics(0, 1732800001ull * 64);
    if (with_extras) b.custom_block(32473, payload(33, 4));
    b.enhanced_packet(0, 1732800002ull * 64 + 1, payload(0, 5), 60)
        .section_header(false)
        .interface(1, 65535, {if_tsresol(3)})
        .enhanced_packet(0, 1732800003ull * 1000 + 5, payload(99, 6), 99);
    b.simple_packet(payload(20, 7));
    return b;
  };
  const std::string path = dir_.file("be.pcapng"), twin = dir_.file("be-twin.pcapng");
  build(true).write(path);
  build(false).write(twin);
  pcaptest::expect_capinfos_format(path, "pcapng");
  std::string ours = our_fields(path);
  EXPECT_EQ(lines(ours), 6u);
  const std::string simples[] = {"3\t0\t1732800001.000000000\t", "6\t0\t1732800003.005000000\t"};
  for (const std::string& simple : simples) {
    const auto at = ours.find(simple);
    ASSERT_NE(at, std::string::npos) << simple;
    ours.erase(at + 4, simple.size() - 5);
  }
  EXPECT_EQ(ours, tshark_fields(twin));
  EXPECT_EQ(lines(tshark_fields(path)), 7u);
}

}  // namespace

}  // namespace pcapng_tools_test
