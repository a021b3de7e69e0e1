// A packet filter turned into SQL: the golden clause texts and parameters, the matching rules on a real
// index, hostile texts that must stay values, and a property check over random filters.
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/index/store/packet_list.hpp"
#include "support/index_fixture.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace index_filter_sql_test {

using pcaptest::FixturePacket;

// Turns PacketFilter values into a where clause and a list of text parameters, then checks both
// the exact wording and what it selects. The first tests need no database; they compare strings,
// with the second argument giving the timestamp units per second. The fixture tests write a
// 125-packet index and run filters through the packet page query or directly over an open
// connection. User text must reach SQLite only as a bound parameter, and the hostile and random
// filters at the end exercise that rule.
TEST(PacketFilterSql, GoldenClauses) {
  PacketFilter dns;
  dns.protocol = " dns ";
  dns.anyPort = 53;
  dns.droppedOnly = true;
  // The protocol is trimmed before binding. A port for either side is bound once and named twice
  // as ?2, and the dropped flag is fixed text without a parameter, so three selectors give two
  // parameters.
  EXPECT_EQ(packet_filter_sql(dns, 1000000),
            (FilterSql{"where lower(protocol)=lower(?1) and (src_port=?2 or dst_port=?2) and mark='drop'",
                       {"dns", "53"}}));

  PacketFilter src;
  src.src = "10.0.0.1";
  src.packetEnd = 99;
  EXPECT_EQ(packet_filter_sql(src, 1000000), (FilterSql{"where src=?1 and packet_number<=?2", {"10.0.0.1", "99"}}));

  PacketFilter time;
  time.timeStartSeconds = 1700000000.5;
  // Parameters are bound as text, and SQLite orders any number below any text, so without the cast
  // this comparison would be false for each row. The factor 1.0 prevents integer division, which
  // would turn a fraction such as 500000000/1000000000 into 0.
  EXPECT_EQ(packet_filter_sql(time, 1000000000),
            (FilterSql{"where (coalesce(edited_timestamp_sec,timestamp_sec)+(coalesce(edited_timestamp_usec,"
                       "timestamp_usec)*1.0/1000000000))>=cast(?1 as real)",
                       {"1700000000.5"}}));

  EXPECT_EQ(packet_filter_sql(PacketFilter{}, 1000000), FilterSql{});
}

TEST(PacketFilterSql, TimeBoundsAreShortestFixedDecimals) {
  // The text must read back as the same double without an exponent: 1e-7 is written out as
  // 0.0000001, and 0.1 stays 0.1 instead of showing its binary rounding tail.
  const std::pair<double, const char*> cases[] = {
      {2.0, "2"}, {1.5, "1.5"}, {1e-7, "0.0000001"}, {-3.25, "-3.25"}, {0.1, "0.1"}, {1e20, "100000000000000000000"}};
  for (const auto& [value, text] : cases) {
    PacketFilter f;
    f.timeEndSeconds = value;
    const FilterSql sql = packet_filter_sql(f, 1000000);
    ASSERT_EQ(sql.params.size(), 1u);
    EXPECT_EQ(sql.params[0], text);
    EXPECT_NE(sql.where_sql.find(")<=cast(?1 as real)"), std::string::npos);
  }
}

TEST(PacketFilterSql, ClauseOrderPutsTextLast) {
  PacketFilter f;
  f.protocol = "tcp";
  f.src = "a";
  f.dst = "b";
  f.srcPort = 1;
  f.dstPort = 2;
  f.anyPort = 3;
  f.text = "t";
  f.mark = PacketMark::Keep;
  f.packetStart = 4;
  f.packetEnd = 5;
  f.timeStartSeconds = 6;
  f.timeEndSeconds = 7;
  f.editedOnly = true;
  f.droppedOnly = true;
  f.endpoint = "e";
  f.conversation = "c";
  const FilterSql sql = packet_filter_sql(f, 1000000);
  // Sixteen selectors give fourteen parameters, because the edited and dropped flags bind nothing.
  // Endpoint, conversation and text are wrapped in percent signs for a substring match, while
  // addresses and protocol stay whole for equality.
  EXPECT_EQ(sql.params, (std::vector<std::string>{"tcp", "a", "b", "1", "2", "3", "keep", "4", "5", "6", "7", "%e%",
                                                  "%c%", "%t%"}));
  const std::vector<std::string> starts = {"lower(protocol)=lower(?1)", "src=?2", "dst=?3", "src_port=?4",
                                           "dst_port=?5", "(src_port=?6 or dst_port=?6)", "mark=?7",
                                           "packet_number>=?8", "packet_number<=?9", "(coalesce(", "(coalesce(",
                                           "(edited_payload is not null", "mark='drop'", "(src like ?12",
                                           "(((case upper(protocol)", "(src like ?14"};
  // Each search begins one past the previous hit, which checks the order of the clauses and makes
  // the repeated "(coalesce(" entry need a second occurrence.
  std::size_t pos = 0;
  for (const auto& s : starts) {
    std::size_t at = sql.where_sql.find(s, pos);
    ASSERT_NE(at, std::string::npos) << s;
    pos = at + 1;
  }
  EXPECT_NE(sql.where_sql.find(") like ?13\n              or ("), std::string::npos);
  EXPECT_TRUE(sql.where_sql.ends_with("cast(packet_number as text) like ?14)"));
}

TEST(PacketFilterSql, BlankTextsFalseFlagsAndNonFiniteBoundsGiveNoClause) {
  PacketFilter f;
  f.protocol = " \t";
  // Trimming covers Unicode spaces too: the ideographic space here and the no-break space in the
  // conversation count as blank.
  f.src = "\xE3\x80\x80";  // U+3000
  f.dst = "";
  f.text = "\n";
  f.endpoint = " ";
  f.conversation = "\xC2\xA0";
  f.editedOnly = false;
  f.droppedOnly = false;
  EXPECT_EQ(packet_filter_sql(f, 1000000), FilterSql{});
  EXPECT_TRUE(packet_filter_is_empty(f));
  f.timeStartSeconds = std::numeric_limits<double>::quiet_NaN();
  f.timeEndSeconds = std::numeric_limits<double>::infinity();
  // NaN and infinity have no SQL form here and are dropped from the clause. The filter still
  // counts as not empty, so an empty clause does not imply an empty filter.
  EXPECT_EQ(packet_filter_sql(f, 1000000), FilterSql{});
  EXPECT_FALSE(packet_filter_is_empty(f));  // a present bound is a selector
  PacketFilter port;
  port.dstPort = 0;
  // Port 0 is a value to search for, not a missing one.
  EXPECT_FALSE(packet_filter_is_empty(port));
  EXPECT_TRUE(packet_filter_is_empty(PacketFilter{}));
}

// Gives each test its own index of 125 packets, most of them alike, with a few changed so that a
// single rule decides whether they match. The connection stays open for tests that prepare
// statements themselves; numbers() opens the index through its path instead.
class FilterOnIndexTest : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    std::vector<FixturePacket> packets;
    for (int n = 1; n <= 125; ++n) {
      FixturePacket p;
      p.number = n;
      p.src = "192.168.0." + std::to_string(n);  // holds "12" only in 12 and 120..125
      p.dst = "192.168.1.1";
      packets.push_back(p);
    }
    auto at = [&](int n) -> FixturePacket& { return packets[static_cast<std::size_t>(n - 1)]; };
    at(3).info = "axb";
    at(3).src = "10.9.9.9";
    // Takes "12" out of these source addresses, so a text filter for 12 can find the packets only
    // through their number read as text.
    for (int n : {112, 120, 121, 122, 123, 124, 125}) at(n).src = "172.31.0.1";
    at(12).src = "172.31.0.2";
    // One TCP conversation in both directions, its HTTP and TLS rows, and a different one.
    auto conv = [&](int n, const char* proto, bool forward) {
      at(n).protocol = proto;
      at(n).src = forward ? "10.0.0.1" : "10.0.0.2";
      at(n).dst = forward ? "10.0.0.2" : "10.0.0.1";
      at(n).src_port = forward ? 443 : 51000;
      at(n).dst_port = forward ? 51000 : 443;
    };
    conv(40, "TCP", true);
    conv(41, "TCP", false);
    conv(42, "HTTP", false);
    conv(43, "TLS", true);
    // Same addresses and ports over UDP, which a conversation filter starting with tcp: must leave
    // out.
    conv(44, "UDP", true);
    at(50).info = "it's -- ; ' or '1'='1";
    pcaptest::write_fixture_index(dir_.file("idx.sqlite"), packets);
    auto conn = sqlite_open_connection(dir_.file("idx.sqlite"));
    conn_ = std::move(*conn);
  }
  std::vector<std::int64_t> numbers(const PacketFilter& f) {
    // Asks for up to 1000 rows from the start, more than the index holds, so the page contains the
    // full result and the separately reported total must equal its size.
    auto page = query_packet_page(pcaptest::fixture_capture(dir_.file("idx.sqlite")), f, 0, 1000,
                                  PacketSortColumn::Number, false);
    EXPECT_TRUE(page.has_value()) << page.error().message;
    std::vector<std::int64_t> out;
    for (const auto& r : page->rows) out.push_back(r.packet_number);
    EXPECT_EQ(static_cast<std::size_t>(page->total), out.size());
    return out;
  }
  SqliteConnection conn_;
};

TEST_F(FilterOnIndexTest, LikeWildcardsAndNumbersAsText) {
  PacketFilter f;
  // The underscore is not escaped and stands for any one character, so a_b finds the axb in packet
  // 3.
  f.text = "a_b";
  EXPECT_EQ(numbers(f), (std::vector<std::int64_t>{3}));
  f.text = "12";
  EXPECT_EQ(numbers(f), (std::vector<std::int64_t>{12, 112, 120, 121, 122, 123, 124, 125}));
  f.text = "udp";  // LIKE ignores ASCII case
  // Packets 40 to 43 carry TCP, HTTP or TLS, which leaves 125 - 4 = 121.
  EXPECT_EQ(numbers(f).size(), 121u);
}

TEST_F(FilterOnIndexTest, ConversationMatchesBothDirectionsAndFoldsHttpAndTls) {
  PacketFilter f;
  f.conversation = "tcp:10.0.0.1:443<->10.0.0.2:51000";
  EXPECT_EQ(numbers(f), (std::vector<std::int64_t>{40, 41, 42, 43}));
  // Without a protocol prefix the same substring search also finds UDP packet 44. The sides may be
  // given in either order, with spaces around the arrow.
  f.conversation = "10.0.0.2:51000 <-> 10.0.0.1:443";
  EXPECT_EQ(numbers(f), (std::vector<std::int64_t>{40, 41, 42, 43, 44}));
  PacketFilter tcp;
  tcp.protocol = "tcp";
  // The protocol selector compares the stored label and does not fold, so HTTP packet 42 and TLS
  // packet 43 are left out here.
  EXPECT_EQ(numbers(tcp), (std::vector<std::int64_t>{40, 41}));
  PacketFilter endpoint;
  // Part of port 51000 is enough, because the endpoint is matched as a substring.
  endpoint.endpoint = "10.0.0.2:5100";
  EXPECT_EQ(numbers(endpoint), (std::vector<std::int64_t>{40, 41, 42, 43, 44}));
}

TEST_F(FilterOnIndexTest, HostileTextsAreValuesNotSql) {
  // Packet 50's info holds "it's -- ; ' or '1'='1": each text selects what its literal text selects.
  const std::pair<const char*, bool> cases[] = {{"' or '1'='1", true},         {"--", true},
                                                {";", true},                   {"it's -- ; ' or '1'='1", true},
                                                {"' or '1'='1' --", false},    {"x'; drop table packets; --", false},
                                                {"\"", false}};
  for (const auto& [hostile, in_info] : cases) {
    PacketFilter f;
    f.text = hostile;
    EXPECT_EQ(numbers(f), in_info ? std::vector<std::int64_t>{50} : std::vector<std::int64_t>{}) << hostile;
    PacketFilter p;
    // The source is compared for equality, so text that matched inside the info column finds
    // nothing here. Pasted into the SQL, the first case would select all packets.
    p.src = hostile;
    EXPECT_TRUE(numbers(p).empty()) << hostile;
  }
  EXPECT_EQ(*count_filtered_packets(conn_, PacketFilter{}), 125u);  // the table is still there
}

TEST_F(FilterOnIndexTest, PacketBoundsBeyondSignedRangeSelectAsNumbers) {
  PacketFilter f;
  // This is 2^64 - 1. Forced into a signed 64-bit integer it would become -1, and the start bound
  // would select all 125 packets instead of none, the end bound none instead of all.
  f.packetStart = 18446744073709551615ull;
  EXPECT_TRUE(numbers(f).empty());
  PacketFilter g;
  g.packetEnd = 18446744073709551615ull;
  EXPECT_EQ(numbers(g).size(), 125u);
}

TEST_F(FilterOnIndexTest, ConditionSqlAndCallerParameterNumbering) {
  auto cond = filter_condition_sql(conn_, PacketFilter{});
  ASSERT_TRUE(cond.has_value());
  // This form comes without the word where, for use inside a caller's own statement. An empty
  // filter gives a true condition, so the caller can join it with and without a special case.
  EXPECT_EQ(cond->where_sql, "1=1");
  EXPECT_TRUE(cond->params.empty());
  PacketFilter dropped;
  dropped.droppedOnly = true;
  EXPECT_EQ(filter_condition_sql(conn_, dropped)->where_sql, "mark='drop'");

  auto stmt = conn_.prepare("select count(*) from packets where src=?1 and dst=?2");
  // One value for two placeholders is refused, so the unbound ?2 cannot silently compare as null.
  auto wrong = query_count_with_text_params(*stmt, {"a"});
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message, "Wrong number of parameters passed to query. Got 1, needed 2");
}

// Every filter the translation can produce prepares, and its distinct placeholders are exactly its parameters.
TEST_F(FilterOnIndexTest, RandomFiltersPrepareWithMatchingPlaceholders) {
  // A fixed seed produces the same 300 filters on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  auto coin = [&] { return rng() % 2 == 0; };
  const char* texts[] = {"", " ", "dns", "10.0.0.1", "%", "_", "' or 1=1 --", "\xE2\x80\x83x"};
  for (int i = 0; i < 300; ++i) {
    PacketFilter f;
    auto pick = [&]() { return std::string(texts[rng() % std::size(texts)]); };
    if (coin()) f.protocol = pick();
    if (coin()) f.src = pick();
    if (coin()) f.dst = pick();
    if (coin()) f.srcPort = static_cast<std::uint16_t>(rng());
    if (coin()) f.dstPort = static_cast<std::uint16_t>(rng());
    if (coin()) f.anyPort = static_cast<std::uint16_t>(rng());
    if (coin()) f.text = pick();
    if (coin()) f.mark = coin() ? PacketMark::Keep : PacketMark::Drop;
    if (coin()) f.packetStart = rng();
    if (coin()) f.packetEnd = rng();
    // Scaling by up to 2^-59 produces long decimal fractions, and the infinite choice produces a
    // present bound without a clause.
    if (coin()) f.timeStartSeconds = coin() ? std::ldexp(static_cast<double>(rng()), -static_cast<int>(rng() % 60))
                                              : std::numeric_limits<double>::infinity();
    if (coin()) f.timeEndSeconds = -static_cast<double>(rng()) / 7.0;
    if (coin()) f.editedOnly = coin();
    if (coin()) f.droppedOnly = coin();
    if (coin()) f.endpoint = pick();
    if (coin()) f.conversation = pick();
    const FilterSql sql = packet_filter_sql(f, 1000000000);
    // A set, because one number may occur more than once: a port for either side uses its
    // placeholder twice but binds one value.
    std::set<std::string> placeholders;
    const std::string& w = sql.where_sql;
    // Values never enter the clause text, so each question mark found here begins a placeholder.
    for (std::size_t at = w.find('?'); at != std::string::npos; at = w.find('?', at + 1)) {
      std::size_t end = at + 1;
      while (end < w.size() && w[end] >= '0' && w[end] <= '9') ++end;
      placeholders.insert(w.substr(at, end - at));
    }
    EXPECT_EQ(placeholders.size(), sql.params.size()) << sql.where_sql;
    auto stmt = conn_.prepare("select count(*) from packets " + sql.where_sql);
    ASSERT_TRUE(stmt.has_value()) << stmt.error().message << "\n" << sql.where_sql;
    auto n = query_count_with_text_params(*stmt, sql.params);
    ASSERT_TRUE(n.has_value()) << n.error().message;
  }
}

}  // namespace index_filter_sql_test
}  // namespace pcap
