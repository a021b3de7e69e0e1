// Sections: Feeding · Scanning.
#include "backend/opening_scans.hpp"

#include <chrono>
#include <utility>

#include "pcap/capture/packet_reader.hpp"
#include "pcap/index/store/stop_scope.hpp"

namespace tindral {

namespace {

// Rows handed to the scans at once, and batches queued before the import waits for the scans: enough that the
// two threads rarely meet, few enough that a slow scan holds no more than some tens of megabytes of rows.
constexpr std::size_t kOpeningScanBatchRows = 4096;
constexpr std::size_t kOpeningScanQueuedBatches = 64;

double elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The scans' own state, used by their thread only (and by finish() after the join).
struct OpeningScans::Scans {
  Scans(const std::filesystem::path& source, std::uint64_t examples, std::uint64_t bytes)
      : secrets_file(source),
        inventory_file(source),
        bound(pcap::clamp_example_bound(examples)),
        limit(pcap::clamp_inspection_limit(bytes)),
        builder(bound) {
    begin();
  }
  // Each scan reads the file through a handle of its own, as it does over the index, so that each keeps its own
  // read-ahead in file order.
  pcap::PacketByteReader secrets_file;
  pcap::PacketByteReader inventory_file;
  std::uint64_t bound;
  std::uint64_t limit;
  pcap::SecretsScanState secrets;
  std::shared_ptr<pcap::ResidualIdentifiers> identifiers;
  pcap::InventoryBuilder builder;
  pcap::InventoryCounters counters;
  pcap::SummaryRowCounts summary_rows;
  double secrets_ms = 0;
  double privacy_ms = 0;
  bool failed = false;

  void begin() {
    secrets = pcap::SecretsScanState{};
    identifiers = std::make_shared<pcap::ResidualIdentifiers>();
    secrets.collected = identifiers.get();
    builder = pcap::InventoryBuilder(bound);
    counters = pcap::InventoryCounters{};
    summary_rows = pcap::SummaryRowCounts{};
  }

  // scan_secrets's, scan_privacy_inventory's and the summary's steps for rows that are kept, unedited, not
  // duplicated and in their packets' order.
  void scan(const std::vector<pcap::InventoryPacketRow>& rows) {
    for (const pcap::InventoryPacketRow& row : rows) pcap::count_summary_row(summary_rows, row.protocol, false, false, false);
    const auto secrets_start = std::chrono::steady_clock::now();
    for (const pcap::InventoryPacketRow& row : rows) {
      Result<std::span<const std::uint8_t>> bytes = secrets_file.view(row.data_offset, row.captured_len);
      if (!bytes) {
        failed = true;
        return;
      }
      pcap::saturating_increment(secrets.packets_scanned);
      pcap::scan_packet_for_leaks(secrets, row.packet_number, row.link_type, *bytes);
    }
    secrets_ms += elapsed_ms(secrets_start);
    const auto privacy_start = std::chrono::steady_clock::now();
    for (const pcap::InventoryPacketRow& row : rows) {
      if (!pcap::scan_inventory_packet(row, false, inventory_file, limit, builder, counters)) {
        failed = true;
        return;
      }
    }
    privacy_ms += elapsed_ms(privacy_start);
  }
};

// [SECTION] Feeding

OpeningScans::OpeningScans(const std::filesystem::path& source, std::uint64_t inventory_examples,
                           std::uint64_t inventory_bytes)
    : scans_(std::make_unique<Scans>(source, inventory_examples, inventory_bytes)) {
  filling_.rows.reserve(kOpeningScanBatchRows);
  thread_ = std::jthread([this, stop = pcap::current_stop_flag()] {
    const pcap::StopScope scope(stop);
    run();
  });
}

OpeningScans::~OpeningScans() {
  {
    const std::lock_guard lock(mutex_);
    abandon_ = true;
    closed_ = true;
  }
  changed_.notify_all();
}

pcap::ImportRowObserver OpeningScans::observer() {
  return pcap::ImportRowObserver{
      .row = [this](const pcap::PacketRecordHeader& header,
                    pcap::PacketAnnotation&& annotation) { add_row(header, std::move(annotation)); },
      .restart =
          [this] {
            Batch restart;
            restart.restart = true;
            hand_over(std::exchange(filling_, Batch{}));
            hand_over(std::move(restart));
          },
  };
}

void OpeningScans::add_row(const pcap::PacketRecordHeader& header, pcap::PacketAnnotation&& annotation) {
  pcap::InventoryPacketRow& row = filling_.rows.emplace_back();
  row.packet_number = header.packet_number;
  row.data_offset = header.data_offset;
  row.captured_len = header.captured_len;
  row.link_type = header.link_type;
  row.protocol = std::move(annotation.protocol);
  row.source = std::move(annotation.src);
  row.destination = std::move(annotation.dst);
  row.effective_length = header.captured_len;
  row.mark = "keep";
  if (filling_.rows.size() == kOpeningScanBatchRows) {
    hand_over(std::exchange(filling_, Batch{}));
    filling_.rows.reserve(kOpeningScanBatchRows);
  }
}

void OpeningScans::hand_over(Batch batch) {
  if (batch.rows.empty() && !batch.restart) return;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kOpeningScanQueuedBatches || abandon_; });
    if (abandon_) return;
    queue_.push_back(std::move(batch));
  }
  changed_.notify_all();
}

std::optional<OpeningScanResults> OpeningScans::finish() {
  hand_over(std::exchange(filling_, Batch{}));
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  Scans& s = *scans_;
  if (s.failed) return std::nullopt;
  OpeningScanResults results;
  results.secrets = pcap::finish_secrets_scan(std::move(s.secrets));
  results.identifiers = std::move(s.identifiers);
  results.privacy = pcap::finish_inventory_walk(std::move(s.builder), s.counters, s.bound, s.limit, false);
  results.summary_rows = std::move(s.summary_rows);
  results.secrets_ms = s.secrets_ms;
  results.privacy_ms = s.privacy_ms;
  return results;
}

// [SECTION] Scanning

void OpeningScans::run() {
  Scans& s = *scans_;
  // The capture file is opened only once the import has handed over rows, that is once its own open has
  // accepted the path as a regular file: an open that fails leaves nothing here to wait for.
  bool opened = false;
  for (;;) {
    Batch batch;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || closed_; });
      if (abandon_ || queue_.empty()) return;
      batch = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    if (pcap::stop_requested()) s.failed = true;
    if (batch.restart) {
      s.begin();
      continue;
    }
    if (!opened && !s.failed) {
      opened = true;
      if (!s.secrets_file.open() || !s.inventory_file.open()) s.failed = true;
    }
    if (!s.failed) s.scan(batch.rows);
  }
}

}  // namespace tindral
