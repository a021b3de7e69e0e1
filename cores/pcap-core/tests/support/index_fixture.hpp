// A small hand-made capture index for the query tests: packets rows written straight into a fresh schema.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"

namespace pcaptest {

// One packets row; the defaults give a kept, unedited UDP packet.
struct FixturePacket {
  std::int64_t number = 0;
  std::optional<std::int64_t> edit_order;  // the number when absent
  std::int64_t ts_sec = 1700000000;
  std::int64_t ts_frac = 0;
  std::optional<std::int64_t> edited_sec;
  std::optional<std::int64_t> edited_frac;
  std::int64_t captured_len = 60;
  std::int64_t original_len = 60;
  std::string protocol = "UDP";
  std::optional<std::string> src;
  std::optional<std::string> dst;
  std::optional<std::int64_t> src_port;
  std::optional<std::int64_t> dst_port;
  std::optional<std::string> info;
  std::optional<std::vector<std::uint8_t>> edited_payload;
  std::string mark = "keep";
};

// Creates the schema in `index_path` and inserts the packets in one transaction; the captures table gets
// "timestamp_resolution" when `resolution` is given. Fails the current test on any error.
void write_fixture_index(const std::string& index_path, const std::vector<FixturePacket>& packets,
                         std::optional<std::string> resolution = std::nullopt);

// An IndexedCapture that names the index (and a capture path that is not read).
pcap::IndexedCapture fixture_capture(const std::string& index_path);

// The integer in the first column of the first row of `sql` on the index (for checking what it holds).
std::int64_t index_scalar(const std::string& index_path, const std::string& sql);

// Runs statements on the index (for damaging it on purpose).
void exec_on_index(const std::string& index_path, const std::string& sql);

}  // namespace pcaptest
