// Frames and imported captures for the tests of the capture analysis, the summary and the verification.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pcap/index/store/analysis.hpp"
#include "support/frames.hpp"

namespace pcaptest {

// An Ethernet/IPv4/TCP frame with correct checksums.
ByteBuffer tcp_frame(std::string_view source, std::string_view destination, std::uint16_t source_port,
                     std::uint16_t destination_port, std::uint8_t flags, std::uint32_t sequence,
                     std::uint32_t acknowledgement, std::string_view payload, std::uint16_t window = 65535);

// An Ethernet/IPv4/UDP frame with correct checksums.
ByteBuffer udp_frame(std::string_view source, std::string_view destination, std::uint16_t source_port,
                     std::uint16_t destination_port, Bytes payload);

// The bytes as text (for the payload parameters).
std::string_view as_view(const ByteBuffer& bytes);

// Writes the Ethernet frames as a classic capture in a temporary folder, imports it and analyses the index.
// Fails the current test on any error.
pcap::CaptureAnalysis analyze_frames(const std::vector<ByteBuffer>& frames);

// Analyses the index at the path on a connection of its own; fails the current test on an error.
pcap::CaptureAnalysis analyze_index(const std::string& index_path);

}  // namespace pcaptest
