// Live capture through an outside engine (dumpcap or tcpdump): the interface list, finding the engine and its
// capture permission, starting it (directly, or elevated through pkexec and our capture relay), the writer
// thread that copies its pcap stream into the capture file record by record, the exit reason and the stop.
//
// Nothing here logs: every failure is the text of a LiveCaptureError or of an error result. Every program is
// started through LiveCaptureSystem::runner from an argument vector.
//
// Sections: System paths · Records · Interfaces · Engine and permission · Start · Writer · Status and stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process_runner.hpp"
#include "base/fd.hpp"
#include "base/result.hpp"

namespace tindral {

using platform::ChildProcess;
using platform::exit_status_text;
using platform::ExitStatus;
using platform::os_error_with_code;
using platform::ProcessRunner;
using platform::ProgramOutput;
using platform::read_pipe_to_end;
using platform::run_program;
using platform::set_current_thread_name;
using platform::SpawnRequest;
using platform::Stdio;
using platform::system_process_runner;

// [SECTION] System paths

// The fixed programs and kernel files that live capture relies on. The defaults are the real system's;
// tests replace them (and the runner) to reach every branch without root or installed tools.
struct LiveCaptureSystem {
  ProcessRunner* runner = &system_process_runner();
  // Probed in order with "--version"; bare names are looked up on PATH (through `which`).
  std::vector<std::string> engine_candidates{"/usr/bin/dumpcap", "/usr/sbin/dumpcap", "/usr/bin/tcpdump",
                                             "/usr/sbin/tcpdump", "dumpcap", "tcpdump"};
  // The engines that may be granted the capability or started elevated.
  std::vector<std::string> system_engines{"/usr/bin/dumpcap", "/usr/sbin/dumpcap", "/usr/bin/tcpdump",
                                          "/usr/sbin/tcpdump"};
  std::string pkexec = "/usr/bin/pkexec";
  std::vector<std::string> setcap_candidates{"/usr/sbin/setcap", "/sbin/setcap", "/usr/bin/setcap"};
  std::vector<std::string> getcap_candidates{"getcap", "/usr/sbin/getcap", "/sbin/getcap"};
  std::string which = "which";
  std::string kill = "kill";
  std::string sysfs_net = "/sys/class/net";
  std::string proc_status = "/proc/self/status";
  // The capture relay that pkexec runs for an elevated start; empty means kCaptureRelayName beside the
  // running executable.
  std::string relay;
};

// The file name of the capture relay program, installed beside pcap-tindral.
inline constexpr const char* kCaptureRelayName = "pcap-tindral-capture-relay";

// The real system's paths (a process-wide constant).
const LiveCaptureSystem& default_live_capture_system();

// [SECTION] Records

struct CaptureInterface {
  std::string name;   // as the kernel lists it; "any" for the pseudo interface
  std::string label;  // "eth0 (up)", "lo (loopback)", "wlan0 (down)", "any"
  bool up = false;
  bool loopback = false;
  friend bool operator==(const CaptureInterface&, const CaptureInterface&) = default;
};

struct LiveCaptureError {
  std::string message;
  bool permission_denied = false;  // the engine spoke of missing permission: decides the elevated retry
};

// Called from the writer thread after the header and after each record, and once when the stream ends.
// Empty: nothing is notified.
using LiveNotifier = std::function<void()>;

// The capture file behind the writer lock: a 65536-byte buffer over the open file.
class CaptureFileWriter {
 public:
  explicit CaptureFileWriter(Fd fd) : fd_(std::move(fd)) { buffer_.reserve(kBufferSize); }
  // Buffers bytes (a piece larger than the buffer goes straight to the file). Fails with the OS text.
  Result<void> write(std::span<const std::byte> bytes);
  // Writes the buffer out to the file. Fails with the OS text; what was not written stays buffered.
  Result<void> flush();

  static constexpr std::size_t kBufferSize = 65536;

 private:
  Result<void> write_through(std::span<const std::byte> bytes);
  Fd fd_;
  std::vector<std::byte> buffer_;
};

// What the writer thread and the worker share for one capture.
struct LiveCaptureShared {
  explicit LiveCaptureShared(Fd file) : writer(std::move(file)) {}
  // Bytes of the file that are complete: 0, then 24 after the header, then + 16 + captured length per record.
  std::atomic<std::uint64_t> bytes_written{0};
  std::atomic<std::uint64_t> packets_written{0};
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> stream_closed{false};  // raised by the writer thread when its loop has ended
  std::mutex writer_mutex;                 // guards writer
  CaptureFileWriter writer;
};

// The running capture, held by the worker. Move-only; stop_live_capture consumes it. Dropping a handle that
// was not stopped ends its engine in the background (the reaper) instead of blocking.
struct LiveCaptureHandle {
  std::string interface;     // exactly as requested
  std::string capture_path;  // the capture file being written
  std::string engine;        // the engine program as find_capture_engine gave it
  std::shared_ptr<LiveCaptureShared> shared;
  std::optional<std::thread> writer_thread;
  // The engine, or pkexec running the relay. Its standard output belongs to the writer thread, its standard
  // error is a pipe kept for error texts; for an elevated start stdin_pipe is the relay's standard input,
  // whose closing ends the root engine.
  ChildProcess engine_process;
  bool elevated = false;
  LiveCaptureSystem system;  // the programs used to stop it

  LiveCaptureHandle() = default;
  LiveCaptureHandle(LiveCaptureHandle&&) noexcept = default;
  LiveCaptureHandle& operator=(LiveCaptureHandle&&) noexcept;
  ~LiveCaptureHandle();
};

// The copy of a running capture that the UI sees. The empty status (no capture) has running false.
struct LiveCaptureStatus {
  std::string interface;
  std::string engine;
  std::optional<std::string> capture_path;
  std::uint64_t bytes = 0;
  std::uint64_t packets = 0;
  bool running = false;
  friend bool operator==(const LiveCaptureStatus&, const LiveCaptureStatus&) = default;
};

// [SECTION] Interfaces

// The capture interfaces from sysfs: "any" first, then the up interfaces, loopback after the others of
// the same state, each group by name. Without a readable sysfs folder only "any". Never fails.
std::vector<CaptureInterface> list_capture_interfaces(const LiveCaptureSystem& sys = default_live_capture_system());

// [SECTION] Engine and permission

// The engine to run: the first candidate that answers "--version" with exit status 0, as a canonical
// path (bare names through `which`). Nothing when none does. Runs the candidates; changes nothing.
std::optional<std::string> find_capture_engine(const LiveCaptureSystem& sys = default_live_capture_system());

// Whether path is absolute and, canonically, one of the system engines (those that exist).
bool is_system_engine_path(const std::string& path, const LiveCaptureSystem& sys = default_live_capture_system());

// Whether this process runs with effective user id 0, or getcap reports "cap_net_raw" on the engine.
bool has_capture_capability(const std::string& engine,
                            const LiveCaptureSystem& sys = default_live_capture_system());

// The engine's argument vector. dumpcap (a path ending in "dumpcap"): -i IF -P -q -w - [-f FILTER];
// anything else is tcpdump: --immediate-mode -i IF -U -n -s 65535 -w - [-- FILTER]. The filter is
// trimmed; a blank one adds nothing. Interface and filter stay single elements whatever they hold.
std::vector<std::string> capture_engine_args(const std::string& engine, const std::string& interface,
                                             const std::string& filter);

// The capture file for a new capture: "live-{interface, '/' as '_'}-{6 random hex digits}.pcap" in folder.
std::string live_capture_file_path(const std::string& folder, const std::string& interface);

// [SECTION] Start

// The whole start: finds the engine, decides direct or elevated, optionally grants the capability, starts
// it and retries once elevated when a direct start of a system engine met a permission error.
// grant_capability: only when the user confirmed a system-wide grant, pkexec setcap "cap_net_raw=eip" runs
// once on the system engine; without it a system engine lacking the capability starts elevated for this
// capture only. Fails with the text the user sees. A failed start may leave the (empty) capture file.
Result<LiveCaptureHandle> start_live_capture(const std::string& interface, std::string capture_path,
                                             const std::string& filter, LiveNotifier notifier,
                                             bool grant_capability = false,
                                             const LiveCaptureSystem& sys = default_live_capture_system());

// One attempt: creates the capture file (0600; missing folders 0700), starts the engine (elevated: pkexec
// running the relay, which runs the engine) and the writer thread. A direct start is checked 160 ms later
// and fails with the engine's classified error text if it has already ended.
tindral::expected<LiveCaptureHandle, LiveCaptureError> spawn_capture_engine(
    const std::string& engine, const std::string& interface, std::string capture_path, const std::string& filter,
    bool elevated, LiveNotifier notifier, const LiveCaptureSystem& sys = default_live_capture_system());

// [SECTION] Writer

// The writer thread's body: copies the pcap global header and then whole records from stream into the
// shared writer, each written out before the counters move, so the file always holds at least
// bytes_written bytes, ending on a record boundary. Either byte order; nothing is rewritten. Ends on end
// of stream, a read or write error, stop_requested, or a record announcing more than 262144 bytes (that
// record is not written). Then closes stream, raises stream_closed and notifies once more.
void live_writer_loop(Fd stream, LiveCaptureShared& shared, const LiveNotifier& notifier);

// The largest captured length the writer accepts in one record.
inline constexpr std::uint32_t kMaxLiveRecordBytes = 262144;

// [SECTION] Status and stop

// A copy of the running capture's texts and counters, running true.
LiveCaptureStatus live_capture_status(const LiveCaptureHandle& handle);

// Why the capture can no longer deliver packets, or nothing while it is healthy: the engine ended
// ("Capture authorization was cancelled." for exit codes 126 and 127, else "Live capture process on `{}`
// stopped unexpectedly (exit Some(N)|None).") or the stream closed ("Capture stream closed on {}.").
std::optional<std::string> live_capture_exit_reason(LiveCaptureHandle& handle);

struct LiveCaptureStopped {
  std::string capture_path;
  std::uint64_t bytes_written = 0;
};

// Ends the capture: a direct engine gets SIGINT (through `kill -INT`) and then SIGKILL; an elevated one has
// its relay's standard input closed (the relay ends the root engine) and is waited for up to 2 s. Returns the
// file and its complete bytes, or the reason no packets were observed. The capture file stays on disk.
Result<LiveCaptureStopped> stop_live_capture(LiveCaptureHandle handle);

}  // namespace tindral
