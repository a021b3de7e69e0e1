// Reading speed of the capture readers: a synthetic capture of ~400-byte records in a temporary file, read to
// the end with a preview of every packet, as the import reads it. Counters: packets per second (items) and the
// process's peak resident set, which must not grow with the packet count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pcap/capture/classic_pcap.hpp"
#include "pcap/capture/pcapng.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"
#include "support/temp_dir.hpp"

namespace {

std::int64_t packet_count(std::int64_t full) { return std::getenv("TINDRAL_BENCH_SMOKE") ? 1000 : full; }

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Packets per second (items), bytes, and the peak resident set of the process.
void report(benchmark::State& state, std::int64_t n, std::uint64_t bytes) {
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["records"] = static_cast<double>(n);
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mib"] = peak_rss_mib();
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

// Frame lengths spread over 60..740 bytes (mean 400) by a fixed linear congruential sequence.
struct SyntheticFrames {
  std::string pool = std::string(2048, '\0');
  std::uint32_t state = 12345;
  SyntheticFrames() {
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = static_cast<char>(i * 131 + 7);
  }
  std::string_view next() {
    state = state * 1664525 + 1013904223;
    const std::size_t len = 60 + (state >> 8) % 681;
    return std::string_view(pool).substr((state >> 20) % 1024, len);
  }
};

void write_classic(const std::string& path, std::int64_t n) {
  pcaptest::ClassicPcapFileWriter w(path);
  SyntheticFrames frames;
  for (std::int64_t i = 0; i < n; ++i)
    w.add(1732800000 + static_cast<std::uint32_t>(i / 1000), static_cast<std::uint32_t>(i % 1000) * 1000,
          frames.next());
  if (!w.close()) std::abort();
}

// One benchmark run: writes n packets with `write`, then per iteration runs `pass`, one full read of the file
// with a preview of every packet through a second handle, which returns the packets read (an error text in
// `error` stops the run).
template <class Write, class Pass>
void read_benchmark(benchmark::State& state, const char* name, Write write, Pass pass) {
  const std::int64_t n = packet_count(state.range(0));
  pcaptest::TempDir dir;
  const std::string path = dir.file(name);
  write_in_child([&] { write(path, n); });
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

void BM_classic_read(benchmark::State& state) { read_benchmark(state, "bench.pcap", write_classic, classic_pass); }
BENCHMARK(BM_classic_read)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames and times as write_classic, as enhanced packet blocks of one microsecond interface.
void write_pcapng(const std::string& path, std::int64_t n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  pcaptest::PcapngBuilder b;
  b.section_header().interface(1, 262144);
  SyntheticFrames frames;
  auto flush = [&] {
    const std::string piece = b.take();
    if (std::fwrite(piece.data(), 1, piece.size(), f) != piece.size()) std::abort();
  };
  for (std::int64_t i = 0; i < n; ++i) {
    b.enhanced_packet(0, (1732800000ull + static_cast<std::uint64_t>(i / 1000)) * 1000000 +
                             static_cast<std::uint64_t>(i % 1000) * 1000,
                      frames.next());
    if (b.bytes().size() > (1 << 20)) flush();
  }
  flush();
  if (std::fclose(f) != 0) std::abort();
}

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

void BM_pcapng_read(benchmark::State& state) { read_benchmark(state, "bench.pcapng", write_pcapng, pcapng_pass); }
BENCHMARK(BM_pcapng_read)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
