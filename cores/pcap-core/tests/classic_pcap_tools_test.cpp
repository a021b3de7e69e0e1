// Classic pcap reading against an independent reader: capinfos names the format, and tshark's frame numbers,
// times and lengths equal our records, for both byte orders and units and for editcap's conversions.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "pcap/capture/classic_pcap.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace classic_pcap_tools_test {

namespace {

using pcaptest::ClassicPcapFormat;
using pcaptest::ClassicPcapWriter;

// Our records as tshark prints them: number, epoch time with nine decimals, captured and original length.
std::string our_fields(const std::string& path) {
  auto file = pcap::CaptureFile::open(path);
  EXPECT_TRUE(file);
  if (!file) return {};
  auto header = pcap::read_pcap_global_header(*file);
  EXPECT_TRUE(header);
  if (!header) return {};
  const std::uint64_t size = file->size().value();
  std::string out;
  std::uint64_t previous = 0;
  for (;;) {
    auto next = pcap::read_next_pcap_record(*file, *header, size, previous);
    EXPECT_TRUE(next) << next.error().debug();
    if (!next || !next->has_value()) break;
    const pcap::PacketRecordHeader& h = (*next)->header;
    const std::uint64_t ns = std::uint64_t{h.timestamp_frac} * 1000000000 / header->units_per_second;
    out += fmt::format("{}\t{}.{:09}\t{}\t{}\n", h.packet_number, h.timestamp_sec, ns, h.captured_len, h.original_len);
    previous = h.packet_number;
  }
  return out;
}

std::string tshark_fields(const std::string& path) {
  return pcaptest::run_checker({"tshark", "-r", path, "-T", "fields", "-e", "frame.number", "-e", "frame.time_epoch",
                                "-e", "frame.cap_len", "-e", "frame.len"});
}

std::string payload(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7) & 0xFF);
  return s;
}

ClassicPcapWriter sample(ClassicPcapFormat f) {
  const std::uint32_t top = f.nanoseconds ? 999999999 : 999999;
  ClassicPcapWriter w(f);
  w.add(1732800000, 0, payload(60, 1))
      .add(1732800000, top, payload(1514, 2))
      .add(1732800001, 123, payload(96, 3), 1514)  // cut by the snaplen
      .add(1732800002, top / 2, payload(0, 4), 60)
      .add(1732800003, 1, payload(42, 5))
      .add(1, 7, payload(333, 6), 9000);
  return w;
}

TEST(ClassicPcapTools, TsharkAndCapinfosAgreeForEachByteOrderUnitAndEditcapCopy) {
  pcaptest::TempDir dir;
  for (const bool big : {false, true}) {
    for (const bool ns : {false, true}) {
      ClassicPcapFormat f;
      f.big_endian = big;
      f.nanoseconds = ns;
      f.snaplen = 1514;
      const std::string name = fmt::format("{}-{}", big ? "be" : "le", ns ? "ns" : "us");
      SCOPED_TRACE(name);
      const std::string path = dir.file(name + ".pcap");
      sample(f).write(path);
      pcaptest::expect_capinfos_format(path, ns ? "nanosecond pcap" : "pcap");
      EXPECT_EQ(our_fields(path), tshark_fields(path));

      // editcap's copies in either unit: converted by an independent writer, read back by us.
      for (const char* to : {"pcap", "nsecpcap"}) {
        SCOPED_TRACE(to);
        const std::string copy = dir.file(name + "-" + to + ".pcap");
        pcaptest::run_checker({"editcap", "-F", to, path, copy});
        pcaptest::expect_capinfos_format(copy, std::string(to) == "pcap" ? "pcap" : "nanosecond pcap");
        const std::string ours = our_fields(copy);
        EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 6);
        EXPECT_EQ(ours, tshark_fields(copy));
      }
    }
  }
}

}  // namespace

}  // namespace classic_pcap_tools_test
