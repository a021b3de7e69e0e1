/*
 * Reads packets and query results back from an imported capture's index, and changes its edit
 * rules or pages through its packet list. The readers turn a failure into a test failure plus an
 * empty value, while try_set_rules and click_through_column_headers hand the error to the caller.
 */
#include "support/index_probe.hpp"

#include <gtest/gtest.h>

#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "support/rules_fixture.hpp"

#include <fmt/format.h>

namespace pcaptest {

std::vector<std::uint8_t> effective_bytes(const pcap::IndexedCapture& capture, std::uint64_t packet_number) {
  auto conn = pcap::sqlite_open_connection(capture.index_path);
  EXPECT_TRUE(conn) << conn.error().message;
  if (!conn) return {};
  auto record = pcap::load_stored_packet_record(*conn, packet_number);
  EXPECT_TRUE(record && *record) << "packet " << packet_number;
  // Two different misses end here: the load itself failed, or it succeeded and found no such
  // packet.
  if (!record || !*record) return {};
  auto bytes = pcap::read_effective_packet_bytes(capture.source_path, **record);
  EXPECT_TRUE(bytes) << bytes.error().message;
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

std::string query_value(const pcap::IndexedCapture& capture, const std::string& sql) {
  std::string rows = query_rows(capture, sql);
  // Drops one line end, so "3|udp" comes back bare; line ends between several rows would stay.
  if (!rows.empty() && rows.back() == '\n') rows.pop_back();
  return rows;
}

std::string hex_text(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

pcap::Result<void> try_set_rules(const pcap::IndexedCapture& capture, std::vector<pcap::PcapEditRule> rules) {
  auto r = pcap::replace_edit_rules(capture, std::move(rules));
  if (!r) return pcap::fail(std::move(r.error()));
  return {};
}

void set_rules(const pcap::IndexedCapture& capture, std::vector<pcap::PcapEditRule> rules) {
  auto r = try_set_rules(capture, std::move(rules));
  ASSERT_TRUE(r) << r.error().message;
}

pcap::Result<void> click_through_column_headers(const pcap::IndexedCapture& capture) {
  pcap::PacketFilter tcp;
  tcp.protocol = "tcp";
  // Columns 1 to 6 repeat every six rounds and the direction flips with each block of six. Rounds
  // 0 to 11 are unfiltered, the rest use tcp. Round 8 asks for column 3, descending, unfiltered,
  // from the middle; rounds 24 to 29 repeat 12 to 17.
  for (int i = 0; i < 30; ++i) {
    const auto sort = static_cast<pcap::PacketSortColumn>(1 + i % 6);
    const bool descending = (i / 6) % 2 != 0;
    const pcap::PacketFilter& filter = i >= 24 || (i / 12) % 2 != 0 ? tcp : pcap::PacketFilter{};
    const std::uint64_t offset = i % 3 == 0 ? 0 : capture.facts.packet_count / 2;
    auto page = pcap::query_packet_page(capture, filter, offset, 2000, sort, descending);
    if (!page) return pcap::fail(page.error());
  }
  return {};
}

}  // namespace pcaptest
