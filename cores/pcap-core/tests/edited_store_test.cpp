// The edited packet store, the map collectors and both find-and-replace passes on imported fixture captures.
#include "pcap/editing/edited_store.hpp"

#include <gtest/gtest.h>

#include "kernel_test_frames.hpp"
#include "pcap/editing/anonymization_collect.hpp"
#include "pcap/editing/find_replace.hpp"
#include "pcap/editing/header_rewrite.hpp"
#include "pcap/index/store/filtered_counts.hpp"
#include "support/effective_capture.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace edited_store_test {

using namespace kerneltest;

// One row of the packets table in the form the tests compare. info is optional because the column
// may be null; the other columns must hold a value.
struct Row {
  std::vector<std::uint8_t> preview;
  std::string protocol;
  std::optional<std::string> info;
  std::int64_t checksum_repairs = 0;
  std::int64_t raw_byte_edited = 0;
  std::uint32_t captured_len = 0;
};

// Reads a row through a prepared statement. The number must name an existing row, since the
// columns are read straight after the step.
Row read_row(SqliteConnection& conn, std::int64_t number) {
  auto stmt = conn.prepare(
      "select preview, protocol, info, checksum_repairs, raw_byte_edited, captured_len from packets where "
      "packet_number=?1");
  EXPECT_TRUE(stmt);
  const SqlParam p[] = {SqlParam::of(number)};
  EXPECT_TRUE(bind_params(*stmt, p));
  auto more = sqlite_rows_advance(*stmt);
  EXPECT_TRUE(more && *more);
  Row row;
  row.preview = *column_blob(*stmt, 0);
  row.protocol = *column_text(*stmt, 1);
  row.info = *column_opt_text(*stmt, 2);
  row.checksum_repairs = *column_i64(*stmt, 3);
  row.raw_byte_edited = *column_i64(*stmt, 4);
  row.captured_len = *column_u32(*stmt, 5);
  return row;
}

class EditedStoreTest : public pcaptest::TempDirTest {
 protected:
  IndexedCapture import(const std::vector<pcaptest::FixtureFrame>& frames) {
    return pcaptest::effective_capture(dir_.path().string(), "store.pcap", frames);
  }
  // Unwraps both the load result and the record inside it, so number must name a stored packet.
  StoredPacketRecord record(SqliteConnection& conn, std::uint64_t number) {
    return **load_stored_packet_record(conn, number);
  }
};

TEST_F(EditedStoreTest, PreviewFlagsAndCounts) {
  const auto capture = import({{eth4_udp("10.0.0.1", "10.0.0.2", 1, 2, Bytes(100, 'a'))},
                               {eth4_tcp("10.0.0.1", "10.0.0.2", 40000, 5000, bytes_of("hello"))}});
  auto conn = sqlite_open_connection(capture.index_path);
  ASSERT_TRUE(conn);
  const StoredPacketRecord first = record(*conn, 1);
  // 40 bytes fit into the 64-byte preview, so the preview equals the whole payload. The last two
  // arguments are the repairs to add and the raw byte flag.
  ASSERT_TRUE(store_edited_packet(*conn, first, Bytes(40, 7), 2, true));
  Row row = read_row(*conn, 1);
  EXPECT_EQ(row.preview, Bytes(40, 7));
  EXPECT_EQ(row.raw_byte_edited, 1);
  EXPECT_EQ(row.checksum_repairs, 2);

  // first still describes the row before the edit above, yet the repairs come to 2 + 3 = 5: the
  // new count is added to the stored column. The 1500-byte payload is stored whole while the
  // preview takes its first 64 bytes, and captured_len keeps the captured size.
  ASSERT_TRUE(store_edited_packet(*conn, first, Bytes(1500, 9), 3, false));
  row = read_row(*conn, 1);
  EXPECT_EQ(row.preview, Bytes(64, 9));
  EXPECT_EQ(row.raw_byte_edited, 1);  // never cleared
  EXPECT_EQ(row.checksum_repairs, 5);
  EXPECT_EQ(row.captured_len, first.captured_len);
  EXPECT_EQ(record(*conn, 1).edited_payload, Bytes(1500, 9));

  // A port rewrite that makes the segment look like HTTP changes the row's protocol and info.
  const StoredPacketRecord second = record(*conn, 2);
  EXPECT_EQ(read_row(*conn, 2).protocol, "TCP");
  auto bytes = *read_effective_packet_bytes(capture.source_path, second);
  // Only the destination port 5000 becomes 8080; the payload stays hello. The store dissects the
  // new bytes again, so the row turns from TCP to HTTP without a new import.
  const auto outcome = rewrite_ports_in_packet(2, 1, bytes, std::nullopt, 5000, 8080);
  ASSERT_TRUE(store_edited_packet(*conn, second, bytes, outcome.checksum_repairs, false));
  row = read_row(*conn, 2);
  EXPECT_EQ(row.protocol, "HTTP");
  EXPECT_EQ(row.info, "hello");
  EXPECT_EQ(row.raw_byte_edited, 0);

  // No such row: nothing changes, no failure.
  StoredPacketRecord missing = first;
  missing.packet_number = 99;
  EXPECT_TRUE(store_edited_packet(*conn, missing, Bytes(3, 1), 1, true));
}

TEST_F(EditedStoreTest, CollectorsAndReplacePasses) {
  std::vector<pcaptest::FixtureFrame> frames;
  // Index i becomes packet i + 1, so packets 2 and 4 carry SECRET. Destination port 53 gives these
  // five the protocol DNS that the filter below selects.
  const char* sources[] = {"10.0.0.9", "8.8.8.8", "192.168.1.1", "10.0.0.9", "8.8.8.8"};
  for (int i = 0; i < 5; ++i) {
    const std::string payload = (i == 1 || i == 3) ? "xx SECRET xx" : "nothing here";
    frames.push_back({eth4_udp(sources[i], "8.8.8.8", 5000, 53, bytes_of(payload))});
  }
  frames.push_back({eth4_tcp("172.16.0.1", "172.16.0.2", 1, 2, bytes_of("SECRET"))});  // not UDP
  frames.push_back({eth6_udp("2001:db8::2", "2001:db8::1", 1, 2, bytes_of("v6"))});
  const auto capture = import(frames);
  auto conn = sqlite_open_connection(capture.index_path);
  ASSERT_TRUE(conn);

  PacketFilter udp;
  udp.protocol = "DNS";
  const auto map4 = collect_ipv4_anonymization_map(capture.source_path, *conn, udp, {10, 77});
  ASSERT_TRUE(map4);
  ASSERT_EQ(map4->size(), 3u);
  EXPECT_EQ(map4->at(*parse_ipv4_rewrite_address("8.8.8.8")), (Ipv4Address{10, 77, 0, 1}));
  EXPECT_EQ(map4->at(*parse_ipv4_rewrite_address("10.0.0.9")), (Ipv4Address{10, 77, 0, 2}));
  const auto macs = collect_mac_anonymization_map(capture.source_path, *conn, PacketFilter{});
  ASSERT_TRUE(macs);
  EXPECT_EQ(macs->size(), 2u);
  const auto map6 = collect_ipv6_anonymization_map(capture.source_path, *conn, PacketFilter{});
  ASSERT_TRUE(map6);
  EXPECT_EQ(map6->size(), 2u);

  const auto preview =
      preview_payload_replace(capture.source_path, *conn, udp, bytes_of("SECRET"), bytes_of("public"), true);
  ASSERT_TRUE(preview);
  // Five DNS packets match the filter and two of them change. Each of the two accounts for 12
  // changed bytes and two checksum repairs, giving 24 and 4.
  EXPECT_EQ(preview->matchingPackets, 5u);
  EXPECT_EQ(preview->packetsChanged, 2u);
  EXPECT_EQ(preview->bytesChanged, 24u);
  EXPECT_EQ(preview->checksumRepairs, 4u);
  EXPECT_FALSE(record(*conn, 2).edited_payload);  // the dry run stores nothing

  ASSERT_TRUE(apply_payload_replace(capture.source_path, *conn, udp, bytes_of("SECRET"), bytes_of("public"), true));
  for (std::uint64_t n = 1; n <= 6; ++n) EXPECT_EQ(record(*conn, n).edited_payload.has_value(), n == 2 || n == 4) << n;
  const auto stored = *record(*conn, 4).edited_payload;
  // The UDP payload starts after 14 bytes of Ethernet, 20 of IPv4 and 8 of UDP. SECRET and public
  // have the same length, so it is still 12 bytes long.
  EXPECT_EQ(text_of(stored, 14 + 28, 12), "xx public xx");
  expect_checksums_valid(1, stored);
  EXPECT_EQ(read_row(*conn, 4).checksum_repairs, 2);

  // A packet read error ends a collection and a pass: no partial map, no pass result.
  pcaptest::edit_index(capture, "update packets set data_offset = 1000000 where packet_number = 3");
  // Packet 3 has no stored payload, so its bytes must come from the capture file, where the offset
  // now points past the end.
  EXPECT_FALSE(collect_ipv4_anonymization_map(capture.source_path, *conn, udp, {10, 77}));
  const auto failed = preview_payload_replace(capture.source_path, *conn, udp, bytes_of("x"), bytes_of("y"), true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "failed to fill whole buffer");
}

}  // namespace edited_store_test
}  // namespace pcap
