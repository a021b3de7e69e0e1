// The loaded rows' store: every field comes back as the worker sent it (absent and empty texts kept apart,
// texts of any length, across the arena's chunks), repeated texts are stored once, rows are found by packet
// number without a scan, and every change goes through change_loaded_rows and counts in rows_revision.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/loaded_rows.hpp"

namespace loaded_rows_test {

namespace {

using namespace tindral;

pcap::PacketListRow row(std::int64_t number, std::string info = "info") {
  pcap::PacketListRow r;
  r.packet_number = number;
  r.edit_order = number * 10;
  r.timestamp_sec = 1760000000u + static_cast<std::uint32_t>(number);
  r.timestamp_usec = 5;
  r.original_timestamp_sec = 1760000000u;
  r.original_timestamp_usec = 6;
  r.length = 60;
  r.original_len = 64;
  r.protocol = "TCP";
  r.src = "10.0.0.1";
  r.dst = "2001:db8::2";
  r.src_port = 51000;
  r.dst_port = 443;
  r.info = std::move(info);
  r.conversation = "TCP 10.0.0.1:51000 <-> [2001:db8::2]:443";
  return r;
}

std::vector<pcap::PacketListRow> read_back(const LoadedRows& rows) {
  std::vector<pcap::PacketListRow> out;
  for (const PacketRowView view : rows) out.push_back(view.to_row());
  return out;
}

}  // namespace

TEST(LoadedRows, EveryFieldComesBackAsSent) {
  std::vector<pcap::PacketListRow> sent;
  sent.push_back(row(1));
  // Optional fields set to their edge values, and empty texts that are not absent.
  pcap::PacketListRow edited = row(2, "");
  edited.edited_timestamp_sec = 0;
  edited.edited_timestamp_usec = 999999;
  edited.src_port = 0;
  edited.dst_port = 65535;
  edited.dropped = true;
  edited.payload_edited = true;
  edited.note = "";
  edited.protocol = "";
  sent.push_back(edited);
  // Everything optional absent.
  pcap::PacketListRow bare;
  bare.packet_number = -1;
  bare.protocol = "ARP";
  sent.push_back(bare);
  // A text longer than the store's chunks, one just past a length byte's reach, and UTF-8.
  sent.push_back(row(4, std::string(3u << 20, 'x')));
  sent.push_back(row(5, std::string(128, 'y')));
  sent.push_back(row(6, "Anfrage \xC3\xBC" "ber \xE2\x86\x92 Server"));
  sent.back().note = std::string(300000, 'n');

  LoadedPage page;
  change_loaded_rows(page, RowsChange::Replace, PageRows{.rows = sent, .total = 9, .offset = 4, .limit = 2000});
  EXPECT_EQ(read_back(page.rows), sent);
  EXPECT_EQ(page.total, 9);
  EXPECT_EQ(page.offset, 4u);
  EXPECT_EQ(page.limit, 2000u);
  EXPECT_EQ(page.rows[1].info, std::optional<std::string_view>(""));
  EXPECT_EQ(page.rows[2].info, std::nullopt);
}

TEST(LoadedRows, ManyRowsAcrossChunksAndBlocksAndRepeatedTextsStoredOnce) {
  std::vector<pcap::PacketListRow> sent;
  for (std::int64_t i = 1; i <= 30000; ++i) {
    sent.push_back(row(i, "row " + std::to_string(i) + std::string(60, '.')));
    sent.back().conversation = "conversation " + std::to_string(i % 7);
  }
  LoadedPage page;
  change_loaded_rows(page, RowsChange::Replace, PageRows{std::span(sent).first(10000), 30000, 0, 0});
  change_loaded_rows(page, RowsChange::Append, PageRows{std::span(sent).subspan(10000), 30000, 0, 0});
  ASSERT_EQ(page.rows.size(), sent.size());
  EXPECT_EQ(read_back(page.rows), sent);
  // The seven conversation keys and the one protocol each lie in the arena once.
  EXPECT_EQ(page.rows[0].conversation->data(), page.rows[7].conversation->data());
  EXPECT_EQ(page.rows[29990].conversation->data(), page.rows[29997].conversation->data());
  EXPECT_EQ(page.rows[3].protocol.data(), page.rows[29999].protocol.data());
  EXPECT_NE(page.rows[0].info->data(), page.rows[1].info->data());
  // Far less than the records themselves with their strings.
  EXPECT_LT(page.rows.bytes_used(), sent.size() * sizeof(pcap::PacketListRow));
}

TEST(LoadedRows, FindsTheFirstRowOfAPacketWithoutAScan) {
  std::vector<pcap::PacketListRow> sent;
  for (const std::int64_t n : std::initializer_list<std::int64_t>{40, 7, -3, 7, 0, 1000000000000}) sent.push_back(row(n));
  LoadedPage page;
  EXPECT_EQ(page.rows.find(7), std::nullopt);
  change_loaded_rows(page, RowsChange::Replace, PageRows{sent, 6, 0, 0});
  struct Case {
    std::uint64_t packet;
    std::optional<std::size_t> row;
  };
  for (const Case c : {Case{40, 0}, Case{7, 1}, Case{0, 4}, Case{1000000000000, 5}, Case{3, std::nullopt},
                       Case{~std::uint64_t{0} - 2, std::nullopt}, Case{41, std::nullopt}}) {
    EXPECT_EQ(page.rows.find(c.packet), c.row) << c.packet;
  }
  // Appended rows are found too; a replace forgets the old ones.
  std::vector<pcap::PacketListRow> more;
  for (std::int64_t n = 100; n < 5100; ++n) more.push_back(row(n));
  change_loaded_rows(page, RowsChange::Append, PageRows{more, 5006, 0, 0});
  EXPECT_EQ(page.rows.find(5099), std::optional<std::size_t>(5005));
  EXPECT_EQ(page.rows.find(40), std::optional<std::size_t>(0));
  change_loaded_rows(page, RowsChange::Replace, PageRows{std::span(more).first(1), 1, 0, 0});
  EXPECT_EQ(page.rows.find(40), std::nullopt);
  EXPECT_EQ(page.rows.find(100), std::optional<std::size_t>(0));
}

TEST(LoadedRows, FindsRowsOfAConsecutiveRunAndAfterTheRunBreaks) {
  // 5,000 numbers in a row (over a block's 4,096), found by their place in the run.
  std::vector<pcap::PacketListRow> run;
  for (std::int64_t n = 5; n < 5005; ++n) run.push_back(row(n));
  LoadedPage page;
  change_loaded_rows(page, RowsChange::Replace, PageRows{run, 5000, 0, 0});
  struct Case {
    std::uint64_t packet;
    std::optional<std::size_t> row;
  };
  for (const Case c : {Case{5, 0}, Case{5004, 4999}, Case{4, std::nullopt}, Case{0, std::nullopt},
                       Case{5005, std::nullopt}, Case{~std::uint64_t{0}, std::nullopt}}) {
    EXPECT_EQ(page.rows.find(c.packet), c.row) << c.packet;
  }
  // The next number continues the run, a repeated one ends it: each number is still found at its first row.
  const std::vector<pcap::PacketListRow> more{row(5005), row(6), row(9000)};
  change_loaded_rows(page, RowsChange::Append, PageRows{more, 5003, 0, 0});
  for (const Case c : {Case{5005, 5000}, Case{6, 1}, Case{9000, 5002}, Case{5004, 4999}, Case{7000, std::nullopt}}) {
    EXPECT_EQ(page.rows.find(c.packet), c.row) << c.packet;
  }
  // A run from a number below 0 is no run: only the numbers of 0 or more are found.
  const std::vector<pcap::PacketListRow> negative{row(-1), row(0), row(1)};
  change_loaded_rows(page, RowsChange::Replace, PageRows{negative, 3, 0, 0});
  EXPECT_EQ(page.rows.find(0), std::optional<std::size_t>(1));
  EXPECT_EQ(page.rows.find(1), std::optional<std::size_t>(2));
  EXPECT_EQ(page.rows.find(2), std::nullopt);
}

TEST(LoadedRows, EveryChangeCountsInTheRevisionAndAppendKeepsThePagesPlace) {
  LoadedPage page;
  EXPECT_EQ(page.rows.rows_revision(), 0u);
  const std::vector<pcap::PacketListRow> first{row(1), row(2)};
  change_loaded_rows(page, RowsChange::Replace, PageRows{.rows = first, .total = 10, .offset = 0, .limit = 2});
  EXPECT_EQ(page.rows.rows_revision(), 1u);
  const std::vector<pcap::PacketListRow> next{row(3)};
  change_loaded_rows(page, RowsChange::Append, PageRows{.rows = next, .total = 11, .offset = 99, .limit = 99});
  EXPECT_EQ(page.rows.rows_revision(), 2u);
  EXPECT_EQ(page.rows.size(), 3u);
  EXPECT_EQ(page.total, 11);
  EXPECT_EQ(page.offset, 0u);
  EXPECT_EQ(page.limit, 2u);
  // An empty change is a change too: what a screen derived is to be derived again.
  change_loaded_rows(page, RowsChange::Replace, PageRows{});
  EXPECT_EQ(page.rows.rows_revision(), 3u);
  EXPECT_TRUE(page.rows.empty());
}

}  // namespace loaded_rows_test
