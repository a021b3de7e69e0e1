// The rows and pages of the packet table and its sort columns, without the queries that read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcap {

// One row of the packet table. Timestamps: the effective ones first, then the captured ones, then the edited
// ones when set; fractions in the capture's resolution units.
struct PacketListRow {
  std::int64_t packet_number = 0;
  std::int64_t edit_order = 0;
  std::uint32_t timestamp_sec = 0;
  std::uint32_t timestamp_usec = 0;
  std::uint32_t original_timestamp_sec = 0;
  std::uint32_t original_timestamp_usec = 0;
  std::optional<std::uint32_t> edited_timestamp_sec;
  std::optional<std::uint32_t> edited_timestamp_usec;
  std::uint32_t length = 0;  // the edited payload's length, else the captured length
  std::uint32_t original_len = 0;
  std::string protocol;
  std::optional<std::string> src;
  std::optional<std::string> dst;
  std::optional<std::uint16_t> src_port;
  std::optional<std::uint16_t> dst_port;
  std::optional<std::string> info;
  bool dropped = false;
  bool payload_edited = false;
  std::optional<std::string> note;          // the latest note
  std::optional<std::string> conversation;  // the conversation key of the row's protocol and endpoints
  friend bool operator==(const PacketListRow&, const PacketListRow&) = default;
};

enum class PacketSortColumn : std::uint8_t {
  EditOrder = 0,
  Number = 1,
  Time = 2,
  Protocol = 3,
  Source = 4,
  Destination = 5,
  Length = 6,
};

struct PacketPage {
  std::vector<PacketListRow> rows;
  std::int64_t total = 0;  // packets that match, the whole result
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
  friend bool operator==(const PacketPage&, const PacketPage&) = default;
};

}  // namespace pcap
