// The store's faster paths give the very results of the plain ones, over a 20,000-packet synthetic capture: the
// pages that indexes serve equal the pages of a full scan and sort, and the secrets scan's report equals the one
// the per-position case-folded compare produced (its digest, taken before the scan searched folded text); and a
// rebuild that writes only what changed leaves every row as a rebuild from the clean capture would; and the rebuild
// that computes each row's final state in one pass leaves every row as the rule-by-rule rebuild does.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cctype>

#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/edit_transaction.hpp"
#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "pcap/privacy/inventory/secrets.hpp"
#include "support/effective_capture.hpp"
#include "support/index_fixture.hpp"
#include "support/index_probe.hpp"
#include "support/rules_fixture.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace store_identity_test {

constexpr std::size_t kPackets = 20000;

std::string mixed_case(std::string text, std::size_t seed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((seed >> (i % 8)) & 1) text[i] = static_cast<char>(std::toupper(c));
  }
  return text;
}

// The synthetic traffic with, every 97th packet, an HTTP request whose headers and body carry tokens of every
// prefix in changing case, some too short to count, some back to back, and e-mail addresses.
std::vector<pcaptest::FixtureFrame> identity_frames(std::size_t count = kPackets) {
  std::vector<pcaptest::FixtureFrame> frames;
  const std::string prefixes[] = {net::payment_live_secret_key_prefix(), net::payment_live_publishable_key_prefix(),
                                  net::code_host_personal_token_prefix(), net::cloud_access_key_id_prefix(),
                                  net::json_web_token_prefix()};
  std::size_t i = 0;
  for (pcaptest::ByteBuffer& bytes : pcaptest::synthetic_frames(count, 7)) {
    ++i;
    if (i % 97 == 0) {
      std::string body;
      for (std::size_t p = 0; p < std::size(prefixes); ++p) {
        const std::string prefix = mixed_case(prefixes[p], i + p);
        body += fmt::format(" {}{}abcdef{} {}ab {}{}Z.q", prefix, i, p, prefix, prefix, prefix);
      }
      body += fmt::format(" user{}@Example.org @@x a@b.c ", i);
      const std::vector<std::string> headers = {
          fmt::format("Authorization: Bearer {}{}", mixed_case(prefixes[4], i), i), fmt::format("Cookie: s={}", i)};
      const auto http = pcaptest::http_request("POST", "/v1/orders", "api.acme-prod.internal", headers, body);
      bytes = pcaptest::ethernet(pcaptest::ipv4_tcp(pcaptest::ipv4_fields("10.0.0.1", "10.1.0.2"),
                                                    pcaptest::tcp_fields(40000, 80, sample::kTcpPsh | sample::kTcpAck),
                                                    http),
                                 0x0800);
    }
    frames.push_back({std::move(bytes)});
  }
  return frames;
}

// One capture and index for the whole suite: its import is the slow part.
class StoreIdentityTest : public ::testing::Test {
 protected:
  static IndexedCapture& capture() {
    static Shared shared;
    return shared.capture;
  }

 private:
  struct Shared {
    pcaptest::TempDir dir;
    IndexedCapture capture = pcaptest::effective_capture(dir.path().string(), "identity.pcap", identity_frames());
  };
};

// The packet numbers of the page as a full scan and sort finds them, with every index kept out of the query.
// The rows' columns are read by the same code either way; the order and the cut are what the indexes change.
std::vector<std::int64_t> full_scan_page(SqliteConnection& conn, const PacketFilter& filter, std::uint64_t offset,
                                         std::uint64_t limit, PacketSortColumn sort, bool descending) {
  FilterSql sql = packet_filter_sql(filter, 1000000);
  const std::size_t n = sql.params.size();
  auto stmt = conn.prepare(fmt::format("select packet_number from packets not indexed {} order by {} limit ?{} offset ?{}",
                                       sql.where_sql, packet_sort_sql(sort, descending), n + 1, n + 2));
  EXPECT_TRUE(stmt.has_value()) << stmt.error().message;
  sql.params.push_back(std::to_string(limit));
  sql.params.push_back(std::to_string(offset));
  EXPECT_TRUE(bind_text_params(*stmt, sql.params).has_value());
  auto rows = collect_rows<std::int64_t>(*stmt, [](const Statement& s) { return column_i64(s, 0); });
  EXPECT_TRUE(rows.has_value()) << rows.error().message;
  return rows.value_or(std::vector<std::int64_t>{});
}

TEST_F(StoreIdentityTest, IndexedPagesEqualFullScanPages) {
  // Some edited timestamps and a missing source, so the coalesced keys differ from the captured columns.
  pcaptest::edit_index(capture(),
                       "update packets set edited_timestamp_sec=timestamp_sec-7 where packet_number%13=0;"
                       "update packets set edited_timestamp_usec=5 where packet_number%17=0;"
                       "update packets set src=null where packet_number%19=0;");
  auto conn = sqlite_open_connection(capture().index_path);
  ASSERT_TRUE(conn.has_value());
  // Protocols with many and with few matches, in the protocol-first index of each sort.
  PacketFilter many, few;
  many.protocol = "http";
  few.protocol = "tcp";
  for (const PacketFilter& filter : {PacketFilter{}, many, few}) {
    const std::int64_t total = query_packet_page(capture(), filter, 0, 1, PacketSortColumn::EditOrder, false)->total;
    ASSERT_GT(total, 600);
    const auto count = static_cast<std::uint64_t>(total);
    // From the start, from the end (a page in the second half is read backwards) and across the end.
    for (std::uint64_t offset : {std::uint64_t{0}, count / 2 + 1, count - 120}) {
      for (int column = 0; column <= static_cast<int>(PacketSortColumn::Length); ++column) {
        for (bool descending : {false, true}) {
          const auto sort = static_cast<PacketSortColumn>(column);
          auto page = query_packet_page(capture(), filter, offset, 300, sort, descending);
          ASSERT_TRUE(page.has_value()) << page.error().message;
          EXPECT_EQ(page->total, total);
          const auto expected = full_scan_page(*conn, filter, offset, 300, sort, descending);
          std::vector<std::int64_t> numbers;
          for (const PacketListRow& row : page->rows) numbers.push_back(row.packet_number);
          EXPECT_EQ(numbers, expected) << column << " " << descending << " " << offset << " "
                                       << filter.protocol.value_or("");
          EXPECT_EQ(expected.size(), std::min<std::uint64_t>(300, count - offset));
        }
      }
    }
  }
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string report_text(const SecretsScanReport& r) {
  std::string out = fmt::format("{} {} {} {}\n", r.packets_scanned, r.packets_with_leaks, r.total_leaks,
                                r.undecodable_packets);
  auto leak = [&](const LeakRecord& l) {
    out += fmt::format("{}|{}|{}|{}|{}\n", static_cast<int>(l.kind), l.packet_number, l.offset, l.length, l.text);
  };
  for (const LeakKindSummary& k : r.kinds) {
    out += fmt::format("kind {} {} {}\n", static_cast<int>(k.kind), k.occurrences, k.packets);
    for (const LeakRecord& l : k.examples) leak(l);
  }
  for (const LeakRecord& l : r.leaks) leak(l);
  return out;
}

TEST_F(StoreIdentityTest, SecretsScanReportIsUnchanged) {
  auto report = scan_secrets(capture(), std::nullopt);
  ASSERT_TRUE(report.has_value()) << report.error().message;
  const std::uint64_t bearer = report->kinds[static_cast<std::size_t>(LeakKind::BearerKey)].occurrences;
  EXPECT_GT(bearer, 1000u);
  EXPECT_EQ(fnv1a(report_text(*report)), 13405101283095322118u) << report_text(*report).substr(0, 400);
}

// The packets and what the rebuild derives beside them, every column, in row order.
std::string effective_rows(const IndexedCapture& capture) {
  return pcaptest::query_rows(capture, "select * from packets order by packet_number") +
         pcaptest::query_rows(capture, "select * from packet_duplicates order by id") +
         pcaptest::query_rows(capture, "select * from packet_notes order by packet_number");
}

// Rows that a rule changed and the next rebuild no longer changes must come back exactly, in every column and
// in the indexes (an index on a rewritten column that the rebuild keeps is kept up to date too): removing the later of two rules
// gives the rows of the earlier alone, removing both the imported rows.
TEST(StoreIdentity, RemovingARuleRestoresTheRowsItChanged) {
  pcaptest::TempDir dir;
  const IndexedCapture capture = pcaptest::effective_capture(dir.path().string(), "rules.pcap", identity_frames(3000));
  pcaptest::edit_index(capture,
                       "create index idx_fixture_src on packets(coalesce(src,''));"
                       "insert into manual_packet_edits values (7,'drop',null,3,4);"
                       "insert into manual_packet_payloads values (11,x'00112233',1);");
  PacketFilter dns;
  dns.protocol = "DNS";
  PacketFilter tcp;
  tcp.protocol = "TCP";
  action::TimestampScale scale;
  scale.factor = 3.0;
  action::InsertDelay delay;
  delay.after_packet = 100;
  delay.delay_seconds = 1.5;
  action::RewritePort port;
  port.from = 80;
  port.to = 8080;
  const std::vector<std::pair<PcapEditAction, PacketFilter>> pairs[] = {
      {{action::AnonymizeIpv4{}, {}}, {port, {}}},
      {{action::ZeroPayloads{}, tcp}, {action::DropMatching{}, dns}},
      {{scale, {}}, {action::AnonymizeMac{}, {}}},
      {{action::ScrubHttpSecrets{}, {}}, {action::ScrubDnsNames{}, {}}},
      {{delay, {}}, {action::AnonymizeIpv4{}, tcp}},
  };
  pcaptest::set_rules(capture, {});
  const std::string clean = effective_rows(capture);
  const std::string clean_index = pcaptest::query_rows(capture, "select src,packet_number from packets "
                                                                "indexed by idx_fixture_src order by coalesce(src,'')");
  for (const auto& pair : pairs) {
    SCOPED_TRACE(static_cast<int>(&pair - pairs));
    const PcapEditRule first = pcaptest::make_rule(pair[0].first, pair[0].second, "first");
    const PcapEditRule second = pcaptest::make_rule(pair[1].first, pair[1].second, "second");
    pcaptest::set_rules(capture, {first});
    const std::string first_only = effective_rows(capture);
    EXPECT_NE(first_only, clean);
    pcaptest::set_rules(capture, {first, second});
    EXPECT_NE(effective_rows(capture), first_only);
    pcaptest::set_rules(capture, {first});
    EXPECT_EQ(effective_rows(capture), first_only);
    pcaptest::set_rules(capture, {});
    EXPECT_EQ(effective_rows(capture), clean);
  }
  EXPECT_EQ(pcaptest::query_rows(capture, "select src,packet_number from packets indexed by idx_fixture_src "
                                          "order by coalesce(src,'')"),
            clean_index);
  EXPECT_EQ(pcaptest::query_rows(capture, "pragma integrity_check"), "ok\n");
}

// A rewrite's edited payloads make the file half as large again; removing the rule gives that room back,
// leaving the very index the import made (every row and the schema) in a file within 1.2 x the import's size.
// After every edit at most a quarter of the file's pages are free, and storing the rule again gives the same
// rows as before.
TEST(StoreIdentity, ResetAfterARewriteGivesTheFileItsSizeBack) {
  pcaptest::TempDir dir;
  const IndexedCapture capture = pcaptest::effective_capture(dir.path().string(), "sizes.pcap", identity_frames(6000));
  const std::string path = capture.index_path.string();
  const auto file_size = [&] { return static_cast<double>(std::filesystem::file_size(path)); };
  const auto expect_little_free = [&] {
    EXPECT_LE(pcaptest::index_scalar(path, "pragma freelist_count") * kFreePagesGivenBackShare,
              pcaptest::index_scalar(path, "pragma page_count"));
  };
  EXPECT_EQ(pcaptest::index_scalar(path, "pragma auto_vacuum"), 2);  // incremental
  const std::string imported = pcaptest::dump_index(path);
  const double imported_size = file_size();

  const PcapEditRule anonymise = pcaptest::make_rule(action::AnonymizeIpv4{}, {}, "anonymise");
  pcaptest::set_rules(capture, {anonymise});
  const std::string rewritten = effective_rows(capture);
  EXPECT_GT(file_size(), 1.5 * imported_size);
  expect_little_free();

  pcaptest::set_rules(capture, {});
  EXPECT_LE(file_size(), 1.2 * imported_size);
  expect_little_free();
  EXPECT_EQ(pcaptest::dump_index(path), imported);
  EXPECT_EQ(pcaptest::query_rows(capture, "pragma integrity_check"), "ok\n");

  pcaptest::set_rules(capture, {anonymise});
  EXPECT_EQ(effective_rows(capture), rewritten);
  expect_little_free();
}

// Whole-capture rewrite rules are rebuilt in one pass; the same rules with a filter that selects every packet go
// rule by rule. Both must leave the same rows and previews, after a first rebuild, after the same rule is saved
// again, and with manual marks, orders, timestamps, payloads and byte overrides on rows the rules rewrote.
TEST(StoreIdentity, OnePassRebuildGivesTheRowsOfTheRuleByRuleRebuild) {
  pcaptest::TempDir dir;
  const std::vector<pcaptest::FixtureFrame> frames = identity_frames(3000);
  const IndexedCapture one_pass = pcaptest::effective_capture(dir.path().string(), "one.pcap", frames);
  const IndexedCapture by_rule = pcaptest::effective_capture(dir.path().string(), "rule.pcap", frames);
  PacketFilter every;
  every.packetStart = 1;
  action::RewritePort port;
  port.from = 80;
  port.to = 8080;
  // The first three anonymisers share one walk for their maps; the fourth anonymises the first's output again.
  const std::vector<PcapEditAction> actions = {action::AnonymizeIpv4{}, action::AnonymizeIpv6{},
                                               action::AnonymizeMac{},  action::AnonymizeIpv4{},
                                               port,                    action::ScrubHttpSecrets{},
                                               action::AnonymizeMac{},  action::RepairChecksums{}};
  const auto rules_with = [&](const PacketFilter& filter, std::size_t count) {
    std::vector<PcapEditRule> rules;
    for (std::size_t i = 0; i < count; ++i) rules.push_back(pcaptest::make_rule(actions[i], filter, fmt::format("r{}", i)));
    return rules;
  };
  const auto expect_same = [&](std::size_t count) {
    pcaptest::set_rules(one_pass, rules_with({}, count));
    pcaptest::set_rules(by_rule, rules_with(every, count));
    EXPECT_EQ(pcaptest::query_rows(one_pass, "select * from packets order by packet_number"),
              pcaptest::query_rows(by_rule, "select * from packets order by packet_number"));
    EXPECT_EQ(pcaptest::query_rows(one_pass, "select id,preview_json from edit_rules order by id"),
              pcaptest::query_rows(by_rule, "select id,preview_json from edit_rules order by id"));
  };
  expect_same(actions.size());
  {
    SCOPED_TRACE("the same rules again");
    expect_same(actions.size());
  }
  {
    SCOPED_TRACE("a saved rule replaces its stored self");
    for (const IndexedCapture* capture : {&one_pass, &by_rule}) {
      PcapEditRule again = pcaptest::make_rule(action::ZeroPayloads{}, capture == &one_pass ? PacketFilter{} : every, "r2");
      ASSERT_TRUE(save_edit_rule(*capture, again));
      ASSERT_TRUE(save_edit_rule(*capture, again));
    }
    EXPECT_EQ(pcaptest::query_rows(one_pass, "select * from packets order by packet_number"),
              pcaptest::query_rows(by_rule, "select * from packets order by packet_number"));
  }
  const char* manual =
      "insert into manual_packet_edits values (3,'drop',9,null,null),(9,null,3,100,200),(12,null,null,5,null);"
      "insert into manual_packet_payloads values (4,x'00112233',0),(6,x'',1);"
      "insert into manual_byte_overrides values (4,1,255),(5,0,0),(5,13,1),(8,20,7);";
  pcaptest::edit_index(one_pass, manual);
  pcaptest::edit_index(by_rule, manual);
  for (const std::size_t count : {actions.size(), std::size_t{2}, std::size_t{0}}) {
    SCOPED_TRACE(fmt::format("{} rules with manual edits", count));
    expect_same(count);
  }
  const char* outside = "insert into manual_byte_overrides values (4,4,1);";
  pcaptest::edit_index(one_pass, outside);
  pcaptest::edit_index(by_rule, outside);
  const auto refused = pcaptest::try_set_rules(one_pass, rules_with({}, 1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, pcaptest::try_set_rules(by_rule, rules_with(every, 1)).error().message);
  EXPECT_EQ(pcaptest::query_rows(one_pass, "pragma integrity_check"), "ok\n");
}

// A rebuild that moves most rows in an index of the schema drops that index for the rest of its writes and makes
// it again from its stored definition: the file keeps every schema index, each with the table's entries, and the
// rows are the ones a rebuild that kept its indexes in place leaves. A sort index that pages made on a rewritten
// column is dropped for good (one on columns the rebuild leaves alone stays where it is), and the next page in
// its order makes it again. A failure after the drops rolls back to the indexes as they were.
TEST(StoreIdentity, BulkRebuildsMakeTheSchemaIndexesTheyDropAgain) {
  pcaptest::TempDir dir;
  constexpr std::size_t kBulkPackets = 10000;  // well over the drop threshold's floor in IPv4 rows
  const std::vector<pcaptest::FixtureFrame> frames = identity_frames(kBulkPackets);
  const IndexedCapture bulk = pcaptest::effective_capture(dir.path().string(), "bulk.pcap", frames);
  const IndexedCapture in_place = pcaptest::effective_capture(dir.path().string(), "place.pcap", frames);
  const char* src_sort = "create index idx_packets_src_sort_desc on packets(coalesce(src,'') desc,packet_number,protocol)";
  const char* length_sort = "create index idx_packets_length on packets(captured_len,packet_number)";
  const std::string sort_indexes = fmt::format("{};{};", src_sort, length_sort);
  pcaptest::edit_index(bulk, sort_indexes);
  pcaptest::edit_index(in_place, sort_indexes);
  const std::string definitions_sql = "select name,sql from sqlite_master where type='index' order by name";
  const std::string definitions = pcaptest::query_rows(bulk, definitions_sql);
  const std::string src_row =
      pcaptest::query_rows(bulk, "select name,sql from sqlite_master where name='idx_packets_src_sort_desc'");
  // A made-again index gets a new row of the schema table (its root page may move either way: the file gives
  // its free pages back by incremental vacuum, which relocates pages).
  const auto root_pages = [](const IndexedCapture& capture) {
    return pcaptest::query_rows(capture, "select name,rowid from sqlite_master where type='index' and "
                                         "name!='idx_packets_src_sort_desc' order by name");
  };
  const std::string bulk_roots = root_pages(bulk);
  const std::string in_place_roots = root_pages(in_place);
  // Anonymised addresses move every IPv4 row in the address indexes: the whole-capture rules rebuild in one pass,
  // which drops those indexes; the same rules over a filter of every packet are stored row by row in place.
  const std::vector<PacketFilter> filters = {PacketFilter{}, [] {
                                               PacketFilter every;
                                               every.packetStart = 1;
                                               return every;
                                             }()};
  const auto rules_over = [](const PacketFilter& filter) {
    return std::vector<PcapEditRule>{pcaptest::make_rule(action::AnonymizeIpv4{}, filter, "ipv4"),
                                     pcaptest::make_rule(action::AnonymizeMac{}, filter, "mac")};
  };
  pcaptest::set_rules(bulk, rules_over(filters[0]));
  pcaptest::set_rules(in_place, rules_over(filters[1]));
  std::string without_src = definitions;
  without_src.erase(without_src.find(src_row), src_row.size());
  EXPECT_EQ(pcaptest::query_rows(bulk, definitions_sql), without_src);
  EXPECT_EQ(pcaptest::query_rows(in_place, definitions_sql), without_src);
  EXPECT_NE(root_pages(bulk), bulk_roots);
  EXPECT_EQ(root_pages(in_place), in_place_roots);
  // The next page sorted by source makes the dropped index again from the rewritten rows.
  auto by_source = query_packet_page(bulk, PacketFilter{}, 0, 50, PacketSortColumn::Source, true);
  ASSERT_TRUE(by_source.has_value()) << by_source.error().message;
  EXPECT_EQ(pcaptest::query_rows(bulk, "select count(*) from sqlite_master where name='idx_packets_src_sort_desc'"),
            "1\n");
  std::string page_numbers;
  for (const PacketListRow& row : by_source->rows) page_numbers += fmt::format("{}\n", row.packet_number);
  EXPECT_EQ(page_numbers, pcaptest::query_rows(bulk, "select packet_number from packets not indexed order by "
                                                     "coalesce(src,'') desc, packet_number limit 50"));
  EXPECT_EQ(pcaptest::query_rows(bulk, "select * from packets order by packet_number"),
            pcaptest::query_rows(in_place, "select * from packets order by packet_number"));
  EXPECT_EQ(pcaptest::query_rows(bulk, "select src,dst,packet_number from packets indexed by idx_packets_src_dst "
                                       "order by src,dst,packet_number"),
            pcaptest::query_rows(bulk, "select src,dst,packet_number from packets not indexed "
                                       "order by src,dst,packet_number"));
  EXPECT_EQ(pcaptest::query_rows(bulk, "pragma integrity_check"), "ok\n");
  // Back to the captured rows, then a rebuild that fails at the last packet, long after its drops.
  pcaptest::set_rules(bulk, {});
  const std::string clean = effective_rows(bulk);
  const std::string clean_roots = root_pages(bulk);
  const std::string clean_definitions = pcaptest::query_rows(bulk, definitions_sql);
  pcaptest::edit_index(bulk, fmt::format("insert into manual_byte_overrides values ({},100000,1);", kBulkPackets));
  ASSERT_FALSE(pcaptest::try_set_rules(bulk, rules_over(filters[0])));
  EXPECT_EQ(pcaptest::query_rows(bulk, definitions_sql), clean_definitions);
  EXPECT_EQ(root_pages(bulk), clean_roots);
  EXPECT_EQ(effective_rows(bulk), clean);
  EXPECT_EQ(pcaptest::query_rows(bulk, "pragma integrity_check"), "ok\n");
}

}  // namespace store_identity_test
}  // namespace pcap
