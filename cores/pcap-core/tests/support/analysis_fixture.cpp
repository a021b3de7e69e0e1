/*
 * Builds TCP and UDP frames from address texts and runs the capture analysis on frames or on an
 * existing index. Frames pass through the full import: they are written to a capture, indexed, and
 * the index is then analysed on a new connection. Errors are recorded as test failures and an
 * empty analysis is returned, so callers need no error handling of their own.
 */
#include "support/analysis_fixture.hpp"

#include <gtest/gtest.h>

#include "support/effective_capture.hpp"
#include "support/temp_dir.hpp"

namespace pcaptest {

ByteBuffer tcp_frame(std::string_view source, std::string_view destination, std::uint16_t source_port,
                     std::uint16_t destination_port, std::uint8_t flags, std::uint32_t sequence,
                     std::uint32_t acknowledgement, std::string_view payload, std::uint16_t window) {
  return ethernet(ipv4_tcp(ipv4_fields(source, destination),
                           tcp_fields(source_port, destination_port, flags, window, sequence, acknowledgement),
                           bytes_of(payload)),
                  0x0800);
}

ByteBuffer udp_frame(std::string_view source, std::string_view destination, std::uint16_t source_port,
                     std::uint16_t destination_port, Bytes payload) {
  return ethernet(ipv4_udp(ipv4_fields(source, destination), source_port, destination_port, payload), 0x0800);
}

std::string_view as_view(const ByteBuffer& bytes) {
  // The view does not own the bytes, so the buffer must outlive it; a temporary buffer is fine
  // only within the same full expression.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

pcap::CaptureAnalysis analyze_index(const std::string& index_path) {
  auto conn = pcap::sqlite_open_connection(index_path);
  if (!conn) {
    // ADD_FAILURE does not leave the function, so the return is needed before the connection is
    // used.
    ADD_FAILURE() << conn.error().message;
    return {};
  }
  auto analysis = pcap::analyze_capture(*conn);
  if (!analysis) {
    ADD_FAILURE() << analysis.error().message;
    return {};
  }
  return std::move(*analysis);
}

pcap::CaptureAnalysis analyze_frames(const std::vector<ByteBuffer>& frames) {
  TempDir dir;
  std::vector<FixtureFrame> fixture;
  fixture.reserve(frames.size());
  // Only the bytes are given, so the link type keeps its Ethernet default.
  for (const auto& f : frames) fixture.push_back({f});
  const auto capture = effective_capture(dir.path().string(), "analysis.pcap", fixture);
  // The analysis has to finish while `dir` is in scope, since the index lies in that folder.
  return analyze_index(capture.index_path.string());
}

}  // namespace pcaptest
