// The packet detail over a real index: a capture written here, imported, then edited through the index rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "pcap/index/store/import.hpp"
#include "pcap/index/store/packet_detail.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "support/frames.hpp"
#include "support/index_fixture.hpp"
#include "support/pcap_writer.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace packet_detail_test {

using pcaptest::ByteBuffer;

// Produces a SQLite blob literal, two lowercase digits per byte with the high half first: bytes
// 0x1f, 0xa0 give x'1fa0', and no bytes give x''. The result holds nothing but hex digits inside
// its quotes, so it can be spliced into an SQL string without escaping.
std::string hex_blob(const ByteBuffer& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "x'";
  for (std::uint8_t b : bytes) out += {kHex[b >> 4], kHex[b & 15]};
  return out + "'";
}

// SetUp runs before each test, so every test edits, shortens or renames a capture and index built
// for it alone.
class PacketDetailTest : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    using namespace pcaptest;
    pcaptest::ClassicPcapWriter writer;
    for (unsigned i = 0; i < 10; ++i) {
      // The source port and DNS id both carry i, so no two UDP frames are alike and a read of the
      // wrong record would show up as a byte difference.
      ByteBuffer frame = ethernet(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), std::uint16_t(1000 + i), 53,
                                           dns_query(std::uint16_t(i), "host.internal")),
                                  0x0800);
      // Packet 3 is the one TCP frame. Its transport checksum is broken on purpose while its IPv4
      // header stays right, so the two states can be told apart.
      if (i == 2) {
        frame = ethernet(ipv4_tcp(ipv4_fields("10.0.0.3", "10.0.0.4"), tcp_fields(40000, 80, tcp_flags::kTcpPsh),
                                  http_request("GET", "/", "shop.internal"), Checksum::Broken),
                         0x0800);
      }
      frames_.push_back(frame);
      writer.add(1700000000 + i, i, std::string(frame.begin(), frame.end()));
    }
    capture_path_ = dir_.file("capture.pcap");
    writer.write(capture_path_);
    // A failed assertion in SetUp keeps the test body from running, so no test sees an unset
    // capture_.
    auto indexed = index_capture_file(capture_path_, dir_.file("idx.sqlite"));
    ASSERT_TRUE(indexed) << indexed.error().text();
    capture_ = *indexed;
  }
  // Writes straight to the index tables, which lets a test store values such as port 70000.
  void exec(const std::string& sql) { pcaptest::exec_on_index(capture_.index_path.string(), sql); }

  std::string capture_path_;
  IndexedCapture capture_;
  // The expected captured bytes. Packet numbers start at 1, so packet n is frames_[n - 1].
  std::vector<ByteBuffer> frames_;
};

TEST_F(PacketDetailTest, UneditedPacket) {
  auto detail = load_packet_detail(capture_, 3);
  ASSERT_TRUE(detail) << detail.error().text();
  EXPECT_EQ(detail->captured_bytes, frames_[2]);
  EXPECT_EQ(detail->effective_bytes, frames_[2]);
  EXPECT_TRUE(detail->changed_offsets.empty());
  // Protocol 6 is TCP; the header state comes before the transport state.
  EXPECT_EQ(detail->captured_checksums, (PacketChecksumStatus{true, 6, ChecksumState::Valid, ChecksumState::Invalid}));
  EXPECT_EQ(detail->effective_checksums, detail->captured_checksums);
  EXPECT_EQ(detail->layers, decode_packet_layers(1, frames_[2]));
  EXPECT_EQ(detail->layers.back().name, "HTTP");
  EXPECT_EQ(detail->row.packet_number, 3);
  EXPECT_EQ(detail->row.length, frames_[2].size());
  EXPECT_EQ(detail->row.protocol, "HTTP");
  EXPECT_EQ(detail->row.conversation, "TCP:10.0.0.3:40000<->10.0.0.4:80");
  EXPECT_FALSE(detail->row.dropped);
  EXPECT_FALSE(detail->row.payload_edited);
  EXPECT_FALSE(detail->row.note);
  // A classic pcap record header takes 16 bytes, and the packet's bytes follow it directly.
  EXPECT_EQ(detail->data_offset, detail->record_offset + 16);

  auto missing = load_packet_detail(capture_, 42);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "packet 42 not found");
}

TEST_F(PacketDetailTest, EditedPayloadMarkAndNote) {
  ByteBuffer longer = frames_[0];
  // Offset 20 is byte 6 of the IPv4 header, after 14 Ethernet bytes. The flip leaves the stored
  // header checksum stale.
  longer[20] ^= 0xff;
  longer.insert(longer.end(), {1, 2, 3});
  // Offsets lost from the captured end count as changed too, so cutting four bytes must report m -
  // 4 to m - 1.
  ByteBuffer shorter(frames_[1].begin(), frames_[1].end() - 4);
  ByteBuffer restored = frames_[3];  // byte 30 changed back to its captured value, byte 31 changed
  restored[31] ^= 1;
  // The marks differ in letter case on purpose: 'DROP' and 'dRoP' must both read as dropped, and
  // 'Keep' must not.
  exec("update packets set edited_payload=" + hex_blob(longer) + ", mark='DROP' where packet_number=1;"
       "update packets set edited_payload=" + hex_blob(shorter) + ", mark='Keep' where packet_number=2;"
       "update packets set edited_payload=" + hex_blob(restored) + ", mark='dRoP' where packet_number=4;"
       "insert into packet_notes (packet_number,note,created_at_ms) values (1,'first look',5);");

  auto one = load_packet_detail(capture_, 1);
  ASSERT_TRUE(one) << one.error().text();
  const std::size_t n = frames_[0].size();
  EXPECT_EQ(one->changed_offsets, (std::vector<std::size_t>{20, n, n + 1, n + 2}));
  EXPECT_EQ(one->captured_bytes, frames_[0]);
  EXPECT_EQ(one->effective_bytes, longer);
  // The row's length follows the edited payload, here n + 3, and not the captured size.
  EXPECT_EQ(one->row.length, longer.size());
  EXPECT_TRUE(one->row.dropped);
  EXPECT_TRUE(one->row.payload_edited);
  EXPECT_EQ(one->row.note, "first look");
  EXPECT_EQ(one->captured_checksums.ipv4_header, ChecksumState::Valid);
  EXPECT_EQ(one->effective_checksums.ipv4_header, ChecksumState::Invalid);  // byte 20 is in the IPv4 header
  EXPECT_EQ(one->layers, decode_packet_layers(1, longer));

  auto two = load_packet_detail(capture_, 2);
  ASSERT_TRUE(two);
  const std::size_t m = frames_[1].size();
  EXPECT_EQ(two->changed_offsets, (std::vector<std::size_t>{m - 4, m - 3, m - 2, m - 1}));
  EXPECT_EQ(two->row.length, m - 4);
  EXPECT_FALSE(two->row.dropped);

  auto four = load_packet_detail(capture_, 4);
  ASSERT_TRUE(four);
  EXPECT_EQ(four->changed_offsets, (std::vector<std::size_t>{31}));
  EXPECT_TRUE(four->row.dropped);
}

TEST_F(PacketDetailTest, ReadAndRowFailures) {
  // A value out of its column's range is the column error.
  exec("update packets set src_port=70000 where packet_number=5;");
  auto bad_port = load_packet_detail(capture_, 5);
  ASSERT_FALSE(bad_port);
  // 70000 does not fit a 16-bit port, whose largest value is 65535. The load fails instead of
  // wrapping the number to 4464.
  EXPECT_NE(bad_port.error().text().find("70000 out of range at index: 13"), std::string::npos)
      << bad_port.error().text();

  // The capture file shortened after import: the read error, while the packet list still shows the row.
  std::filesystem::resize_file(capture_path_, std::filesystem::file_size(capture_path_) - 10);
  // The ten bytes cut off belong to the last record, so packet 10 can no longer be read in full
  // while packet 9, checked below, still can.
  auto cut = load_packet_detail(capture_, 10);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().text(), "failed to fill whole buffer");
  auto page = query_packet_page(capture_, PacketFilter{}, 9, 10, PacketSortColumn::Number, false);
  ASSERT_TRUE(page) << page.error().text();
  ASSERT_EQ(page->rows.size(), 1u);
  EXPECT_EQ(page->rows[0].packet_number, 10);
  EXPECT_TRUE(load_packet_detail(capture_, 9));

  // The capture file moved away.
  std::filesystem::rename(capture_path_, capture_path_ + ".moved");
  // The index still has the row for packet 1 and capture_ still names the old path, so the error
  // comes from opening the capture.
  auto moved = load_packet_detail(capture_, 1);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().text(), "No such file or directory");
}

TEST(ChangedByteOffsets, Table) {
  using V = std::vector<std::uint8_t>;
  using O = std::vector<std::size_t>;
  EXPECT_EQ(changed_byte_offsets(V{}, V{}), O{});
  EXPECT_EQ(changed_byte_offsets(V{1, 2, 3}, V{1, 2, 3}), O{});
  // Offset 1 differs and offset 3 exists on one side only, which gives {1, 3}. The parentheses
  // around O keep the macro from splitting its arguments at the comma in the braces.
  EXPECT_EQ(changed_byte_offsets(V{1, 2, 3}, V{1, 9, 3, 4}), (O{1, 3}));
  EXPECT_EQ(changed_byte_offsets(V{1, 2, 3}, V{}), (O{0, 1, 2}));
}

}  // namespace packet_detail_test
}  // namespace pcap
