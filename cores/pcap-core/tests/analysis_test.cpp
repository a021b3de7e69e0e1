// The capture analysis pass: breakdowns, conversations, timeline, counters, the finding caps, the overview's
// cuts and the store errors, on hand-written index rows and on imported fixture captures.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "pcap/index/store/analysis.hpp"
#include "pcap/index/store/overview.hpp"
#include "support/analysis_fixture.hpp"
#include "support/effective_capture.hpp"
#include "support/index_fixture.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace analysis_test {

using pcaptest::ByteBuffer;
using pcaptest::FixturePacket;
namespace tcp_flags = pcaptest::tcp_flags;

// Tests share one index path inside the temporary directory, so after analyze() has written the
// file a test can open index() again and run the analysis on the same rows with other limits or in
// its compact form.
class Analysis : public pcaptest::TempDirTest {
 protected:
  std::string index() { return dir_.file("idx.sqlite"); }
  // The SQL runs after the rows are written and before the analysis, because it updates rows that
  // must already exist. Tests use it to give packets a preview made of raw frame bytes.
  CaptureAnalysis analyze(const std::vector<FixturePacket>& rows, const std::string& sql = "") {
    pcaptest::write_fixture_index(index(), rows);
    if (!sql.empty()) pcaptest::exec_on_index(index(), sql);
    return pcaptest::analyze_index(index());
  }
};

// Addresses come before ports, source before destination in both pairs. The defaults matter to the
// tests: rows that leave out length and time all weigh 60 bytes at second 1700000000, so they tie
// on bytes and give a duration of zero. An empty optional stands for a missing address or port.
FixturePacket row(std::int64_t n, std::string protocol, std::optional<std::string> src, std::optional<std::string> dst,
                  std::optional<std::int64_t> sp = {}, std::optional<std::int64_t> dp = {}, std::int64_t len = 60,
                  std::int64_t sec = 1700000000) {
  FixturePacket p;
  p.number = n;
  p.protocol = std::move(protocol);
  p.src = std::move(src);
  p.dst = std::move(dst);
  p.src_port = sp;
  p.dst_port = dp;
  p.captured_len = len;
  p.ts_sec = sec;
  return p;
}

TEST_F(Analysis, AnEmptyIndex) {
  const CaptureAnalysis a = analyze({});
  EXPECT_TRUE(a.protocols.empty() && a.endpoints.empty() && a.conversations.empty() && a.findings.empty());
  // Even without packets the timeline keeps its 48 buckets. With a duration of zero there is no
  // width to derive, so the buckets are one second wide: bucket 3 runs from 3.0 to 4.0.
  ASSERT_EQ(a.timeline.size(), 48u);
  for (std::size_t i = 0; i < 48; ++i) {
    EXPECT_EQ(a.timeline[i], (TimelineBucket{double(i), double(i + 1), 0, 0}));
  }
  EXPECT_EQ(a.duration_seconds, 0.0);
  EXPECT_EQ(a.counters, AnalysisCounters{});
}

TEST_F(Analysis, TimelineBuckets) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> seconds;
    std::vector<std::size_t> bucket_of_each;
    double duration;
  };
  // A duration of 48 seconds over 48 buckets makes each one second wide, so an offset in seconds
  // is also its bucket number. The end needs clamping: offset 48 would be bucket 48, one past the
  // last, and goes into 47. In the third case the origin is 10, so the packet at 0 has offset -10
  // and is clamped to bucket 0, while 58 - 10 = 48 lands in 47.
  const Case cases[] = {
      {"one timestamp for all", {50, 50, 50}, {0, 0, 0}, 0.0},
      {"the latest packet in the last bucket", {0, 10, 48}, {0, 10, 47}, 48.0},
      {"time going backwards stays in the first bucket", {10, 0, 58}, {0, 0, 47}, 48.0},
  };
  for (const Case& c : cases) {
    std::vector<FixturePacket> rows;
    for (std::size_t i = 0; i < c.seconds.size(); ++i)
      rows.push_back(row(std::int64_t(i + 1), "UDP", "a", "b", {}, {}, 100 + std::int64_t(i), 1700000000 + c.seconds[i]));
    // A directory per case keeps the rows of one case out of the index of the next.
    pcaptest::TempDir dir;
    const std::string path = dir.file("i.sqlite");
    pcaptest::write_fixture_index(path, rows);
    const CaptureAnalysis a = pcaptest::analyze_index(path);
    EXPECT_EQ(a.duration_seconds, c.duration) << c.name;
    // The origin the buckets count from is the first packet's own time, also when a later one is earlier.
    EXPECT_EQ(a.start_seconds, 1700000000.0 + static_cast<double>(c.seconds[0])) << c.name;
    // The check is "at least one" because packets can share a bucket, as the three equal
    // timestamps do. The totals below then show that no packet was lost or counted twice.
    for (std::size_t i = 0; i < c.seconds.size(); ++i) {
      EXPECT_GE(a.timeline[c.bucket_of_each[i]].packets, 1u) << c.name << " packet " << i + 1;
    }
    std::uint64_t total = 0, bytes = 0;
    for (const auto& b : a.timeline) total += b.packets, bytes += b.bytes;
    EXPECT_EQ(total, c.seconds.size()) << c.name;
    // Packet i holds 100 + i bytes, so n packets sum to 100n + n(n-1)/2, which is 303 for three.
    // Different sizes make a packet counted in place of another show up in the sum.
    EXPECT_EQ(bytes, 100 * c.seconds.size() + c.seconds.size() * (c.seconds.size() - 1) / 2) << c.name;
  }
}

TEST_F(Analysis, BreakdownsAndConversations) {
  // These three rows have the same two address and port pairs under different protocol names, with
  // the second going the other way. They must join into one conversation. Their times are out of
  // row order, so last_seen has to be the maximum (packet 2) and not the time of the last row
  // read.
  auto tls = row(1, "TLS", "10.0.0.2", "10.0.0.10", 443, 50000, 100, 1700000001);
  auto tcp = row(2, "TCP", "10.0.0.10", "10.0.0.2", 50000, 443, 60, 1700000003);
  auto http = row(3, "HTTP", "10.0.0.2", "10.0.0.10", 443, 50000, 40, 1700000002);
  // The mixed-case name separates two rules: the protocol breakdown keeps "Udp" and "UDP" apart,
  // while the UDP counter takes both. Without a destination the row forms no conversation.
  auto no_destination = row(4, "Udp", "10.0.0.2", std::nullopt, 53, 7, 10);
  auto upper = row(5, "UDP", "10.0.0.2", "10.0.0.10", {}, {}, 10);
  auto self = row(6, "ARP", "10.0.0.9", "10.0.0.9", {}, {}, 5);
  self.mark = "DROP";
  const CaptureAnalysis a = analyze({tls, tcp, http, no_destination, upper, self});

  // Six rows give three conversations: packets 1 to 3 join, 5 and 6 stand alone, and 4 has no
  // second side. They come with the most bytes first: 200, 10, 5.
  ASSERT_EQ(a.conversations.size(), 3u);
  const ConversationSummary& c = a.conversations[0];
  // The key says TCP for the TLS, TCP and HTTP rows alike, which is what lets them join. The
  // protocol field is separate and still reads TLS.
  EXPECT_EQ(c.id, "TCP:10.0.0.10:50000<->10.0.0.2:443");
  EXPECT_EQ(c.protocol, "TLS");
  EXPECT_EQ(c.endpoint_a, "10.0.0.10:50000");
  EXPECT_EQ(c.endpoint_b, "10.0.0.2:443");
  EXPECT_EQ(c.packets, 3u);
  EXPECT_EQ(c.bytes, 200u);
  EXPECT_EQ(c.first_seen, 1700000001.0);
  EXPECT_EQ(c.last_seen, 1700000003.0);
  EXPECT_EQ(c.duration_seconds, 2.0);
  EXPECT_EQ(a.conversations[1].id, "UDP:10.0.0.10<->10.0.0.2");  // "10.0.0.10" is the bytewise smaller text
  EXPECT_EQ(a.conversations[2].id, "ARP:10.0.0.9<->10.0.0.9");

  std::vector<std::pair<std::string, std::uint64_t>> protocols;
  for (const auto& p : a.protocols) protocols.emplace_back(p.protocol, p.packets);
  // With one packet per protocol the names decide the order, though the byte sums differ (ARP has
  // 5, TLS 100). The comparison is bytewise, so "UDP" precedes "Udp": 'D' is a smaller byte than
  // 'd'.
  EXPECT_EQ(protocols, (std::vector<std::pair<std::string, std::uint64_t>>{
                           {"ARP", 1}, {"HTTP", 1}, {"TCP", 1}, {"TLS", 1}, {"UDP", 1}, {"Udp", 1}}));
  EXPECT_EQ(a.protocols[0].dropped_packets, 1u);
  EXPECT_EQ(a.counters.udp_packets, 2u);  // "Udp" and "UDP"; neither parses as TCP
  EXPECT_EQ(a.counters.arp_packets, 1u);

  ASSERT_EQ(a.endpoints.size(), 6u);
  EXPECT_EQ(a.endpoints[0].endpoint, "10.0.0.10:50000");
  EXPECT_EQ(a.endpoints[1].endpoint, "10.0.0.2:443");
  EXPECT_EQ(a.endpoints[1].packets_sent, 2u);
  EXPECT_EQ(a.endpoints[1].packets_received, 1u);
  EXPECT_EQ(a.endpoints[1].first_seen, 1700000001.0);
  EXPECT_EQ(a.endpoints[1].last_seen, 1700000003.0);
  // Looks an endpoint up by its text, so these checks don't depend on its place in the list. An
  // absent text gives a default EndpointStat.
  const auto find = [&](const std::string& text) {
    for (const auto& e : a.endpoints)
      if (e.endpoint == text) return e;
    return EndpointStat{};
  };
  EXPECT_EQ(find("10.0.0.2:53").packets_sent, 1u);  // the packet without a destination counts for its source
  EXPECT_EQ(find("10.0.0.9").packets, 2u);          // source equal to destination counts twice
  EXPECT_EQ(find("10.0.0.9").packets_sent, 1u);
  EXPECT_EQ(find("10.0.0.9").packets_received, 1u);
}

TEST_F(Analysis, LinkLayerAddressClasses) {
  std::vector<FixturePacket> rows;
  for (int i = 1; i <= 6; ++i) rows.push_back(row(i, "X", {}, {}));
  const CaptureAnalysis a = analyze(rows,
                                    "update packets set preview=x'ffffffffffff00' where packet_number=1;"  // broadcast
                                    "update packets set preview=x'01005e000001' where packet_number=2;"    // multicast
                                    "update packets set preview=x'03' where packet_number=3;"              // short, odd
                                    "update packets set preview=x'ffffffffff' where packet_number=4;"      // 5 bytes
                                    "update packets set preview=x'02' where packet_number=5;");            // even
  EXPECT_EQ(a.counters.broadcast_frames, 1u);
  // Packets 2, 3 and 4 count because the lowest bit of their first byte is set (0x01, 0x03, 0xff),
  // and one byte is enough to tell. Broadcast needs six bytes of 0xff, so the five-byte preview is
  // multicast. Packet 1 is counted as broadcast and not again here.
  EXPECT_EQ(a.counters.multicast_frames, 3u);
}

TEST_F(Analysis, FindingsWithoutAConversationAndIssueCounts) {
  const ByteBuffer reset = pcaptest::tcp_frame("10.0.0.1", "10.0.0.2", 1, 2, tcp_flags::kTcpRst, 1, 0, {});
  std::string hex;
  for (std::uint8_t b : reset) hex += fmt::format("{:02x}", b);
  auto with = row(1, "TCP", "10.0.0.1", "10.0.0.2", 1, 2);
  auto without = row(2, "TCP", "10.0.0.1", std::nullopt, 1, 2);
  const CaptureAnalysis a = analyze({with, without}, "update packets set preview=x'" + hex + "';");
  ASSERT_EQ(a.findings.size(), 2u);
  EXPECT_EQ(a.findings[0].conversation_id, "TCP:10.0.0.1:1<->10.0.0.2:2");
  // A finding's id is its category, its packet number and its running number in the list, here the
  // first finding, on packet 1.
  EXPECT_EQ(a.findings[0].id, "tcp-1-1");
  EXPECT_EQ(a.findings[1].conversation_id, std::nullopt);
  EXPECT_EQ(a.findings[1].id, "tcp-2-2");
  ASSERT_EQ(a.conversations.size(), 1u);
  // The reset counter sees both packets, but the conversation is charged with packet 1 alone, as
  // the other finding belongs to no conversation.
  EXPECT_EQ(a.conversations[0].issue_count, 1u);
  EXPECT_EQ(a.counters.tcp_resets, 2u);
  EXPECT_EQ(a.counters.tcp_segments, 2u);
}

// Equal bytes leave the order to the key texts, compared bytewise as whole texts: an endpoint or protocol text
// that is a prefix of another must not sort by its parts (":" < ";" < "<" of "<->" < "="). A list cut to its
// head holds the same first entries.
TEST_F(Analysis, TiesSortByTheWholeKeyTexts) {
  const std::vector<FixturePacket> rows = {
      row(1, "TCP", "10.0.0.1", "10.9.9.9"),         row(2, "TCP", "10.0.0.1=", "10.9.9.9"),
      row(3, "TCP", "10.0.0.1;x", "10.9.9.9"),       row(4, "TCP", "10.0.0.1", "10.9.9.9", 80),
      row(5, "UDP", "10.0.0.1", "10.9.9.9"),         row(6, "UDP6", "10.0.0.1", "10.9.9.9"),
      row(7, "TCP", "10.9.9.9", "10.0.0.1", {}, 9), row(8, "TCP", "10.0.0.1", "10.0.0.1:8"),
  };
  const CaptureAnalysis a = analyze(rows);
  std::vector<std::string> ids;
  for (const auto& c : a.conversations) ids.push_back(c.id);
  // Two places show the bytewise order: ":80" comes before ":9" because '8' < '9', with no regard
  // to the numbers, and "UDP6:" comes before "UDP:" because '6' < ':'.
  EXPECT_EQ(ids, (std::vector<std::string>{
                     "TCP:10.0.0.1:80<->10.9.9.9", "TCP:10.0.0.1:9<->10.9.9.9", "TCP:10.0.0.1;x<->10.9.9.9",
                     "TCP:10.0.0.1<->10.0.0.1:8", "TCP:10.0.0.1<->10.9.9.9", "TCP:10.0.0.1=<->10.9.9.9",
                     "UDP6:10.0.0.1<->10.9.9.9", "UDP:10.0.0.1<->10.9.9.9"}));

  auto conn = sqlite_open_connection(index());
  ASSERT_TRUE(conn) << conn.error().message;
  // The cuts fall inside runs of equal bytes, where a head chosen by bytes alone could hold other
  // entries. There are seven distinct endpoints, so 7 is the whole endpoint list but one short of
  // the conversations, and a larger value would run past the end of a.endpoints.
  for (const std::ptrdiff_t n : {1, 3, 7}) {
    const auto count = static_cast<std::size_t>(n);
    auto head = analyze_capture(*conn, AnalysisListLimits{count, count});
    ASSERT_TRUE(head) << head.error().message;
    EXPECT_EQ(head->conversations, std::vector<ConversationSummary>(a.conversations.begin(), a.conversations.begin() + n));
    EXPECT_EQ(head->endpoints, std::vector<EndpointStat>(a.endpoints.begin(), a.endpoints.begin() + n));
  }
}

// 620 resets over 31 conversations: 600 recorded and counted, 500 kept; the overview keeps 50, 20 and 20.
TEST_F(Analysis, FindingCapsAndTheOverviewsCuts) {
  std::vector<ByteBuffer> frames;
  for (std::uint16_t i = 0; i < 620; ++i)
    frames.push_back(pcaptest::tcp_frame("10.0.0.1", "10.0.0.2", static_cast<std::uint16_t>(1000 + i % 31), 80,
                                         tcp_flags::kTcpRst, i, 0, {}));
  std::vector<pcaptest::FixtureFrame> fixture;
  for (auto& f : frames) fixture.push_back({f});
  const auto capture = pcaptest::effective_capture(dir_.path().string(), "caps.pcap", fixture);
  const CaptureAnalysis a = pcaptest::analyze_index(capture.index_path.string());
  ASSERT_EQ(a.findings.size(), 500u);
  // The cap keeps the earliest findings: packet number and running number rise together from 1 to
  // 500 without a gap.
  for (std::size_t i = 0; i < 500; ++i) ASSERT_EQ(a.findings[i].id, fmt::format("tcp-{}-{}", i + 1, i + 1));
  // Issue counts include findings past the 500 that are kept but stop at the 600 recorded, whereas
  // the reset counter goes on to 620.
  std::uint64_t issues = 0;
  for (const auto& c : a.conversations) issues += c.issue_count;
  EXPECT_EQ(issues, 600u);
  EXPECT_EQ(a.counters.tcp_resets, 620u);
  ASSERT_EQ(a.conversations.size(), 31u);
  ASSERT_EQ(a.endpoints.size(), 32u);

  auto o = load_capture_overview(capture);
  ASSERT_TRUE(o) << o.error().message;
  EXPECT_EQ(o->facts.source_text, capture.facts.source_text);
  EXPECT_EQ(o->facts.packet_count, 620u);
  EXPECT_EQ(o->facts.bytes, capture.facts.bytes);
  EXPECT_EQ(o->facts.first_timestamp_sec, capture.facts.first_timestamp_sec);
  EXPECT_EQ(o->facts.last_timestamp_usec, capture.facts.last_timestamp_usec);
  EXPECT_EQ(o->facts.link_type, 1u);
  EXPECT_EQ(o->facts.timestamp_resolution, 1000000u);
  // Each cut must equal the head of the full list, in the same order. The full lists hold 500, 31
  // and 32 entries, so each of the three really is shortened.
  EXPECT_EQ(o->analysis.findings, std::vector<CaptureFinding>(a.findings.begin(), a.findings.begin() + 50));
  EXPECT_EQ(o->analysis.conversations,
            std::vector<ConversationSummary>(a.conversations.begin(), a.conversations.begin() + 20));
  EXPECT_EQ(o->analysis.endpoints, std::vector<EndpointStat>(a.endpoints.begin(), a.endpoints.begin() + 20));
  // Timeline, protocols and counters are passed on whole, and still describe all 620 packets.
  EXPECT_EQ(o->analysis.timeline, a.timeline);
  EXPECT_EQ(o->analysis.protocols, a.protocols);
  EXPECT_EQ(o->analysis.counters, a.counters);
}

// Endpoints and directions are told apart by their texts alone, however a text was put together: an address
// that holds its port text joins the address with that port, the text "-" of a source joins a missing source in
// the TCP rules' directions, and so do two direction texts whose ">" came from different addresses.
TEST_F(Analysis, EqualTextsJoinHoweverTheyWereMade) {
  // Six rows get this one segment, with the same sequence number and payload. Whether it counts as
  // resent therefore rests on the direction built from each row's columns, not on the addresses
  // inside the frame.
  const ByteBuffer segment = pcaptest::tcp_frame("10.0.0.1", "10.0.0.2", 1000, 80, tcp_flags::kTcpAck, 7, 1, "data");
  std::string hex;
  for (std::uint8_t b : segment) hex += fmt::format("{:02x}", b);
  const CaptureAnalysis a = analyze(
      {row(1, "TCP", "a>b", "c"), row(2, "TCP", "a", "b>c"), row(3, "TCP", std::nullopt, "c"), row(4, "TCP", "-", "c"),
       row(5, "TCP", "10.0.0.1", "10.0.0.2", 1, 2), row(6, "TCP", "10.0.0.1", "10.0.0.2", 2, 1),
       row(7, "UDP", "10.0.0.1:80", "fe80::1:80"), row(8, "UDP", "10.0.0.1", "fe80::1", 80, 80)},
      "update packets set preview=x'" + hex + "' where packet_number<=6;");
  std::vector<std::uint64_t> resent;
  for (const auto& f : a.findings)
    if (f.title == "Possible TCP retransmission") resent.push_back(f.packet_number.value_or(0));
  // Packets 1 and 2 both read "a>b>c", and packets 3 and 4 both read "->c", so the second of each
  // pair is a repeat. Packets 5 and 6 swap their ports, which makes two directions and no finding.
  EXPECT_EQ(resent, (std::vector<std::uint64_t>{2, 4}));

  const auto endpoint = [&](const std::string& text) {
    for (const auto& e : a.endpoints)
      if (e.endpoint == text) return e;
    return EndpointStat{};
  };
  EXPECT_EQ(endpoint("10.0.0.1:80").packets_sent, 2u);
  EXPECT_EQ(endpoint("fe80::1:80").packets_received, 2u);
  // Packet 4 has the text "-" as its address and counts as an endpoint. Packet 3 has no source at
  // all and adds nothing here, although the two share a direction.
  EXPECT_EQ(endpoint("-").packets_sent, 1u);
  ASSERT_FALSE(a.conversations.empty());
  EXPECT_EQ(a.conversations[0].id, "UDP:10.0.0.1:80<->fe80::1:80");
  EXPECT_EQ(a.conversations[0].packets, 2u);
}

// An endpoint's counts gather its conversations' and its one-sided rows' (no source or no destination), in
// whole lists and in their heads alike; its first and last times may come from either.
TEST_F(Analysis, EndpointCountsJoinConversationsAndOneSidedRows) {
  const std::vector<FixturePacket> rows = {
      row(1, "UDP", std::nullopt, "10.0.0.1", {}, 53, 100, 1700000001), row(2, "UDP", "10.0.0.1", "10.0.0.2", 53, 9, 60, 1700000005),
      row(3, "UDP", "10.0.0.2", "10.0.0.1", 9, 53, 70, 1700000003),     row(4, "TCP", "10.0.0.1", "10.0.0.3", 53, 1, 80, 1700000004),
      row(5, "UDP", "10.0.0.1", std::nullopt, 53, {}, 90, 1700000009),  row(6, "UDP", "10.0.0.4", "10.0.0.4", {}, {}, 10, 1700000002),
  };
  const CaptureAnalysis a = analyze(rows);
  ASSERT_FALSE(a.endpoints.empty());
  // Rows 1 to 5 all touch this endpoint: 100 + 60 + 70 + 80 + 90 = 400 bytes, sent in rows 2, 4
  // and 5, received in 1 and 3. UDP and TCP add up together. Both the first and the last time come
  // from one-sided rows, 1 and 5.
  EXPECT_EQ(a.endpoints[0], (EndpointStat{"10.0.0.1:53", 5, 400, 3, 2, 1700000001.0, 1700000009.0}));
  // One packet of 10 bytes sent to itself counts once as sent and once as received, giving 2
  // packets and 20 bytes.
  EXPECT_EQ(a.endpoints.back(), (EndpointStat{"10.0.0.4", 2, 20, 1, 1, 1700000002.0, 1700000002.0}));
  auto conn = sqlite_open_connection(index());
  ASSERT_TRUE(conn) << conn.error().message;
  // At 1 the TCP conversation is cut from the list, yet its 80 bytes must still be in the
  // endpoint's 400. There are four endpoints but three conversations, so the conversation head is
  // bounded by the list's size.
  for (const std::size_t n : {1u, 2u, 4u}) {
    auto head = analyze_capture(*conn, AnalysisListLimits{n, n});
    ASSERT_TRUE(head) << head.error().message;
    EXPECT_EQ(head->endpoints, std::vector<EndpointStat>(a.endpoints.begin(), a.endpoints.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_EQ(head->conversations,
              std::vector<ConversationSummary>(a.conversations.begin(), a.conversations.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(n, a.conversations.size()))));
  }
}

// Unanswered SYNs and queries wait under their direction and (for a query) its id: an answer finds its question
// when the texts of its reverse direction are equal however they were made (a missing source and "-", an IPv6
// address whose last group reads as a port, texts holding ">"), and not when a port or the id differs. The
// report names the waiting row's conversation.
TEST_F(Analysis, AnswersFindTheirQuestionsByDirectionAndId) {
  const auto hex = [](const ByteBuffer& frame) {
    std::string out;
    for (std::uint8_t b : frame) out += fmt::format("{:02x}", b);
    return out;
  };
  // The frames use fixed addresses that differ from the rows' columns. They supply the kind of
  // message and the DNS id, while the direction used for matching comes from the row.
  const auto query = [&](std::uint16_t id) {
    return hex(pcaptest::udp_frame("10.9.0.1", "10.9.0.2", 1, 53, pcaptest::dns_query(id, "q.example")));
  };
  const auto answer = [&](std::uint16_t id) {
    return hex(pcaptest::udp_frame("10.9.0.2", "10.9.0.1", 53, 1, pcaptest::dns_response(id, "q.example", 0, std::nullopt)));
  };
  const std::string syn = hex(pcaptest::tcp_frame("10.9.0.1", "10.9.0.2", 1, 80, tcp_flags::kTcpSyn, 1, 0, {}));
  const std::string syn_ack =
      hex(pcaptest::tcp_frame("10.9.0.2", "10.9.0.1", 80, 1, tcp_flags::kTcpSyn | tcp_flags::kTcpAck, 1, 2, {}));
  struct Row {
    FixturePacket packet;
    std::string preview;
  };
  // Matching compares whole direction texts. Packet 7 waits for "fd00::2:53>fd00::1:5005", and
  // packet 8, which has no port columns, produces exactly that from its addresses.
  const Row rows[] = {
      {row(1, "DNS", "10.0.0.1", "10.0.0.2", 5000, 53), query(1)},       // answered by 2
      {row(2, "DNS", "10.0.0.2", "10.0.0.1", 53, 5000), answer(1)},
      {row(3, "DNS", "10.0.0.1", "10.0.0.2", 5001, 53), query(2)},       // waits: the answer's id differs
      {row(4, "DNS", "10.0.0.2", "10.0.0.1", 53, 5001), answer(3)},
      {row(5, "DNS", "10.0.0.1", "10.0.0.2", 5002, 53), query(4)},       // waits: the answer's port differs
      {row(6, "DNS", "10.0.0.2", "10.0.0.1", 53, 5003), answer(4)},
      {row(7, "DNS", "fd00::1", "fd00::2", 5005, 53), query(5)},         // answered by 8: "fd00::1:5005"
      {row(8, "DNS", "fd00::2:53", "fd00::1:5005"), answer(5)},
      {row(9, "DNS", std::nullopt, "10.0.0.2", {}, 53), query(6)},       // answered by 10: "-"
      {row(10, "DNS", "10.0.0.2", "-", 53), answer(6)},
      {row(11, "DNS", "x>y", "10.0.0.2", 7, 53), query(7)},              // answered by 12, by the texts
      {row(12, "DNS", "10.0.0.2", "x>y", 53, 7), answer(7)},
      {row(13, "DNS", "x", "y>10.0.0.2", 7, 53), query(7)},              // waits: another split of its ">"
      {row(14, "TCP", "10.0.0.1", "10.0.0.2", 6000, 80), syn},           // answered by 15
      {row(15, "TCP", "10.0.0.2", "10.0.0.1", 80, 6000), syn_ack},
      {row(16, "TCP", "10.0.0.1", "10.0.0.2", 6001, 80), syn},           // waits: the answer comes from 81
      {row(17, "TCP", "10.0.0.2", "10.0.0.1", 81, 6001), syn_ack},
      {row(18, "TCP", "a>b", "c"), syn},                                 // answered by 19, by the texts
      {row(19, "TCP", "c", "a>b"), syn_ack},
  };
  std::vector<FixturePacket> packets;
  std::string sql;
  for (const Row& r : rows) {
    packets.push_back(r.packet);
    sql += fmt::format("update packets set preview=x'{}' where packet_number={};", r.preview, r.packet.number);
  }
  const CaptureAnalysis a = analyze(packets, sql);
  std::vector<std::pair<std::uint64_t, std::optional<std::string>>> waiting;
  for (const auto& f : a.findings)
    if (f.title == "TCP SYN without SYN-ACK" || f.title == "DNS query without response")
      waiting.emplace_back(f.packet_number.value_or(0), f.conversation_id);
  using Waiting = std::vector<std::pair<std::uint64_t, std::optional<std::string>>>;
  // Waiting SYNs are reported before waiting queries, and the queries follow in packet order, so
  // packet 16 precedes 3, 5 and 13.
  EXPECT_EQ(waiting, (Waiting{{16, "TCP:10.0.0.1:6001<->10.0.0.2:80"},
                              {3, "DNS:10.0.0.1:5001<->10.0.0.2:53"},
                              {5, "DNS:10.0.0.1:5002<->10.0.0.2:53"},
                              {13, "DNS:x:7<->y>10.0.0.2:53"}}));
}

// A conversation's and an endpoint's counts go past 32 bits.
TEST_F(Analysis, CountsGoPastThirtyTwoBits) {
  constexpr std::int64_t kLong = 4294967295;  // the longest captured length a row holds
  const CaptureAnalysis a = analyze({row(1, "UDP", "10.0.0.1", "10.0.0.2", 1, 2, kLong),
                                     row(2, "UDP", "10.0.0.2", "10.0.0.1", 2, 1, kLong),
                                     row(3, "UDP", "10.0.0.1", "10.0.0.2", 1, 2, kLong)});
  ASSERT_EQ(a.conversations.size(), 1u);
  // Three packets of the longest length sum to 12884901885, about three times what 32 bits can
  // hold. Both endpoints take part in all three packets, so the same sum is expected for an
  // endpoint.
  EXPECT_EQ(a.conversations[0].bytes, 3 * std::uint64_t{4294967295});
  EXPECT_EQ(a.conversations[0].packets, 3u);
  ASSERT_EQ(a.endpoints.size(), 2u);
  EXPECT_EQ(a.endpoints[0].bytes, 3 * std::uint64_t{4294967295});
  EXPECT_EQ(a.endpoints[0].packets_sent + a.endpoints[1].packets_sent, 3u);
}

// A conversation of one packet, sent by either side, and one of several packets from both sides; the compact
// analysis gives the same rows in the same order, and a copy of its list still reads once the analysis is gone.
TEST_F(Analysis, CompactListsGiveTheFullRows) {
  const CaptureAnalysis a = analyze({
      row(1, "UDP", "10.0.0.9", "10.0.0.1", 7, 8, 50, 1700000004),  // sent by B: "10.0.0.1:8" is the smaller text
      row(2, "UDP", "10.0.0.1", "10.0.0.2", 1, 2, 70, 1700000001),
      row(3, "TCP", "10.0.0.3", "10.0.0.4", 5, 6, 40, 1700000003),
      row(4, "TCP", "10.0.0.4", "10.0.0.3", 6, 5, 30, 1700000002),
      row(5, "TCP", "10.0.0.3", "10.0.0.4", 5, 6, 20, 1700000005),
      row(6, "UDP", "10.0.0.5", std::nullopt, 1, {}, 10, 1700000006),
  });
  // The TCP conversation sums 40 + 30 + 20 bytes. Its first time comes from packet 4 and its last
  // from packet 5, so the duration is 3 seconds. Packet 6 has no destination and appears among the
  // endpoints alone.
  EXPECT_EQ(a.conversations, (std::vector<ConversationSummary>{
                                 {"TCP:10.0.0.3:5<->10.0.0.4:6", "TCP", "10.0.0.3:5", "10.0.0.4:6", 3, 90,
                                  1700000002.0, 1700000005.0, 3.0, 0},
                                 {"UDP:10.0.0.1:1<->10.0.0.2:2", "UDP", "10.0.0.1:1", "10.0.0.2:2", 1, 70,
                                  1700000001.0, 1700000001.0, 0.0, 0},
                                 {"UDP:10.0.0.1:8<->10.0.0.9:7", "UDP", "10.0.0.1:8", "10.0.0.9:7", 1, 50,
                                  1700000004.0, 1700000004.0, 0.0, 0}}));
  ASSERT_EQ(a.endpoints.size(), 7u);
  EXPECT_EQ(a.endpoints[0], (EndpointStat{"10.0.0.3:5", 3, 90, 2, 1, 1700000002.0, 1700000005.0}));
  // Packet 1 travels from B to A, so A has one packet received and none sent, and B the reverse. A
  // one-packet conversation must keep its direction for this to come out right.
  EXPECT_EQ(a.endpoints[4], (EndpointStat{"10.0.0.1:8", 1, 50, 0, 1, 1700000004.0, 1700000004.0}));
  EXPECT_EQ(a.endpoints[5], (EndpointStat{"10.0.0.9:7", 1, 50, 1, 0, 1700000004.0, 1700000004.0}));

  auto conn = sqlite_open_connection(index());
  ASSERT_TRUE(conn) << conn.error().message;
  // Declared outside the block so that it outlives the compact analysis it is copied from.
  AnalysisList<ConversationSummary> kept;
  {
    auto compact = analyze_capture_compact(*conn);
    ASSERT_TRUE(compact) << compact.error().message;
    EXPECT_EQ(compact->protocols, a.protocols);
    EXPECT_EQ(compact->findings, a.findings);
    EXPECT_EQ(compact->timeline, a.timeline);
    EXPECT_EQ(compact->duration_seconds, a.duration_seconds);
    EXPECT_EQ(compact->start_seconds, a.start_seconds);
    EXPECT_EQ(compact->counters, a.counters);
    // Asking for 100 of 7 entries gives the 7 there are.
    EXPECT_EQ(compact->endpoints.first(100), a.endpoints);
    std::vector<EndpointStat> iterated;
    for (const EndpointStat& e : compact->endpoints) iterated.push_back(e);
    EXPECT_EQ(iterated, a.endpoints);
    // Index 2 is the conversation whose one packet was sent by B, read here on its own and not
    // through first() or iteration.
    EXPECT_EQ(compact->conversations[2], a.conversations[2]);
    kept = compact->conversations;
  }
  EXPECT_EQ(kept.first(2), std::vector<ConversationSummary>(a.conversations.begin(), a.conversations.begin() + 2));
  EXPECT_EQ(kept.first(kept.size()), a.conversations);
}

TEST_F(Analysis, StoreErrorsGiveNoPartialResult) {
  struct Case {
    const char* name;
    const char* sql;
  };
  // The first four cases damage packet 2 and leave packet 1 readable, so the failure comes with a
  // good row present and must still yield an error in place of a result built from that row. The
  // last case has no table to read.
  const Case cases[] = {
      {"text in captured_len", "update packets set captured_len='long' where packet_number=2"},
      {"a negative timestamp", "update packets set timestamp_sec=-1 where packet_number=2"},
      {"a port out of range", "update packets set src_port=70000 where packet_number=2"},
      {"a text preview", "update packets set preview='abc' where packet_number=2"},
      {"no packets table", "drop table packets"},
  };
  for (const Case& c : cases) {
    pcaptest::TempDir dir;
    const std::string path = dir.file("i.sqlite");
    pcaptest::write_fixture_index(path, {row(1, "UDP", "a", "b"), row(2, "UDP", "a", "b")});
    pcaptest::exec_on_index(path, c.sql);
    auto conn = sqlite_open_connection(path);
    ASSERT_TRUE(conn);
    auto a = analyze_capture(*conn);
    EXPECT_FALSE(a) << c.name;
    // The overview is loaded from the same damaged index and must pass the failure on.
    auto o = load_capture_overview(pcaptest::fixture_capture(path));
    EXPECT_FALSE(o) << c.name;
  }
}

TEST(AnalysisTexts, EndpointsDirectionsAndKeys) {
  using S = std::optional<std::string>;
  EXPECT_EQ(format_endpoint(S("10.0.0.1"), 80), "10.0.0.1:80");
  EXPECT_EQ(format_endpoint(S("10.0.0.1"), std::nullopt), "10.0.0.1");
  // Without an address the port is dropped, so a missing side reads "-" whatever its port column
  // holds.
  EXPECT_EQ(format_endpoint(std::nullopt, 80), "-");
  EXPECT_EQ(format_endpoint(S("fe80::1"), 53), "fe80::1:53");
  AnalysisRow r;
  r.source = "a";
  r.source_port = 1;
  r.destination_port = 2;
  EXPECT_EQ(format_conversation_forward(r), "a:1>-");
  // This is "-", then the separator ">", then "a:1". The destination port 2 appears in neither
  // direction because the destination address is missing.
  EXPECT_EQ(format_conversation_reverse(r), "->a:1");
  // The two sides are ordered by their texts, so the destination comes first here, and the ports
  // follow their addresses. The lower-case "tls" becomes TCP in the key, while a name such as "x"
  // is just put in upper case.
  EXPECT_EQ(conversation_key("tls", S("10.0.0.2"), S("10.0.0.10"), 443, 1),
            (ConversationKey{"TCP:10.0.0.10:1<->10.0.0.2:443", "10.0.0.10:1", "10.0.0.2:443"}));
  EXPECT_EQ(conversation_key("x", S("b"), S("b"), {}, {}), (ConversationKey{"X:b<->b", "b", "b"}));
  // A key needs both addresses, and with one missing there is no conversation.
  EXPECT_EQ(conversation_key("dns", std::nullopt, S("b"), {}, {}), std::nullopt);

  std::vector<CaptureFinding> findings;
  // From the 601st call on, push_finding leaves the list as it is. With no packet number given,
  // the id carries 0 in its place, so the last one kept is "dns-0-600".
  for (int i = 0; i < 700; ++i) push_finding(findings, "info", "dns", "t", "e", std::nullopt, std::nullopt);
  ASSERT_EQ(findings.size(), 600u);
  EXPECT_EQ(findings.back().id, "dns-0-600");
}

}  // namespace analysis_test
}  // namespace pcap
