// Reading speed of the capture readers: the synthetic capture of test-support (mixed traffic, ~400-byte frames)
// in a temporary file, read to the end with a preview of every packet, as the import reads it. Counters: packets
// per second (items) and the process's peak resident set, which must not grow with the packet count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pcap/capture/classic_pcap.hpp"
#include "pcap/capture/pcapng.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace capture_read_bench {

namespace {

// Packets per second (items), bytes, and the peak resident set of the process.
void report(benchmark::State& state, std::int64_t n, std::uint64_t bytes) {
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["records"] = static_cast<double>(n);
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mib"] = pcaptest::peak_rss_mib();
}

// Writes the capture in a child process, so that the peak resident set of this process is that of reading.
void write_in_child(const std::function<void()>& write) {
  const pid_t pid = fork();
  if (pid == 0) {
    write();
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// One benchmark run: writes the synthetic capture of n packets in `format`, then per iteration runs `pass`, one
// full read of the file with a preview of every packet through a second handle, which returns the packets read
// (an error text in `error` stops the run).
template <class Pass>
void read_benchmark(benchmark::State& state, pcaptest::SyntheticFormat format, Pass pass) {
  const auto n = static_cast<std::int64_t>(pcaptest::bench_packet_count(static_cast<std::uint64_t>(state.range(0))));
  pcaptest::TempDir dir;
  const std::string path = dir.file("bench.capture");
  write_in_child([&] {
    pcaptest::SyntheticCaptureOptions options;
    options.packets = static_cast<std::uint64_t>(n);
    options.format = format;
    if (pcaptest::write_synthetic_capture(path, options).packets != options.packets) std::abort();
  });
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    auto file = pcap::CaptureFile::open(path);
    auto previews = pcap::CaptureFile::open(path);
    if (!file || !previews) return state.SkipWithError("cannot open the capture");
    std::string error;
    const std::uint64_t packets = pass(*file, *previews, bytes, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    if (packets != static_cast<std::uint64_t>(n)) return state.SkipWithError("wrong packet count");
  }
  report(state, n, bytes);
}

// Reads the preview of one packet and adds its length; false (with the error) when the preview fails.
bool take_preview(pcap::CaptureFile& previews, const pcap::PacketRecordHeader& h, std::uint64_t& bytes,
                  std::string& error) {
  auto preview = pcap::read_packet_preview(previews, h.data_offset, h.captured_len);
  if (!preview) {
    error = preview.error().text();
    return false;
  }
  benchmark::DoNotOptimize(preview->data());
  bytes += h.captured_len;
  return true;
}

std::uint64_t classic_pass(pcap::CaptureFile& file, pcap::CaptureFile& previews, std::uint64_t& bytes,
                           std::string& error) {
  if (pcap::detect_capture_format(file).value() != pcap::CaptureFormat::ClassicPcap) return error = "format", 0;
  const pcap::PcapGlobalHeader header = pcap::read_pcap_global_header(file).value();
  const std::uint64_t size = file.size().value();
  std::uint64_t previous = 0;
  for (;;) {
    auto next = pcap::read_next_pcap_record(file, header, size, previous);
    if (!next) return error = next.error().text(), 0;
    if (!next->has_value()) return previous;
    if (!take_preview(previews, (*next)->header, bytes, error)) return 0;
    previous = (*next)->header.packet_number;
  }
}

void BM_classic_read(benchmark::State& state) {
  read_benchmark(state, pcaptest::SyntheticFormat::ClassicPcap, classic_pass);
}
BENCHMARK(BM_classic_read)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

std::uint64_t pcapng_pass(pcap::CaptureFile& file, pcap::CaptureFile& previews, std::uint64_t& bytes,
                          std::string& error) {
  if (pcap::detect_capture_format(file).value() != pcap::CaptureFormat::Pcapng) return error = "format", 0;
  const std::uint64_t size = file.size().value();
  pcap::PcapngSection section;
  for (;;) {
    auto next = pcap::next_pcapng_packet(file, section, size);
    if (!next) return error = next.error().text(), 0;
    if (!next->has_value()) return section.packet_count;
    if (!take_preview(previews, (*next)->header, bytes, error)) return 0;
  }
}

void BM_pcapng_read(benchmark::State& state) { read_benchmark(state, pcaptest::SyntheticFormat::Pcapng, pcapng_pass); }
BENCHMARK(BM_pcapng_read)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace capture_read_bench
