/*
 * Turns a list of frames into an imported capture whose timestamps follow from the packet number
 * alone. The file format is chosen from the time units and link types, then the file is written
 * and indexed beside itself. Tests may afterwards change the index with SQL and compare times
 * through the text form. Packet numbers start at 1 here, while the frame list starts at 0.
 */
#include "support/effective_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "pcap/index/store/import.hpp"
#include "support/index_fixture.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"

namespace pcaptest {

std::uint32_t fixture_seconds(std::uint64_t packet_number) { return 1700000000u + static_cast<std::uint32_t>(packet_number); }

std::uint32_t fixture_fraction(std::uint64_t packet_number, std::uint32_t units) {
  // Packet 4 in microseconds gets 1000000 * 3 / 4 = 750000. The product is taken in 64 bits
  // because three times a large unit count can exceed 32.
  return static_cast<std::uint32_t>(std::uint64_t{units} * ((packet_number - 1) % 4) / 4);
}

namespace {

// Encodes the units as a pcapng resolution byte: the high bit marks a power of two, otherwise the
// value is a power of ten. 1024 gives 0x8A and 1000 gives 3. The units must be an exact power of
// one or the other, as the loops stop only on equality.
std::uint8_t tsresol_of(std::uint32_t units) {
  std::uint8_t n = 0;
  if ((units & (units - 1)) == 0 && units % 10 != 0) {
    while ((1u << n) != units) ++n;
    return static_cast<std::uint8_t>(0x80 | n);
  }
  for (std::uint32_t p = 1; p != units; p *= 10) ++n;
  return n;
}

}  // namespace

pcap::IndexedCapture effective_capture(const std::string& folder, const std::string& name,
                                       const std::vector<FixtureFrame>& frames, std::uint32_t units) {
  const std::string path = folder + "/" + name;
  bool one_link = true;
  for (const auto& f : frames) one_link = one_link && f.link_type == frames.front().link_type;
  if ((units == 1000000 || units == 1000000000) && one_link) {
    ClassicPcapFormat format;
    format.nanoseconds = units == 1000000000;
    // An empty list has no front(), so it falls back to Ethernet.
    format.link_type = frames.empty() ? kLinkEthernet : frames.front().link_type;
    ClassicPcapWriter writer(format);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const auto& b = frames[i].bytes;
      writer.add(fixture_seconds(i + 1), fixture_fraction(i + 1, units),
                 std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    writer.write(path);
  } else {
    PcapngBuilder builder;
    builder.section_header();
    // Link types in order of first appearance; a type's position here becomes its interface id.
    std::vector<std::uint32_t> links;
    for (const auto& f : frames)
      if (std::find(links.begin(), links.end(), f.link_type) == links.end()) links.push_back(f.link_type);
    // A capture without frames still gets one interface block.
    if (links.empty()) links.push_back(kLinkEthernet);
    for (std::uint32_t link : links)
      builder.interface(static_cast<std::uint16_t>(link), 262144, {if_tsresol(tsresol_of(units))});
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const auto& b = frames[i].bytes;
      // Matches the interface ids because the interfaces were added in the order of `links`.
      const auto id = static_cast<std::uint32_t>(std::find(links.begin(), links.end(), frames[i].link_type) - links.begin());
      // pcapng stores one 64-bit count of units since the epoch. Packet 2 at 1024 units a second
      // gives 1700000002 * 1024 + 256.
      const std::uint64_t ticks = std::uint64_t{fixture_seconds(i + 1)} * units + fixture_fraction(i + 1, units);
      builder.enhanced_packet(id, ticks, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    builder.write(path);
  }
  auto indexed = pcap::index_capture_file(path, path + ".sqlite");
  EXPECT_TRUE(indexed.has_value()) << (indexed ? "" : indexed.error().message);
  return indexed ? *indexed : pcap::IndexedCapture{};
}

std::vector<FixtureFrame> udp_frames(std::size_t n, std::size_t size) {
  std::vector<FixtureFrame> frames;
  for (std::size_t i = 1; i <= n; ++i) {
    std::string text = fmt::format("packet {}", i);
    const std::size_t headers = 14 + 20 + 8;
    // The comparison comes first because the unsigned subtraction would wrap for a small size.
    // With 80 bytes, "packet 1" gets 80 - 42 - 8 = 30 dots; a text that is already long enough is
    // left whole.
    if (text.size() + headers < size) text.append(size - headers - text.size(), '.');
    const ByteBuffer payload = bytes_of(text);
    const ByteBuffer ip = ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), 4000, 9000, payload);
    frames.push_back(FixtureFrame{ethernet(ip, 0x0800), kLinkEthernet});
  }
  return frames;
}

void edit_index(const pcap::IndexedCapture& capture, const std::string& sql) {
  exec_on_index(capture.index_path.string(), sql);
}

std::string epoch_text(std::uint32_t sec, std::uint32_t frac, std::uint32_t units) {
  __extension__ typedef unsigned __int128 u128;
  // Adding half the units rounds to the nearest nanosecond.
  const u128 nanos = (static_cast<u128>(frac) * 1000000000u + units / 2) / units;
  // Rounding can reach a full second, which is carried over: with 2^31 units, a fraction of 2^31 -
  // 1 becomes 1000000000 nanoseconds, so the seconds rise by one and the fraction prints as zeros.
  return fmt::format("{}.{:09d}", sec + static_cast<std::uint64_t>(nanos / 1000000000u),
                     static_cast<std::uint64_t>(nanos % 1000000000u));
}

}  // namespace pcaptest
