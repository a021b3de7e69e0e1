// The headless acceptance run: the whole pipeline once, without a window, on the built-in example capture.
// It opens the example, sanitises it with the Vendor recipe, exports a verified classic pcap, writes the audit
// manifest, the AI brief and the PDF review report, and last a small JSON report that sums the run up. It
// runs on the calling thread over a private worker state and calls the worker's own operations, so it proves
// what the interface would get. Any verification problem fails it.
//
// Sections: Report · Scratch folder · Interrupts · Run.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/export_ops.hpp"
#include "backend/worker_state.hpp"
#include "base/file_lock.hpp"
#include "base/result.hpp"
#include "pcap/editing/verification.hpp"

namespace tindral {

// [SECTION] Report

inline constexpr const char* kSmokeReportSchema = "pcap-tindral.acceptance-smoke.v1";

// The files of a run, in the order they are written into the output folder.
inline constexpr const char* kSmokeCaptureFile = "sanitized.pcap";
inline constexpr const char* kSmokeManifestFile = "manifest.json";
inline constexpr const char* kSmokeBriefFile = "ai-brief.md";
inline constexpr const char* kSmokeReviewFile = "review.pdf";
inline constexpr const char* kSmokeReportFile = "report.json";

// report.json: one object with its keys in this order (the JSON names in the comments).
struct SmokeReport {
  std::string schema = kSmokeReportSchema;  // "schema"
  std::string product;                      // "product"
  std::string version;                      // "version"
  std::uint64_t packets_indexed = 0;        // "packetsIndexed": the example as opened
  std::uint64_t leaks_before = 0;           // "leaksBefore": the secrets scan taken at the open
  std::uint64_t leaks_after = 0;            // "leaksAfter": the scan after the recipe
  std::uint64_t packets_written = 0;        // "packetsWritten"
  std::uint64_t checksum_repairs = 0;       // "checksumRepairs"
  bool verified_clean = false;              // "verifiedClean"
  std::string output_sha256;                // "outputSha256": of sanitized.pcap, from its verification
  std::uint64_t ai_brief_tokens = 0;        // "aiBriefTokens": of the brief after the recipe
  friend bool operator==(const SmokeReport&, const SmokeReport&) = default;
};

// The report as pretty JSON (two-space indent, one key per line, integers in decimal, no final line break).
// The shared writer cannot fail, so neither does this; the Result keeps the run's error path in one shape.
Result<std::string> write_smoke_report(const SmokeReport& report);

// "post-export verification failed: [...]": the messages each in the debug form (quoted, escaped), joined
// by ", "; "[]" for none.
std::string verification_failure_text(const std::vector<std::string>& errors);

// [SECTION] Scratch folder

// The folder a temporary folder is made in: TMPDIR when it is set and not empty, else "/tmp".
std::filesystem::path system_temp_folder();

// The lock file inside a run's scratch folder, held for as long as the run lives (base/file_lock.hpp): a
// folder whose lock can be taken was left by a run that ended without cleaning up (killed, crashed).
inline constexpr const char* kSmokeScratchLockName = ".pcap-tindral-acceptance.lock";

// Owns the run's private worker state and its temporary index folder (".tmp" + 6 random characters, 0700,
// made with mkdtemp in system_temp_folder()) with its held lock file. Dropping it, on any path out of the run,
// an escaping exception included, first releases the worker state (closing the session deletes the session's
// index files), then removes whatever is still in the folder (the example capture, a trial export), then the
// lock file while still holding it, then the folder. A failed removal is not reported. Move-only.
class SmokeScratch {
 public:
  // Fails with the OS error's text when the folder or its lock file cannot be made.
  static Result<SmokeScratch> create();

  SmokeScratch(const SmokeScratch&) = delete;
  SmokeScratch& operator=(const SmokeScratch&) = delete;
  SmokeScratch(SmokeScratch&& other) noexcept;
  SmokeScratch& operator=(SmokeScratch&& other) = delete;
  ~SmokeScratch();

  const std::filesystem::path& folder() const noexcept { return folder_; }
  WorkerState& state() noexcept { return state_; }

 private:
  SmokeScratch(std::filesystem::path folder, FileLock lock);
  std::filesystem::path folder_;  // empty once moved from
  FileLock lock_;
  WorkerState state_;
};

// Removes the scratch folders that earlier runs left in `temp_folder` and that no running process holds: every
// ".tmp" + 6 characters folder of this user (not a link) whose lock file can be taken; its contents first, the
// lock file last (unlinked while held), then the folder. A folder whose lock a living run holds, or that holds
// no lock file, is not touched. Never fails: what cannot be removed stays.
void sweep_stale_smoke_scratch(const std::filesystem::path& temp_folder) noexcept;

// [SECTION] Interrupts

// The text a run stopped by a signal fails with.
inline constexpr const char* kSmokeInterruptedText = "interrupted";

// While it lives, SIGINT and SIGTERM no longer end the process: the first one raises the flag, so that the run
// stops at its next step boundary and its scratch owner still cleans up. Each handler is reset once it has run,
// so a second signal ends the process the usual way (the next run sweeps what that leaves). Dropping it puts
// the previous dispositions back. One at a time per process.
class SmokeInterrupts {
 public:
  SmokeInterrupts();
  SmokeInterrupts(const SmokeInterrupts&) = delete;
  SmokeInterrupts& operator=(const SmokeInterrupts&) = delete;
  ~SmokeInterrupts();
  const std::atomic<bool>& flag() const noexcept;
};

// [SECTION] Run

// What each step of a run took, in milliseconds on the monotonic clock, for the benchmark.
struct SmokeTimings {
  double open_ms = 0;
  double preset_ms = 0;
  double export_ms = 0;  // the export with its verification
  double manifest_ms = 0;
  double brief_ms = 0;
  double review_ms = 0;
  double report_ms = 0;  // filling, writing and saving report.json
};

// The anonymisation prefix of the run's recipe.
inline constexpr const char* kSmokeAnonymizePrefix = "10.77.0.0/16";

// Runs the pipeline into output_dir (which must be an existing folder) and returns report.json's text, or
// the first failing step's text unchanged: "Output directory does not exist: {path as given}", "Output
// directory is not a directory: {path}", "{OS text}: {path}" when the system refuses the path, the temporary
// folder's OS error, an operation's text, "post-export verification missing", "post-export verification
// failed: [...]", or "interrupted" once `interrupted` is raised (checked before every step). First it sweeps
// the scratch folders of earlier runs (sweep_stale_smoke_scratch). Files written before a failure stay; no
// step leaves a partial file. Opens no window, starts no thread and never touches the settings file. An
// exception thrown by a step escapes after the scratch folder was removed.
Result<std::string> run_acceptance_smoke(const std::string& output_dir, SmokeTimings* timings = nullptr,
                                         const std::atomic<bool>* interrupted = nullptr);

// Whether output_dir can take the run's files: fails with "Output directory does not exist: {path}" when
// nothing is there, "Output directory is not a directory: {path}" when something else is, and "{OS text}:
// {path}" when the system refuses the path (too long, a file on the way, no permission to look).
Result<void> check_smoke_output_dir(const std::string& output_dir);

}  // namespace tindral
