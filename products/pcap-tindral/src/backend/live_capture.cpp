// Live capture: interfaces, engine discovery and permission, start with elevation, status, exit reason,
// stop and the reaper.
//
// Sections: Helpers · Interfaces · Engine and permission · Start · Status and stop · Handle release.
#include "backend/live_capture.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

#include "pcap/text/utf8.hpp"

namespace tindral {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// [SECTION] Helpers

namespace {

// Shifts only the bytes A to Z, so the result does not depend on the locale and multi-byte UTF-8
// sequences stay intact: 'P' (80) becomes 80 - 65 + 97 = 112, 'p'. The callers use it to match
// error text regardless of case.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Decodes first and trims second, so the trimming works on valid UTF-8 whatever bytes a program or
// file delivered. The returned string is built in the same expression, while the decoded temporary
// still exists.
std::string trimmed_lossy(const std::string& bytes) {
  return std::string(pcap::text::trim_white_space(pcap::text::decode_utf8_lossy(bytes)));
}

// The error_code overload makes a missing or inaccessible path plain false instead of an
// exception. Symbolic links are followed, so a link to a regular file counts.
bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Reads a whole small file; nothing when it cannot be read.
std::optional<std::string> read_small_file(const std::string& path) {
  auto fd = open_read_only(path);
  if (!fd) return std::nullopt;
  std::string text;
  char buf[4096];
  // Reads until end of file instead of asking for the size first, because files under /proc report
  // a size of 0 although they have content.
  for (;;) {
    const ssize_t n = ::read(fd->get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A read error drops the part already read, so callers see either the whole content or
    // nothing.
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

// Resolves links and dot components to one absolute path, so two spellings of the same file
// compare equal. The path must exist; otherwise the result is empty.
std::optional<fs::path> canonical_of(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return p;
}

// The relay beside the running executable, or the configured one.
std::string relay_program(const LiveCaptureSystem& sys) {
  // A configured relay wins without a check here; spawn_capture_engine tests that the file exists
  // before it uses it.
  if (!sys.relay.empty()) return sys.relay;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return kCaptureRelayName;
  return (self.parent_path() / kCaptureRelayName).string();
}

// Creates the missing folders of path with mode 0700: live captures and their indexes are private.
void create_private_folders(const fs::path& folder) {
  // An empty path ends the recursion for a relative folder: "a/b" goes to "a" and then to "".
  if (folder.empty()) return;
  std::error_code ec;
  // A folder that already exists keeps its mode; only the ones created here get 0700.
  if (fs::exists(folder, ec)) return;
  // Parents come first because mkdir creates a single level. Its result is not checked here: if a
  // folder is still missing, opening the capture file fails and reports the reason.
  create_private_folders(folder.parent_path());
  ::mkdir(folder.c_str(), 0700);
}

// Reads a child's standard error to its end and waits for it.
Result<ProgramOutput> collect_stderr_and_wait(ChildProcess& child) {
  ProgramOutput out;
  // The pipe is drained before the wait. The other way round, a child blocked on a full stderr
  // pipe could never exit and the wait would not return.
  out.err = read_pipe_to_end(child.stderr_pipe);
  auto status = child.wait();
  if (!status) return fail(status.error());
  out.status = *status;
  return out;
}

// Does nothing for an empty or already joined thread. Resetting the optional afterwards means a
// later release of the handle finds no thread to end.
void join_quietly(std::optional<std::thread>& thread) {
  if (thread && thread->joinable()) thread->join();
  thread.reset();
}

void flush_quietly(LiveCaptureShared& shared) {
  // The writer is shared with the writer thread, so it is touched only under the mutex.
  std::lock_guard lock(shared.writer_mutex);
  (void)shared.writer.flush();
}

// Ends the engine in the background: a thread named "pcap-tindral-reaper" kills it, waits for it, joins the
// writer thread and closes the remaining pipes. It is never joined. If it cannot be started, the writer is
// detached (it ends when the engine's output closes) and the engine is left to end on its own.
void hand_to_reaper(ChildProcess process, std::optional<std::thread> writer) {
  try {
    // The closure takes ownership of the process and the thread, so the caller's handle can be
    // destroyed at once. It is mutable because kill, wait and join change what it holds.
    std::thread reaper([process = std::move(process), writer = std::move(writer)]() mutable {
      set_current_thread_name("pcap-tindral-reaper");
      (void)process.kill();
      (void)process.wait();
      // The join follows the kill and the wait: the writer works on the engine's output, which
      // ends with the engine, so joining first could block on a running capture.
      join_quietly(writer);
    });
    reaper.detach();
  } catch (const std::system_error&) {
    if (writer && writer->joinable()) writer->detach();
  }
}

}  // namespace

const LiveCaptureSystem& default_live_capture_system() {
  // Built once on first use, thread-safely, and valid until the program ends, so callers may keep
  // the reference.
  static const LiveCaptureSystem sys;
  return sys;
}

// [SECTION] Interfaces

std::vector<CaptureInterface> list_capture_interfaces(const LiveCaptureSystem& sys) {
  std::vector<CaptureInterface> list;
  std::error_code ec;
  fs::directory_iterator it(sys.sysfs_net, ec);
  // If the folder cannot be opened the list is not an error: the caller still gets the "any" entry
  // added at the end.
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      // An iteration error ends the listing and keeps the interfaces found so far.
      if (ec) break;
      CaptureInterface entry;
      entry.name = pcap::text::decode_utf8_lossy(it->path().filename().string());
      const std::string operstate =
          trimmed_lossy(read_small_file((it->path() / "operstate").string()).value_or(std::string()));
      // Loopback is decided by name before the state is looked at, because Linux reports its
      // operstate as "unknown" and the test for "up" would list it as not up.
      if (entry.name == "lo") {
        entry.label = entry.name + " (loopback)";
        entry.up = true;
        entry.loopback = true;
      } else if (lower_ascii(operstate) == "up") {
        entry.label = entry.name + " (up)";
        entry.up = true;
      } else {
        // The kernel's own word goes into the label, so a state file holding "down" and a newline
        // gives "eth0 (down)"; up keeps its default.
        entry.label = entry.name + " (" + operstate + ")";
      }
      list.push_back(std::move(entry));
    }
  }
  // Interfaces that are up come first, loopback comes last among those, and names decide the rest.
  // With eth0 and lo up and wlan0 down the order is eth0, lo, wlan0.
  std::stable_sort(list.begin(), list.end(), [](const CaptureInterface& a, const CaptureInterface& b) {
    if (a.up != b.up) return a.up;
    if (a.loopback != b.loopback) return !a.loopback;
    return a.name < b.name;
  });
  // Inserted after the sort so that it stays first whatever the other names are. "any" is the
  // capture library's pseudo-interface, not an entry of the sysfs folder.
  list.insert(list.begin(), CaptureInterface{"any", "any", true, false});
  return list;
}

// [SECTION] Engine and permission

std::optional<std::string> find_capture_engine(const LiveCaptureSystem& sys) {
  for (const auto& candidate : sys.engine_candidates) {
    // A candidate counts only if it actually runs and exits with success, so a file that is
    // present but broken is passed over for the next one.
    auto probe = run_program(*sys.runner, candidate, {"--version"}, Stdio::Null, Stdio::Null);
    if (!probe || !probe->status.success()) continue;
    std::error_code ec;
    if (fs::path(candidate).is_absolute() && fs::exists(fs::symlink_status(candidate, ec))) {
      // The resolved path is preferred because later steps judge the engine by its real location
      // and by the ending of its name; the candidate as given is only the fallback.
      if (auto canonical = canonical_of(candidate)) return canonical->string();
      return candidate;
    }
    // A bare name has been found through the search path, so `which` is asked for the file behind
    // it; the elevated start and the capability check need a path, not a name.
    auto which = run_program(*sys.runner, sys.which, {candidate}, Stdio::Pipe, Stdio::Null);
    if (!which || !which->status.success()) return std::nullopt;
    const std::string found = trimmed_lossy(which->out);
    if (found.empty()) return std::nullopt;
    if (auto canonical = canonical_of(found)) return canonical->string();
    return found;
  }
  return std::nullopt;
}

// Decides whether the engine may be run with elevated rights: start_live_capture uses pkexec only
// when this is true. Both sides are resolved, so an engine reached through a linked folder still
// matches. A relative path is refused since its meaning depends on the working directory, and a
// known engine that is not installed is skipped.
bool is_system_engine_path(const std::string& path, const LiveCaptureSystem& sys) {
  if (!fs::path(path).is_absolute()) return false;
  const auto canonical = canonical_of(path);
  if (!canonical) return false;
  for (const auto& system_engine : sys.system_engines) {
    const auto known = canonical_of(system_engine);
    if (known && *known == *canonical) return true;
  }
  return false;
}

bool has_capture_capability(const std::string& engine, const LiveCaptureSystem& sys) {
  // First asks whether this process has root as its effective user, in which case a directly
  // started engine needs no file capability. An unreadable status file just moves on to getcap.
  if (auto status = read_small_file(sys.proc_status)) {
    std::string_view rest = *status;
    while (!rest.empty()) {
      const auto eol = rest.find('\n');
      const std::string_view line = rest.substr(0, eol);
      // On a last line without a newline, find gives npos: the line takes everything and rest
      // becomes empty, which ends the loop.
      rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
      if (!line.starts_with("Uid:")) continue;
      std::vector<std::string_view> fields;
      std::size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
      }
      // Field 0 is the label, field 1 the real and field 2 the effective user id. "Uid: 1000 0 0
      // 0" therefore returns true, "Uid: 0 1000 0 0" does not.
      if (fields.size() >= 3 && fields[2] == "0") return true;
      break;
    }
  }
  // The getcap programs are tried in turn until one reports the capability; one that is missing or
  // fails is skipped. start_live_capture calls this again after a grant, so the result must come
  // from the file each time and not be cached.
  for (const auto& getcap : sys.getcap_candidates) {
    auto out = run_program(*sys.runner, getcap, {engine}, Stdio::Pipe, Stdio::Null);
    if (out && out->status.success() && contains(pcap::text::decode_utf8_lossy(out->out), "cap_net_raw")) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> capture_engine_args(const std::string& engine, const std::string& interface,
                                             const std::string& filter) {
  // A filter of nothing but white space counts as no filter, so neither engine receives an empty
  // expression.
  const std::string trimmed(pcap::text::trim_white_space(filter));
  std::vector<std::string> args;
  // Tests the ending because the engine is normally a full path such as "/usr/bin/dumpcap". Every
  // other name gets tcpdump's options. Both variants write the packets to standard output ("-w
  // -"), which the writer thread reads.
  if (engine.ends_with("dumpcap")) {
    // -P asks for pcap instead of pcapng, which matches the ".pcap" name given to live captures.
    args = {"-i", interface, "-P", "-q", "-w", "-"};
    if (!trimmed.empty()) {
      args.push_back("-f");
      args.push_back(trimmed);
    }
  } else {
    args = {"--immediate-mode", "-i", interface, "-U", "-n", "-s", "65535", "-w", "-"};
    if (!trimmed.empty()) {
      // The "--" ends option parsing, so a filter that begins with a dash is read as an expression
      // and not as a tcpdump option. The filter stays one argument, spaces included; no shell
      // splits it.
      args.push_back("--");
      args.push_back(trimmed);
    }
  }
  return args;
}

std::string live_capture_file_path(const std::string& folder, const std::string& interface) {
  std::string safe = interface;
  // A slash would turn the name into a path with another folder, so it is replaced before the name
  // is built.
  std::replace(safe.begin(), safe.end(), '/', '_');
  unsigned char random[3] = {0, 0, 0};
  std::size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // If no random bytes can be had, the remaining ones stay 0 and a name is still produced.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Interface "eth0" with the bytes 10, 255 and 3 gives "live-eth0-0aff03.pcap".
  const std::string name = fmt::format("live-{}-{:02x}{:02x}{:02x}.pcap", safe, random[0], random[1], random[2]);
  return (fs::path(folder) / name).string();
}

// [SECTION] Start

tindral::expected<LiveCaptureHandle, LiveCaptureError> spawn_capture_engine(
    const std::string& engine, const std::string& interface, std::string capture_path, const std::string& filter,
    bool elevated, LiveNotifier notifier, const LiveCaptureSystem& sys) {
  using Failure = tindral::unexpected<LiveCaptureError>;
  create_private_folders(fs::path(capture_path).parent_path());
  int raw = -1;
  do {
    // O_TRUNC empties a file left by an earlier attempt, which the elevated retry with the same
    // path relies on. O_CLOEXEC keeps the descriptor out of the engine, so only this process
    // writes the file.
    raw = ::open(capture_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) {
    return Failure(LiveCaptureError{
        fmt::format("Could not create capture file {}: {}", capture_path, os_error_with_code(errno)), false});
  }
  Fd file(raw);
  // An older file of the same name keeps its mode through O_CREAT: the capture is private either way.
  ::fchmod(file.get(), 0600);

  SpawnRequest request;
  const auto engine_args = capture_engine_args(engine, interface, filter);
  if (elevated) {
    // pkexec would report a missing program like a refused password: say what is wrong instead.
    const std::string relay = relay_program(sys);
    if (!is_regular_file(relay)) {
      return Failure(LiveCaptureError{
          fmt::format("The capture relay {} is missing, so the capture cannot start with elevated rights.", relay),
          false});
    }
    request.program = sys.pkexec;
    request.args.push_back(relay);
    // The engine and its arguments follow the relay's path, giving the command line pkexec, relay,
    // engine, engine arguments.
    request.args.push_back(engine);
    request.args.insert(request.args.end(), engine_args.begin(), engine_args.end());
    // The pipe on standard input is the stop signal for the relay, so it has to exist from the
    // start; a direct engine is stopped by signals and gets none.
    request.in = Stdio::Pipe;
  } else {
    request.program = engine;
    request.args = engine_args;
    request.in = Stdio::Null;
  }
  request.out = Stdio::Pipe;
  request.err = Stdio::Pipe;
  auto child = sys.runner->spawn(request);
  if (!child) {
    return Failure(LiveCaptureError{
        fmt::format("Failed to start packet capture on `{}`: {}", interface, child.error().text()), false});
  }
  // Without a packet stream there is nothing to record; the child is killed and reaped so that it
  // does not keep running or stay behind as a zombie.
  if (!child->stdout_pipe) {
    (void)child->kill();
    (void)child->wait();
    return Failure(LiveCaptureError{"Capture process did not provide a stdout packet stream.", false});
  }

  LiveCaptureHandle handle;
  handle.interface = interface;
  handle.capture_path = std::move(capture_path);
  handle.engine = engine;
  handle.elevated = elevated;
  handle.system = sys;
  // Shared ownership: the writer thread keeps its own reference, so the state stays valid even
  // when the handle is gone and the reaper still waits for that thread.
  handle.shared = std::make_shared<LiveCaptureShared>(std::move(file));
  // The stream leaves the child object, so the writer thread is the sole owner of the reading end.
  Fd stream = std::move(child->stdout_pipe);
  try {
    handle.writer_thread.emplace(
        [shared = handle.shared, notifier = std::move(notifier), stream = std::move(stream)]() mutable {
          set_current_thread_name("pcap-tindral-live-writer");
          live_writer_loop(std::move(stream), *shared, notifier);
        });
  } catch (const std::system_error& e) {
    (void)child->kill();
    (void)child->wait();
    // The engine is already running at this point, so it is ended and reaped before the error goes
    // back.
    return Failure(LiveCaptureError{fmt::format("Failed to start capture writer thread: {}", e.what()), false});
  }
  // Moved only after the thread has started, because the failure path above still needs the child
  // to kill it.
  handle.engine_process = std::move(*child);
  // An elevated start may sit at the password prompt for any length of time, so a short look would
  // prove nothing; live_capture_exit_reason reports a later end.
  if (elevated) return handle;

  // A direct engine that cannot capture (no permission, no such interface, a bad filter) ends at once:
  // catch that here so the user gets the engine's own reason instead of a silent empty capture.
  std::this_thread::sleep_for(160ms);
  auto ended = handle.engine_process.try_wait();
  // Still running, or state unknown: the capture counts as started.
  if (!ended || !ended->has_value()) return handle;
  handle.shared->stop_requested.store(true);
  // The engine has ended, so its stream is at its end and the join is short. It also makes sure
  // this attempt no longer writes when a retry opens the same file.
  join_quietly(handle.writer_thread);
  auto collected = collect_stderr_and_wait(handle.engine_process);
  if (!collected) return Failure(LiveCaptureError{collected.error().text(), false});
  const std::string text = trimmed_lossy(collected->err);
  const std::string lower = lower_ascii(text);
  // These words set permission_denied, which is what allows start_live_capture to retry with
  // elevation. "You don't have permission to capture on that device" matches the first; "No such
  // device exists" matches none and is passed on as it is.
  if (contains(lower, "permission") || contains(lower, "cap_net_raw") || contains(lower, "operation not permitted")) {
    return Failure(LiveCaptureError{fmt::format("Capture permission was denied on `{}`.", interface), true});
  }
  if (!text.empty()) return Failure(LiveCaptureError{text, false});
  return Failure(LiveCaptureError{fmt::format("Packet capture exited unexpectedly on `{}`.", interface), false});
}

Result<LiveCaptureHandle> start_live_capture(const std::string& interface, std::string capture_path,
                                             const std::string& filter, LiveNotifier notifier,
                                             bool grant_capability, const LiveCaptureSystem& sys) {
  const auto engine = find_capture_engine(sys);
  if (!engine) {
    return fail(
        "No packet capture engine (`dumpcap` or `tcpdump`) was found on this system. Install Wireshark CLI or "
        "tcpdump, or open any .pcap / .pcapng file.");
  }
  const bool system_engine = is_system_engine_path(*engine, sys);
  bool elevated = false;
  // Only a known system engine is elevated. Any other engine is started directly and fails with
  // its own message if it lacks the rights.
  if (system_engine && !has_capture_capability(*engine, sys)) {
    if (!is_regular_file(sys.pkexec)) {
      return fail("Packet capture requires root or CAP_NET_RAW privileges, and `pkexec` is not installed.");
    }
    elevated = true;
    // The grant is system-wide and permanent, so it runs only when the user asked for it; it grants only the
    // raw-socket capability, the one the capability check looks for.
    const auto setcap = std::find_if(sys.setcap_candidates.begin(), sys.setcap_candidates.end(),
                                     [](const std::string& p) { return is_regular_file(p); });
    if (grant_capability && setcap != sys.setcap_candidates.end()) {
      auto grant = run_program(*sys.runner, sys.pkexec, {*setcap, "cap_net_raw=eip", *engine}, Stdio::Null,
                               Stdio::Pipe);
      if (!grant) return fail(fmt::format("Could not launch system password prompt: {}", grant.error().text()));
      // A successful exit is not enough: the capability is read back from the file, and only then
      // is the capture started directly. Otherwise elevated stays true and the relay is used.
      if (grant->status.success() && has_capture_capability(*engine, sys)) {
        elevated = false;
      } else {
        const std::string err = lower_ascii(pcap::text::decode_utf8_lossy(grant->err));
        const bool refused = grant->status.code && (*grant->status.code == 126 || *grant->status.code == 127);
        // A refusal ends the start here, so the user is not asked for the password again right
        // after cancelling. Any other setcap failure, such as exit 1, goes on with the elevated
        // capture.
        if (refused || contains(err, "dismissed")) return fail("Capture authorization was cancelled.");
      }
    }
  }
  // Path and notifier are passed as copies because the retry below may need them again.
  auto handle = spawn_capture_engine(*engine, interface, capture_path, filter, elevated, notifier, sys);
  if (handle) return std::move(*handle);
  // Covers an engine that seemed to have the rights but was denied when it ran. An attempt that
  // was already elevated is not repeated, so there is at most one retry.
  if (handle.error().permission_denied && !elevated && system_engine && is_regular_file(sys.pkexec)) {
    auto retry = spawn_capture_engine(*engine, interface, std::move(capture_path), filter, true,
                                      std::move(notifier), sys);
    if (retry) return std::move(*retry);
    // The retry's message replaces the first one, since it describes the attempt that counted
    // last.
    return fail(retry.error().message);
  }
  return fail(handle.error().message);
}

// [SECTION] Status and stop

LiveCaptureStatus live_capture_status(const LiveCaptureHandle& handle) {
  LiveCaptureStatus status;
  status.interface = handle.interface;
  status.engine = handle.engine;
  status.capture_path = handle.capture_path;
  // A handle that has been moved from has no shared state and reports zeros. The two counters are
  // loaded separately, so they may belong to slightly different moments of a running capture.
  status.bytes = handle.shared ? handle.shared->bytes_written.load() : 0;
  status.packets = handle.shared ? handle.shared->packets_written.load() : 0;
  // Having a handle is what counts as running here; the process is not polled. Use
  // live_capture_exit_reason to learn that the engine has ended.
  status.running = true;
  return status;
}

// Returns nothing while the capture goes on, which also covers a failed status query as long as
// the stream is open.
std::optional<std::string> live_capture_exit_reason(LiveCaptureHandle& handle) {
  auto ended = handle.engine_process.try_wait();
  // The wait applies only when the stream is closed but the process not yet reaped, and lasts at
  // most 20 times 5 ms, 100 ms; a healthy capture is answered without delay.
  if ((ended && !ended->has_value()) && handle.shared && handle.shared->stream_closed.load()) {
    // An engine that exits closes its end of the stream a moment before it can be reaped; give it that
    // moment, so that its exit status (the more telling reason) wins over the closed stream.
    for (int i = 0; i < 20 && ended && !ended->has_value(); ++i) {
      std::this_thread::sleep_for(5ms);
      ended = handle.engine_process.try_wait();
    }
  }
  if (!ended || !ended->has_value()) {
    if (handle.shared && handle.shared->stream_closed.load()) {
      return fmt::format("Capture stream closed on {}.", handle.interface);
    }
    return std::nullopt;
  }
  const ExitStatus& status = **ended;
  if (status.code && (*status.code == 126 || *status.code == 127)) return "Capture authorization was cancelled.";
  return fmt::format("Live capture process on `{}` stopped unexpectedly (exit {}).", handle.interface,
                     exit_status_text(status));
}

namespace {

Result<LiveCaptureStopped> stop_elevated(LiveCaptureHandle& handle) {
  // The relay runs as root, so no signal of ours reaches it: closing its standard input is what tells it to
  // end the engine. The kill still ends a pkexec that is waiting for the password.
  handle.engine_process.stdin_pipe.reset();
  (void)handle.engine_process.kill();
  // One deadline covers both loops below: if the relay takes 1.5 s to end, the stream has the
  // remaining 0.5 s to close.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  bool ended = false;
  for (;;) {
    auto status = handle.engine_process.try_wait();
    if (!status || status->has_value()) {
      // A failed status query leaves ended false, so an unknown state is reported as a capture
      // that may still run and not as a clean stop.
      ended = status.has_value();
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(10ms);
  }
  // The relay has ended; the engine it ran must have closed the stream too, or it still runs as root.
  while (ended && !handle.shared->stream_closed.load()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ended = false;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (!ended) {
    // Puts what has been received so far into the file before the process and the writer thread go
    // to the reaper, which can wait without holding up the caller.
    flush_quietly(*handle.shared);
    hand_to_reaper(std::move(handle.engine_process), std::move(handle.writer_thread));
    return fail(fmt::format("The elevated capture on `{}` did not stop; it may still be running as root.",
                            handle.interface));
  }
  // The output is closed: the writer has the last records.
  join_quietly(handle.writer_thread);
  // Flushed after the join, when the writer thread can add nothing more, so the byte count read
  // next is final.
  flush_quietly(*handle.shared);
  handle.engine_process.stderr_pipe.reset();
  const std::uint64_t bytes = handle.shared->bytes_written.load();
  // The amount written decides, not the exit status: 24 bytes or more is a capture, 23 or fewer is
  // reported as nothing observed.
  if (bytes >= 24) return LiveCaptureStopped{handle.capture_path, bytes};
  return fail(fmt::format("No packets were observed on `{}` before stopping (or authorization was cancelled).",
                          handle.interface));
}

Result<LiveCaptureStopped> stop_direct(LiveCaptureHandle& handle) {
  auto& process = handle.engine_process;
  auto running = process.try_wait();
  if (running && !running->has_value()) {
    // SIGINT lets the engine finish its output (tcpdump writes the header even with no packets).
    (void)run_program(*handle.system.runner, handle.system.kill, {"-INT", std::to_string(process.pid())},
                      Stdio::Null, Stdio::Null);
    // Gives the engine time to act on the interrupt and pass its last output into the pipe before
    // the kill that follows.
    std::this_thread::sleep_for(120ms);
  }
  (void)process.kill();
  // The join comes before the flush and the count, so records still in the pipe are included in
  // both.
  join_quietly(handle.writer_thread);
  flush_quietly(*handle.shared);
  auto collected = collect_stderr_and_wait(process);
  if (!collected) return fail(collected.error());
  const std::uint64_t bytes = handle.shared->bytes_written.load();
  // Checked before the error text: an engine ended by our own signals still yields a successful
  // capture if enough was written.
  if (bytes >= 24) return LiveCaptureStopped{handle.capture_path, bytes};
  const std::string text = trimmed_lossy(collected->err);
  const std::string lower = lower_ascii(text);
  const auto& code = collected->status.code;
  // The order of the tests matters: cancellation first, then missing permission, then the engine's
  // own words, and the general message only when it said nothing.
  if (contains(lower, "dismissed") || (code && (*code == 126 || *code == 127))) {
    return fail("Capture authorization was cancelled.");
  }
  if (contains(lower, "permission") || contains(lower, "cap_net_raw")) {
    return fail(fmt::format("Capture permission was denied on `{}`.", handle.interface));
  }
  if (!text.empty()) return fail(text);
  return fail(fmt::format("No packets were observed on `{}` before stopping.", handle.interface));
}

}  // namespace

// Takes the handle by value, so stopping consumes it: whatever is left in it is released on
// return, on failure as well.
Result<LiveCaptureStopped> stop_live_capture(LiveCaptureHandle handle) {
  if (!handle.shared) return fail("No active live capture is running.");
  // Raised before either path touches the engine, so the flag is already set when the stream
  // closes because of the stop.
  handle.shared->stop_requested.store(true);
  return handle.elevated ? stop_elevated(handle) : stop_direct(handle);
}

// [SECTION] Handle release

namespace {

void release(LiveCaptureHandle& h) {
  const bool has_thread = h.writer_thread && h.writer_thread->joinable();
  // Without a joinable thread or a valid process id there is nothing to end, so empty handles do
  // not start a reaper thread.
  if (!has_thread && h.engine_process.pid() <= 0) return;
  if (h.shared) h.shared->stop_requested.store(true);
  // For an elevated capture this is what tells the relay to end the engine; the reaper's kill
  // alone would not reach a process running as root.
  h.engine_process.stdin_pipe.reset();
  hand_to_reaper(std::move(h.engine_process), std::move(h.writer_thread));
  // Moving from an optional leaves it engaged with an empty thread inside; the reset makes the
  // handle plainly threadless.
  h.writer_thread.reset();
}

}  // namespace

LiveCaptureHandle& LiveCaptureHandle::operator=(LiveCaptureHandle&& o) noexcept {
  if (this != &o) {
    // The old capture must be released first: assigning over a std::thread that is still joinable
    // would terminate the program. The self-assignment test above keeps a handle from ending its
    // own capture here.
    release(*this);
    interface = std::move(o.interface);
    capture_path = std::move(o.capture_path);
    engine = std::move(o.engine);
    // The source is left with a null pointer, so stop_live_capture on it answers that no capture
    // is running.
    shared = std::move(o.shared);
    writer_thread = std::move(o.writer_thread);
    o.writer_thread.reset();
    engine_process = std::move(o.engine_process);
    elevated = o.elevated;
    system = std::move(o.system);
  }
  return *this;
}

// Dropping a handle without stopping it ends the capture in the background; the destructor does
// not wait for the engine.
LiveCaptureHandle::~LiveCaptureHandle() { release(*this); }

}  // namespace tindral
