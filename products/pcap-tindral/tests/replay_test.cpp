// Packet replay: labels and payloads, the schedule, the speed label, and real replays to UDP receivers and
// TCP listeners on 127.0.0.1 and ::1 that the test starts (nothing is sent anywhere else).
//
// Sections: Packets · Listeners on the loopback addresses · Labels and payloads · Schedule and speed label · Replays.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "backend/replay.hpp"
#include "backend/replay_speed.hpp"
#include "support/frames.hpp"
#include "support/loopback_tcp.hpp"
#include "support/loopback_udp.hpp"

namespace replay_test {

namespace {

using namespace tindral;
using namespace std::chrono_literals;
using pcaptest::bytes_of;

// [SECTION] Packets

ReplayPacket packet(pcaptest::ByteBuffer ip, std::uint64_t number, std::uint32_t sec = 0, std::uint32_t frac = 0) {
  // The EtherType follows the version nibble of the first IP byte: 0x45 >> 4 is 4 and gives
  // 0x0800, 0x60 >> 4 is 6 and gives 0x86DD. at(0) throws on an empty buffer, so callers must pass
  // at least one byte.
  return ReplayPacket{static_cast<std::int64_t>(number), sec, frac, 1, pcaptest::ethernet(ip, ip.at(0) >> 4 == 6 ? 0x86DD : 0x0800)};
}

// The default timestamp is zero, which is enough for unpaced replays; the schedule and pacing
// tests pass sec and frac themselves.
ReplayPacket udp4(std::string_view payload, std::uint64_t number = 1, std::uint16_t dport = 9999,
                  std::uint32_t sec = 0, std::uint32_t frac = 0) {
  return packet(pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2"), 40000, dport, bytes_of(payload)),
                number, sec, frac);
}

// There is no timestamp parameter, so these packets sit at time 0. The mixed schedule below relies
// on that: its payload-less TCP packets lie seconds before their neighbours.
ReplayPacket tcp4(std::string_view payload, std::uint64_t number = 1, std::uint16_t dport = 80,
                  std::uint8_t flags = pcaptest::tcp_flags::kTcpAck | pcaptest::tcp_flags::kTcpPsh) {
  return packet(pcaptest::ipv4_tcp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2"),
                                   pcaptest::tcp_fields(40000, dport, flags), bytes_of(payload)),
                number);
}

// [SECTION] Listeners on the loopback addresses

// The UDP receivers' buffer, room for a burst of datagrams.
constexpr int kReceiveBuffer = 8 << 20;

// Runs replay_packets with a resolution of 1000000, so a packet's frac counts microseconds here.
// Without a stop flag the replay gets a local one that stays false and runs to its end or to an
// error.
Result<ReplaySummary> replay(const std::vector<ReplayPacket>& packets, ReplayOptions options,
                             SharedReplayProgress& progress, std::atomic<bool>* stop_flag = nullptr,
                             int* repaints = nullptr) {
  std::atomic<bool> never{false};
  std::atomic<int> count{0};
  // The callback refers to the local count, so it is valid only while this call runs. The counter
  // is atomic, which keeps the count right whichever thread calls back, and it is copied to
  // repaints after the replay has returned.
  auto r = replay_packets(packets, options, 1000000, stop_flag ? *stop_flag : never, progress, [&] { ++count; });
  if (repaints) *repaints = count.load();
  return r;
}

// Unpaced replays have no planned gaps, so tests built on this check what is sent and counted, not
// when. The pacing test fills its own ReplayOptions instead.
ReplayOptions unpaced(std::string target, ReplayMode mode = ReplayMode::Udp, std::uint32_t loops = 1) {
  ReplayOptions o;
  o.unpaced = true;
  o.target = std::move(target);
  o.mode = mode;
  o.loops = loops;
  return o;
}

// [SECTION] Labels and payloads

TEST(ReplayLabel, ProtocolLabelsAndPayloads) {
  struct Case {
    const char* name;
    ReplayPacket packet;
    std::string label;
    std::string payload;
  };
  // The record starts 16 03 03 00 05. Its length field holds a zero byte, so the case below passes
  // an explicit size; a plain C string would end there.
  const auto tls = pcaptest::tls_record(22, 0x0303, bytes_of("hello"));
  // The cases separate payload from port. The response goes to port 40001 and is still HTTP, so
  // its text decides; "GET" without a following space stays TCP even on 8080. An empty segment to
  // 443 is TLS and "q" to 53 is DNS, so there the port is enough. ICMP has a label but an empty
  // payload, and frames without a readable IP packet are RAW.
  const std::vector<Case> cases{
      {"POST", tcp4("POST /login HTTP/1.1\r\n"), "HTTP", "POST /login HTTP/1.1\r\n"},
      {"GET", tcp4("GET / HTTP/1.1\r\n"), "HTTP", "GET / HTTP/1.1\r\n"},
      {"response", tcp4("HTTP/1.1 200 OK\r\n", 1, 40001), "HTTP", "HTTP/1.1 200 OK\r\n"},
      {"short GET", tcp4("GET", 1, 8080), "TCP", "GET"},
      {"0x16 to 8443", tcp4(std::string_view(reinterpret_cast<const char*>(tls.data()), tls.size()), 1, 8443), "TLS",
       std::string(tls.begin(), tls.end())},
      {"empty to 443", tcp4("", 1, 443, pcaptest::tcp_flags::kTcpAck), "TLS", ""},
      {"plain TCP", tcp4("abc", 1, 5000), "TCP", "abc"},
      {"pure ACK", tcp4("", 1, 5000, pcaptest::tcp_flags::kTcpAck), "TCP", ""},
      {"UDP to 53", udp4("q", 1, 53), "DNS", "q"},
      {"UDP", udp4("datagram"), "UDP", "datagram"},
      {"ICMP", packet(pcaptest::ipv4(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2", 1),
                                     pcaptest::icmp(8, 0, bytes_of("ping"))),
                      1),
       "ICMP", ""},
      {"ICMPv6", packet(pcaptest::ipv6(pcaptest::ip6("fe80::1"), pcaptest::ip6("fe80::2"), 58,
                                       pcaptest::icmp(128, 0, bytes_of("ping"))),
                        1),
       "ICMP", ""},
      {"IPv6 UDP", packet(pcaptest::ipv6_udp(pcaptest::ip6("2001:db8::1"), pcaptest::ip6("2001:db8::2"), 1, 53,
                                             bytes_of("v6")),
                          1),
       "DNS", "v6"},
      {"ARP", ReplayPacket{1, 0, 0, 1,
                           pcaptest::ethernet(pcaptest::arp(1, pcaptest::kMacA, pcaptest::ip4("10.0.0.1"),
                                                            pcaptest::kMacB, pcaptest::ip4("10.0.0.2")),
                                              0x0806)},
       "RAW", ""},
      {"truncated", ReplayPacket{1, 0, 0, 1, {0x00, 0x01}}, "RAW", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = replay_feed_label(c.packet);
    EXPECT_EQ(got.label, c.label);
    // Both sides are compared as strings with their full length, so zero bytes inside the TLS
    // record count too.
    EXPECT_EQ(std::string(got.payload.begin(), got.payload.end()), c.payload);
  }
}

// [SECTION] Schedule and speed label

TEST(ReplaySchedule, GapsAreDividedByTheSpeedAndCapped) {
  // The two packets are 10 s apart, 10000 ms at normal speed, which is long enough to reach the
  // cap at 1x and below.
  const std::vector<ReplayPacket> ten_apart{udp4("a", 1, 9, 100), udp4("b", 2, 9, 110)};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double speed;
    double second;
  };
  // At 1x the 10000 ms gap is cut to 1500. At 0.5x it would be 20000 and is cut to 3500, so slow
  // replays have a higher cap. At 1000x it would be 10, but the speed is limited to 100, giving
  // 10000 / 100 = 100. NaN behaves as 1x and infinity as the top speed.
  for (const auto& c : std::vector<Case>{{1, 1500}, {0.5, 3500}, {1000, 100}, {0.01, 3500}, {nan, 1500}, {inf, 100}}) {
    SCOPED_TRACE(c.speed);
    const auto s = replay_schedule(ten_apart, false, c.speed, 1000000);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], 0);
    EXPECT_NEAR(s[1], c.second, 1e-6);
  }
  // Unpaced, the 10 s gap vanishes entirely, so both offsets are exactly 0 and can be compared
  // without a tolerance.
  EXPECT_EQ(replay_schedule(ten_apart, true, 1, 1000000), (std::vector<double>{0, 0}));
  // Backwards gives 0; packets without a payload take the running offset and change nothing.
  const std::vector<ReplayPacket> mixed{udp4("a", 1, 9, 5, 500000), tcp4("", 2), udp4("b", 3, 9, 5, 0),
                                        udp4("c", 4, 9, 5, 750000), tcp4("", 5)};
  // The first gap runs from 5.5 s back to 5.0 s and counts as 0. Had the payload-less packet at
  // time 0 become the reference, the third packet would seem 5 s later and get the capped 1500
  // instead.
  const auto s = replay_schedule(mixed, false, 1, 1000000);
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], 0);
  // The gap is measured from the previous payload packet, even if that one went backwards: 5.75 s
  // - 5.0 s = 750 ms. Measured from the latest time seen, 5.5 s, it would be 250.
  EXPECT_NEAR(s[3], 750, 1e-6);
  EXPECT_NEAR(s[4], 750, 1e-6);
  // The fraction is in units of the resolution; 0 counts as 1.
  EXPECT_NEAR(replay_schedule(std::vector<ReplayPacket>{udp4("a", 1, 9, 1, 0), udp4("b", 2, 9, 1, 25)}, false, 1, 100)[1], 250, 1e-6);
  // With the resolution taken as 1, a fraction of 1 is a whole second, 1000 ms, which stays below
  // the 1500 ms cap and so shows the conversion itself.
  EXPECT_NEAR(replay_schedule(std::vector<ReplayPacket>{udp4("a", 1, 9, 1, 0), udp4("b", 2, 9, 1, 1)}, false, 1, 0)[1], 1000, 1e-6);
}

TEST(ReplaySpeed, Labels) {
  // Small speeds show one decimal, dropped when it is zero, so 1.01 gives 1 and 9.99 rounds up to
  // 10; 37.6 shows as a whole number. 1.25 is exactly halfway in binary and rounds to the even
  // digit, 1.2. 250 is limited to 100, and NaN reads as 1.
  const std::vector<std::pair<double, std::string>> cases{
      {1.0, "1\u00d7"},  {0.5, "0.5\u00d7"}, {0.05, "0.1\u00d7"}, {2.0, "2\u00d7"},   {9.99, "10\u00d7"},
      {37.6, "38\u00d7"}, {250, "100\u00d7"}, {1.01, "1\u00d7"},   {1.25, "1.2\u00d7"}, {std::nan(""), "1\u00d7"},
  };
  for (const auto& [speed, label] : cases) EXPECT_EQ(format_replay_speed(false, speed), label) << speed;
  // Unpaced wins over the speed: the 3 passed here does not appear in the label.
  EXPECT_EQ(format_replay_speed(true, 3), "Max");
}

// [SECTION] Replays

TEST(Replay, UdpDatagramsAreExactlyThePayloads) {
  for (const bool v6 : {false, true}) {
    SCOPED_TRACE(v6 ? "::1" : "127.0.0.1");
    const pcaptest::LoopbackUdpSocket rx(200ms, kReceiveBuffer, v6);
    const std::vector<ReplayPacket> packets{udp4("first", 7), tcp4("", 8, 80, pcaptest::tcp_flags::kTcpAck),
                                            udp4("second", 9, 53)};
    SharedReplayProgress progress;
    int repaints = 0;
    // The spaces around the target must be trimmed before it is parsed; the summary and the
    // progress are then expected to hold the trimmed text.
    auto summary = replay(packets, unpaced("  " + rx.target() + " "), progress, nullptr, &repaints);
    ASSERT_TRUE(summary) << summary.error().text();
    EXPECT_EQ(rx.drain(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(summary->target, rx.target());
    EXPECT_EQ(summary->packets_sent, 2u);
    EXPECT_EQ(summary->packets_skipped, 1u);
    // Only payload bytes count, without any headers: "first" has 5 and "second" has 6.
    EXPECT_EQ(summary->bytes_sent, 11u);
    EXPECT_EQ(summary->loops_completed, 1u);
    EXPECT_FALSE(summary->stopped);
    EXPECT_FALSE(summary->tcp);
    EXPECT_GE(repaints, 2);
    const auto p = progress.copy();
    EXPECT_FALSE(p.running);
    EXPECT_EQ(p.target, rx.target());
    EXPECT_EQ(p.speed_label, "Max");
    EXPECT_EQ(p.total, 3u);
    // Position and total include the skipped packet, so a finished replay stands at 3 of 3
    // although two datagrams were sent.
    EXPECT_EQ(p.position, 3u);
    // This is the packet's own number in the capture, 9, not its place in the list, 3.
    EXPECT_EQ(p.current_packet, 9u);
    EXPECT_EQ(p.label, "DNS");
    EXPECT_EQ(p.packets_skipped, 1u);
    EXPECT_EQ(p.current_loop, 1u);
    ASSERT_EQ(p.feed.size(), 2u);  // the skipped acknowledgement has no entry
    EXPECT_EQ(p.feed[0].label, "UDP");
    EXPECT_EQ(p.feed[0].sequence, 1u);
    EXPECT_EQ(p.feed[0].packet_number, 7u);
    EXPECT_EQ(p.feed[0].bytes, 5u);
    EXPECT_EQ(p.feed[1].label, "DNS");
    // Feed sequences count sends, so they run on from 1 to 2 across the skipped packet, while
    // packet_number would jump from 7 to 9.
    EXPECT_EQ(p.feed[1].sequence, 2u);
    EXPECT_EQ(p.feed[1].loop_index, 1u);
    EXPECT_FALSE(p.rate_history.empty());
  }
}

TEST(Replay, LoopsAreClampedAndTheFeedKeepsTheLast32) {
  const pcaptest::LoopbackUdpSocket rx(200ms, kReceiveBuffer);
  const std::vector<ReplayPacket> packets{udp4("a", 1), udp4("b", 2)};
  SharedReplayProgress progress;
  // A loop count of 0 is raised to 1, so the packets still go out once.
  auto once = replay(packets, unpaced(rx.target(), ReplayMode::Udp, 0), progress);
  ASSERT_TRUE(once);
  EXPECT_EQ(once->loops_completed, 1u);
  // Draining here also empties the socket, so the 200 datagrams counted after the second replay
  // are its own.
  EXPECT_EQ(rx.drain().size(), 2u);
  // 250 loops are limited to 100, and 100 passes of two packets make 200 sends.
  auto many = replay(packets, unpaced(rx.target(), ReplayMode::Udp, 250), progress);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->loops_completed, 100u);
  EXPECT_EQ(many->packets_sent, 200u);
  EXPECT_EQ(rx.drain().size(), 200u);
  const auto p = progress.copy();
  EXPECT_EQ(p.loops, 100u);
  EXPECT_EQ(p.current_loop, 100u);
  ASSERT_EQ(p.feed.size(), 32u);
  EXPECT_EQ(p.feed.back().sequence, 200u);
  // The last 32 of 200 entries are 169 to 200, as 200 - 32 + 1 = 169. The same progress object
  // served the earlier replay of two sends, so ending at 200 and not 202 also shows that the
  // numbering starts again with each replay.
  EXPECT_EQ(p.feed.front().sequence, 169u);
  EXPECT_EQ(p.feed.back().loop_index, 100u);
  EXPECT_LE(p.rate_history.size(), 48u);
}

TEST(Replay, TcpStreamIsThePayloadsInOrder) {
  for (const bool v6 : {false, true}) {
    SCOPED_TRACE(v6 ? "::1" : "127.0.0.1");
    pcaptest::LoopbackTcpListener listener(v6);
    const std::vector<ReplayPacket> packets{tcp4("GET / HTTP/1.1\r\n", 1), tcp4("", 2, 80, pcaptest::tcp_flags::kTcpAck),
                                            tcp4("Host: x\r\n\r\n", 3)};
    SharedReplayProgress progress;
    auto summary = replay(packets, unpaced(listener.target(), ReplayMode::Tcp, 2), progress);
    ASSERT_TRUE(summary) << summary.error().text();
    // Both passes arrive as one continuous stream on the connection, with nothing added between
    // payloads or between passes.
    EXPECT_EQ(listener.finish(), "GET / HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(summary->tcp);
    EXPECT_EQ(summary->packets_sent, 4u);
    // Skips are counted per pass: the one acknowledgement without data is met twice in two loops.
    EXPECT_EQ(summary->packets_skipped, 2u);
    EXPECT_TRUE(progress.copy().tcp);
  }
}

TEST(Replay, FailuresBeforeTheStartLeaveTheProgressUntouched) {
  // This object lives to the end of the test, as the TCP case needs its port to keep refusing
  // connections.
  const pcaptest::RefusedTcpPort closed;
  struct Case {
    std::string target;
    ReplayMode mode;
    std::vector<ReplayPacket> packets;
    std::string message;
  };
  const std::vector<ReplayPacket> one{udp4("x")};
  const std::string closed_target = closed.target();
  // The blank target comes with a packet and the empty packet list with a well-formed target, so
  // those two cases cannot pass through each other's message.
  const std::vector<Case> cases{
      {"   ", ReplayMode::Udp, one, "Target address (host:port) cannot be empty."},
      {"127.0.0.1:9", ReplayMode::Udp, {}, "No packets selected in the active replay scope."},
      {"127.0.0.1", ReplayMode::Udp, one, "Invalid target `127.0.0.1`: invalid socket address"},
      {"127.0.0.1:", ReplayMode::Udp, one, "Invalid target `127.0.0.1:`: invalid port value"},
      {"127.0.0.1:99999", ReplayMode::Udp, one, "Invalid target `127.0.0.1:99999`: invalid port value"},
      {"::1:9", ReplayMode::Udp, one, "Invalid target `::1:9`: invalid socket address"},
      {"[::1:9", ReplayMode::Udp, one, "Invalid target `[::1:9`: invalid socket address"},
      {"host.invalid:9", ReplayMode::Udp, one, "Invalid target `host.invalid:9`: failed to lookup address information: "},
      {closed_target, ReplayMode::Tcp, one,
       "TCP target `" + closed_target +
           "` could not be reached (Connection refused (os error 111)). Start a TCP listener or switch to UDP Target."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    SharedReplayProgress progress;
    // These marker values stand for an earlier replay's state. They are written directly to the
    // inner struct, which is fine here because no replay is running yet.
    progress.progress.target = "previous";
    progress.progress.packets_sent = 42;
    ReplayOptions options = unpaced(c.target, c.mode);
    auto r = replay(c.packets, options, progress);
    ASSERT_FALSE(r);
    // Only the expected length is compared, because the lookup failure ends in the resolver's own
    // text, which differs between systems.
    EXPECT_EQ(r.error().text().substr(0, c.message.size()), c.message);
    EXPECT_EQ(progress.progress.target, "previous");
    EXPECT_EQ(progress.progress.packets_sent, 42u);
  }
}

TEST(Replay, OversizedDatagramEndsTheReplay) {
  const pcaptest::LoopbackUdpSocket rx(200ms, kReceiveBuffer);
  // 65520 bytes fit a UDP datagram over IPv6, whose limit is 65535 - 8 = 65527, but not one over
  // IPv4, with 65535 - 20 - 8 = 65507. So the packet can be built as IPv6 and the send to the IPv4
  // receiver must fail.
  const std::string big(65520, 'p');
  const std::vector<ReplayPacket> packets{
      udp4("small", 1),
      packet(pcaptest::ipv6_udp(pcaptest::ip6("2001:db8::1"), pcaptest::ip6("2001:db8::2"), 1, 2, bytes_of(big)), 2)};
  SharedReplayProgress progress;
  auto r = replay(packets, unpaced(rx.target()), progress);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "UDP send failed on pkt #2: Message too long (os error 90)");
  const auto p = progress.copy();
  EXPECT_FALSE(p.running);
  // An error in mid-replay keeps what was already counted, unlike a failure before the start,
  // which changes nothing.
  EXPECT_EQ(p.packets_sent, 1u);
}

TEST(Replay, PacedGapsAndStopDuringAWait) {
  const pcaptest::LoopbackUdpSocket rx(200ms, kReceiveBuffer);
  ReplayOptions options;
  options.target = rx.target();
  options.speed = 1;
  options.loops = 3;
  // 100 ms between the two payloads, 10 s (capped to 1.5 s) before the third.
  const std::vector<ReplayPacket> packets{udp4("a", 1, 9, 10, 0), udp4("b", 2, 9, 10, 100000), udp4("c", 3, 9, 20, 0)};
  SharedReplayProgress progress;
  std::atomic<bool> stop{false};
  // The stop comes at about 400 ms, between the second send at 100 ms and the third planned at
  // 1600 ms, so it falls inside the long wait.
  std::thread stopper([&] {
    std::this_thread::sleep_for(400ms);
    stop = true;
  });
  const auto t0 = std::chrono::steady_clock::now();
  auto r = replay(packets, options, progress, &stop);
  const auto took = std::chrono::steady_clock::now() - t0;
  // The thread must be joined before the ASSERT below: a failed ASSERT returns at once, and
  // destroying a joinable std::thread ends the program.
  stopper.join();
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->stopped);
  EXPECT_EQ(r->loops_completed, 0u);
  EXPECT_EQ(r->packets_sent, 2u);
  // The upper bound shows that a wait is broken off soon after the stop, not slept through to 1600
  // ms.
  EXPECT_LT(took, 500ms);
  EXPECT_GE(took, 400ms);
  const auto p = progress.copy();
  EXPECT_FALSE(p.running);
  // The planned length of one pass is 100 ms plus the capped 1500 ms, and it stays so although the
  // pass was cut short.
  EXPECT_NEAR(p.pass_duration_ms, 1600, 1e-6);
  EXPECT_EQ(p.position, 2u);  // not moved to the total: the replay was stopped
  // The entries are indexed next, so their number is asserted first. Their times are in tenths of
  // a millisecond: the 900 below is 90 ms, leaving 10 ms of tolerance on the 100 ms gap.
  ASSERT_EQ(p.feed.size(), 2u);
  // About 100 ms apart: the entries carry the time each send was recorded, not its planned offset.
  EXPECT_GE(p.feed[1].time_tenth_ms - p.feed[0].time_tenth_ms, 900u);

  // Passes of 200 ms; a stop in the second pass counts the first as finished.
  const std::vector<ReplayPacket> short_pass{udp4("a", 1, 9, 10, 0), udp4("b", 2, 9, 10, 200000)};
  // The flag is still set from the first part and would stop the next replay too. Clearing it is
  // free of races because the first stopper has been joined.
  stop = false;
  std::thread second_stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop = true;
  });
  auto counted = replay(short_pass, options, progress, &stop);
  second_stopper.join();
  ASSERT_TRUE(counted) << counted.error().text();
  EXPECT_TRUE(counted->stopped);
  EXPECT_EQ(counted->loops_completed, 1u);
  // The first pass sends at 0 and 200 ms, the second starts with "a" at about 200 ms, and the stop
  // at 300 ms comes before its "b" at 400 ms: three sends, one finished pass, and the second as
  // the current loop.
  EXPECT_EQ(counted->packets_sent, 3u);
  EXPECT_EQ(progress.copy().current_loop, 2u);
}

}  // namespace

}  // namespace replay_test
