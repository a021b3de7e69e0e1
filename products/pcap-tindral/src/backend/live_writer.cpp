// The writer thread of a live capture: the engine's pcap stream, record by record, into the capture file.
//
// Sections: Capture file writer · Writer loop.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "backend/live_capture.hpp"

namespace tindral {

// [SECTION] Capture file writer

Result<void> CaptureFileWriter::write_through(std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_with_code(errno), ErrorKind::Io);
    }
    if (n == 0) return fail("failed to write whole buffer", ErrorKind::Io);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> CaptureFileWriter::write(std::span<const std::byte> bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    auto flushed = flush();
    if (!flushed) return flushed;
    if (bytes.size() > kBufferSize) return write_through(bytes);
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return {};
}

Result<void> CaptureFileWriter::flush() {
  if (buffer_.empty()) return {};
  auto written = write_through(buffer_);
  if (!written) return written;
  buffer_.clear();
  return {};
}

// [SECTION] Writer loop

namespace {

// Fills buf from the stream. Every read first looks at the stop flag. False when the stream ends, a read
// fails or a stop was asked for before the buffer was full.
bool read_full(int fd, std::span<std::byte> buf, const std::atomic<bool>& stop) {
  std::size_t done = 0;
  while (done < buf.size()) {
    if (stop.load(std::memory_order_acquire)) return false;
    const ssize_t n = ::read(fd, buf.data() + done, buf.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint32_t read_u32(const std::byte* p, bool big_endian) {
  const auto b = [&](int i) { return static_cast<std::uint32_t>(std::to_integer<std::uint8_t>(p[i])); };
  return big_endian ? (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3)
                    : (b(3) << 24) | (b(2) << 16) | (b(1) << 8) | b(0);
}

bool is_big_endian_magic(const std::byte* h) {
  const auto b = [&](int i) { return std::to_integer<std::uint8_t>(h[i]); };
  return b(0) == 0xA1 && b(1) == 0xB2 && ((b(2) == 0xC3 && b(3) == 0xD4) || (b(2) == 0x3C && b(3) == 0x4D));
}

// Writes the pieces and pushes them to the file under the writer lock.
bool write_out(LiveCaptureShared& shared, std::span<const std::byte> a, std::span<const std::byte> b = {}) {
  std::lock_guard lock(shared.writer_mutex);
  if (!shared.writer.write(a)) return false;
  if (!b.empty() && !shared.writer.write(b)) return false;
  return shared.writer.flush().has_value();
}

void notify(const LiveNotifier& notifier) {
  if (notifier) notifier();
}

void copy_stream(int fd, LiveCaptureShared& shared, const LiveNotifier& notifier) {
  std::byte header[24];
  if (!read_full(fd, header, shared.stop_requested)) return;
  const bool big_endian = is_big_endian_magic(header);
  if (!write_out(shared, header)) return;
  shared.bytes_written.store(24, std::memory_order_release);
  notify(notifier);

  std::vector<std::byte> record;
  record.reserve(2048);
  std::byte record_header[16];
  while (!shared.stop_requested.load(std::memory_order_acquire)) {
    if (!read_full(fd, record_header, shared.stop_requested)) return;
    const std::uint32_t captured = read_u32(record_header + 8, big_endian);
    if (captured > kMaxLiveRecordBytes) return;
    record.resize(captured);
    if (!read_full(fd, record, shared.stop_requested)) return;
    if (!write_out(shared, record_header, record)) return;
    shared.bytes_written.fetch_add(16 + static_cast<std::uint64_t>(captured), std::memory_order_release);
    shared.packets_written.fetch_add(1, std::memory_order_release);
    notify(notifier);
  }
}

}  // namespace

void live_writer_loop(Fd stream, LiveCaptureShared& shared, const LiveNotifier& notifier) {
  copy_stream(stream.get(), shared, notifier);
  stream.reset();
  shared.stream_closed.store(true, std::memory_order_release);
  notify(notifier);
}

}  // namespace tindral
