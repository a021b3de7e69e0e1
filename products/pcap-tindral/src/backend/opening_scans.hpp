// The baseline scans of an open, taken while the capture is imported: the secrets scan (which collects the
// identifiers that every later scan searches for), the privacy inventory and the summary's row counts, on a
// thread of their own, from the rows the import writes, as it writes them. The open then no longer waits for
// three more whole walks of the index (two of them of the capture file too) after the import's commit.
//
// A freshly imported index holds no edit: every row is kept, in packet order (its edit order), its bytes are the
// capture file's and no anonymiser's range is excluded. So scanning the rows as they are written gives what
// scan_secrets, build_privacy_inventory and read_capture_summary give of the committed index.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "pcap/index/store/import.hpp"
#include "pcap/index/store/summary.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "pcap/privacy/inventory/residual.hpp"
#include "pcap/privacy/inventory/secrets.hpp"

namespace tindral {

// What the scans found, with the time each one took on the scans' thread.
struct OpeningScanResults {
  pcap::SecretsScanReport secrets;
  std::shared_ptr<pcap::ResidualIdentifiers> identifiers;  // what the secrets scan collected
  pcap::PrivacyInventory privacy;
  pcap::SummaryRowCounts summary_rows;  // for imported_capture_summary
  double secrets_ms = 0;
  double privacy_ms = 0;
};

// The scans of one import. Made before the import starts, fed through observer(), then finished once the import
// has succeeded; dropped unfinished (a failed import), it stops its thread and keeps nothing. The thread runs
// under the maker's stop flag. Reads the capture file at `source` through its own handles; never writes.
class OpeningScans {
 public:
  OpeningScans(const std::filesystem::path& source, std::uint64_t inventory_examples, std::uint64_t inventory_bytes);
  ~OpeningScans();
  OpeningScans(const OpeningScans&) = delete;
  OpeningScans& operator=(const OpeningScans&) = delete;

  // What the import tells of its rows; valid while this lives. Called on the importing thread only.
  pcap::ImportRowObserver observer();

  // Waits until every row told has been scanned and gives the results; none when a scan failed (a read of the
  // capture file) or the stop flag ended them, so that the caller scans the index as before.
  std::optional<OpeningScanResults> finish();

 private:
  struct Batch {
    std::vector<pcap::InventoryPacketRow> rows;
    bool restart = false;  // the import took its rows back: the scans begin again
  };
  struct Scans;

  void add_row(const pcap::PacketRecordHeader& header, pcap::PacketAnnotation&& annotation);
  void hand_over(Batch batch);
  void run();

  Batch filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> queue_;  // under mutex_
  bool closed_ = false;      // under mutex_: no more batches come
  bool abandon_ = false;     // under mutex_: drop what is queued and end
  std::unique_ptr<Scans> scans_;  // the thread's alone until it ends
  std::jthread thread_;
};

}  // namespace tindral
