#include "support/index_probe.hpp"

#include <gtest/gtest.h>

#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/packet_bytes.hpp"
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
  if (!record || !*record) return {};
  auto bytes = pcap::read_effective_packet_bytes(capture.source_path, **record);
  EXPECT_TRUE(bytes) << bytes.error().message;
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

std::string query_value(const pcap::IndexedCapture& capture, const std::string& sql) {
  std::string rows = query_rows(capture, sql);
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

}  // namespace pcaptest
