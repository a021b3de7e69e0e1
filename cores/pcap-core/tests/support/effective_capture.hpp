// Small imported captures for the tests of the effective stream, the search, the replay reader and the export:
// frames written as a capture file (classic pcap, or pcapng when the units or link types need it), imported
// into an index beside it, then edited with plain SQL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pcap/index/store/schema.hpp"
#include "support/frames.hpp"

namespace pcaptest {

struct FixtureFrame {
  ByteBuffer bytes;
  std::uint32_t link_type = kLinkEthernet;
};

// The timestamp packet i (from 1) gets in an effective_capture: 1700000000 + i seconds and a fraction of
// ((i - 1) % 4) quarters of a second, exact in every unit used here.
std::uint32_t fixture_seconds(std::uint64_t packet_number);
std::uint32_t fixture_fraction(std::uint64_t packet_number, std::uint32_t units);

// Writes the frames to folder/name and imports them into folder/name + ".sqlite". Classic pcap when units is
// 10^6 or 10^9 and every frame has the first one's link type; else pcapng with if_tsresol for the units and one
// interface per link type. Fails the current test (and returns what it has) on any error.
pcap::IndexedCapture effective_capture(const std::string& folder, const std::string& name,
                                       const std::vector<FixtureFrame>& frames, std::uint32_t units = 1000000);

// n distinct Ethernet/IPv4/UDP frames whose payload is "packet <i>" padded with dots to `size` bytes in all.
std::vector<FixtureFrame> udp_frames(std::size_t n, std::size_t size = 80);

// Runs SQL on an index (edits written straight into the rows); fails the current test on an error.
void edit_index(const pcap::IndexedCapture& capture, const std::string& sql);

// The effective time of a packet as tshark's frame.time_epoch prints it ("1700000001.250000000").
std::string epoch_text(std::uint32_t sec, std::uint32_t frac, std::uint32_t units);

}  // namespace pcaptest
