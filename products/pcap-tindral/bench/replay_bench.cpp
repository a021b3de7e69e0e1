// Replay throughput and pacing against a UDP receiver on 127.0.0.1 that the benchmark starts.
//   BM_ReplayUdpUnpaced   50,000 payloads as fast as possible (items: packets)
//   BM_ReplayPacedGaps    100 ms gaps; counter p99_error_ms: the 99th percentile of |gap - 100 ms| at the receiver
//   BM_ReplayStopLatency  stop raised during a 1.5 s wait; counter stop_ms: time from the flag to the return
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "backend/replay.hpp"
#include "support/frames.hpp"
#include "support/loopback_udp.hpp"
#include "testing/bench_smoke.hpp"

namespace replay_bench {

namespace {

using namespace tindral;
using Clock = std::chrono::steady_clock;

// The receiver on 127.0.0.1: a large buffer so a burst is not dropped, 300 ms per receive.
struct Receiver : pcaptest::LoopbackUdpSocket {
  // The 300 ms limit also lets the reading threads end: a receive with nothing to read fails after
  // it, so a loop blocked in recv gets back to its condition.
  Receiver() : LoopbackUdpSocket(std::chrono::milliseconds(300), 32 << 20) {}
};

// Builds n UDP frames with 100-byte payloads and capture times gap_us apart, starting at second
// 1000. A gap of 0 gives them all the same time.
std::vector<ReplayPacket> packets(std::size_t n, std::uint32_t gap_us) {
  std::vector<ReplayPacket> out;
  out.reserve(n);
  const std::string payload(100, 'r');
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t t = static_cast<std::uint64_t>(i) * gap_us;
    auto ip = pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2"), 40000, 9999, pcaptest::bytes_of(payload));
    // Splits the offset into seconds and microseconds: with a gap of 100000, i = 13 gives t =
    // 1300000, stored as 1001 s and 300000 us. Packet numbers start at 1.
    out.push_back(ReplayPacket{static_cast<std::int64_t>(i + 1), static_cast<std::uint32_t>(1000 + t / 1000000),
                               static_cast<std::uint32_t>(t % 1000000), 1, pcaptest::ethernet(ip, 0x0800)});
  }
  return out;
}

void BM_ReplayUdpUnpaced(benchmark::State& state) {
  const auto list = packets(tindraltest::bench_smoke() ? 1000 : 50000, 0);
  Receiver rx;
  std::atomic<bool> done{false};
  // Empties the socket while the replay sends. The flag is read only between receives, so the join
  // below can take up to one receive timeout, outside the timed loop.
  std::thread drain([&] {
    char buf[2048];
    while (!done) (void)::recv(rx.fd(), buf, sizeof buf, 0);
  });
  ReplayOptions options;
  options.unpaced = true;
  options.target = rx.target();
  std::atomic<bool> stop{false};
  SharedReplayProgress progress;
  for (auto _ : state) {
    auto r = replay_packets(list, options, 1000000, stop, progress, [] {});
    // No return here: leaving before the join would destroy a joinable thread, which terminates
    // the process.
    if (!r) state.SkipWithError(r.error().text().c_str());
  }
  done = true;
  drain.join();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_ReplayUdpUnpaced)->Unit(benchmark::kMillisecond);

void BM_ReplayPacedGaps(benchmark::State& state) {
  // 21 packets give 20 gaps, about 2 s of replay; the smoke run has 2 gaps.
  const auto list = packets(tindraltest::bench_smoke() ? 3 : 21, 100000);
  Receiver rx;
  ReplayOptions options;
  options.target = rx.target();
  options.speed = 1;
  std::atomic<bool> stop{false};
  SharedReplayProgress progress;
  std::vector<double> errors;
  for (auto _ : state) {
    std::vector<Clock::time_point> arrivals;
    // Stops at the full count or at the first failed receive. The timeout is three times the gap,
    // so an ordinary wait between packets does not end it.
    std::thread receiver([&] {
      char buf[2048];
      while (arrivals.size() < list.size() && ::recv(rx.fd(), buf, sizeof buf, 0) > 0) arrivals.push_back(Clock::now());
    });
    auto r = replay_packets(list, options, 1000000, stop, progress, [] {});
    // The join comes before arrivals is read, as the vector has no lock.
    receiver.join();
    if (!r) state.SkipWithError(r.error().text().c_str());
    // Fewer than two arrivals add no error. A lost packet merges two gaps into one of about 200
    // ms, an error near 100.
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
      errors.push_back(std::abs(std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count() - 100));
    }
  }
  std::sort(errors.begin(), errors.end());
  if (!errors.empty()) {
    // With 20 errors the index is 20 * 99 / 100 = 19, so the counter is the largest error.
    state.counters["p99_error_ms"] = errors[std::min(errors.size() - 1, errors.size() * 99 / 100)];
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_ReplayPacedGaps)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReplayStopLatency(benchmark::State& state) {
  auto list = packets(2, 10000000);  // 10 s apart: a 1.5 s wait before the second
  Receiver rx;
  ReplayOptions options;
  options.target = rx.target();
  SharedReplayProgress progress;
  double worst = 0;
  for (auto _ : state) {
    // A new flag for each iteration, since the previous one stays raised.
    std::atomic<bool> stop{false};
    Clock::time_point raised;
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // Written before the flag goes up and read only after the join, so the plain time point
      // needs no lock.
      raised = Clock::now();
      stop = true;
    });
    auto r = replay_packets(list, options, 1000000, stop, progress, [] {});
    // Taken before the join, so the thread's own end is not counted as latency.
    const auto returned = Clock::now();
    stopper.join();
    if (!r || !r->stopped) state.SkipWithError("the replay did not stop");
    worst = std::max(worst, std::chrono::duration<double, std::milli>(returned - raised).count());
  }
  state.counters["stop_ms"] = worst;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_ReplayStopLatency)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

}  // namespace replay_bench
