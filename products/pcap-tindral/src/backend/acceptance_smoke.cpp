// The headless acceptance run and its report.
//
// Sections: Report · Scratch folder · Interrupts · Run.
#include "backend/acceptance_smoke.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "backend/edit_ops.hpp"
#include "backend/export_ops.hpp"
#include "backend/session_ops.hpp"
#include "base/temp_file.hpp"
#include "pcap/json/write.hpp"
#include "pcap/version.hpp"
#include "platform/files/atomic_file.hpp"

namespace tindral {

// [SECTION] Report

Result<std::string> write_smoke_report(const SmokeReport& report) {
  std::string out;
  out.reserve(128);
  // The writer appends to out as the calls come, so the call order below is the key order in the
  // file, and out is complete JSON only after end_object.
  pcap::json::Writer writer(out, pcap::json::Layout::Pretty);
  writer.begin_object();
  writer.key("schema");
  writer.string(report.schema);
  writer.key("product");
  writer.string(report.product);
  writer.key("version");
  writer.string(report.version);
  writer.key("packetsIndexed");
  writer.unsigned_integer(report.packets_indexed);
  writer.key("leaksBefore");
  writer.unsigned_integer(report.leaks_before);
  writer.key("leaksAfter");
  writer.unsigned_integer(report.leaks_after);
  writer.key("packetsWritten");
  writer.unsigned_integer(report.packets_written);
  writer.key("checksumRepairs");
  writer.unsigned_integer(report.checksum_repairs);
  writer.key("verifiedClean");
  writer.boolean(report.verified_clean);
  writer.key("outputSha256");
  writer.string(report.output_sha256);
  writer.key("aiBriefTokens");
  writer.unsigned_integer(report.ai_brief_tokens);
  writer.end_object();
  return out;
}

// The errors are joined in list order inside brackets, each passed through debug_text. An empty
// list gives "post-export verification failed: []".
std::string verification_failure_text(const std::vector<std::string>& errors) {
  std::string text = "post-export verification failed: [";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i > 0) text += ", ";
    text += debug_text(errors[i]);
  }
  text += ']';
  return text;
}

// [SECTION] Scratch folder

std::filesystem::path system_temp_folder() {
  // An empty TMPDIR counts as unset; used as it is, it would make the scratch path relative to the
  // working directory.
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

namespace {

namespace fs = std::filesystem;

// Everything in a scratch folder but its lock file, which goes last.
void remove_scratch_contents(const fs::path& folder) noexcept {
  try {
    // The entries are collected first and removed afterwards, so the directory does not change
    // under the iterator.
    std::vector<fs::path> entries;
    std::error_code ec;
    // The error-code forms do not throw on a file system error. A folder that cannot be opened
    // gives no entries, and a failure midway ends the listing but still lets the entries found so
    // far be removed.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (it->path().filename() != kSmokeScratchLockName) entries.push_back(it->path());
    }
    // An entry that cannot be removed does not stop the loop; the next one is still tried.
    for (const fs::path& entry : entries) fs::remove_all(entry, ec);
  } catch (...) {
    // Out of memory while listing: what stays is swept by a later run.
  }
}

// Bounds the retries in create: each attempt lost to another run's sweep costs one, and after the
// eighth the caller gets the ESTALE error.
constexpr int kScratchAttempts = 8;

}  // namespace

Result<SmokeScratch> SmokeScratch::create() {
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    // mkdtemp overwrites the six X characters in place, hence the writable string. The result is
    // ".tmp" plus six characters, ten in all, which is the form sweep_stale_smoke_scratch looks
    // for; change both together.
    std::string name = (system_temp_folder() / ".tmpXXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return fail(os_error_message(errno), ErrorKind::Io);
    // The held lock file marks the folder as in use to the sweep of another run. Between mkdtemp
    // and this line the folder is unmarked, which is why losing it has to be handled below.
    auto lock = FileLock::create((fs::path(name) / kSmokeScratchLockName).string());
    if (lock) return SmokeScratch(fs::path(std::move(name)), std::move(*lock));
    std::error_code ignored;
    // The folder is of no use without its lock, so it goes before either a retry or the error
    // return.
    fs::remove_all(name, ignored);
    // ESTALE: another run's sweep took the new folder before its lock was held; make another one.
    if (lock.error().code != ESTALE) return fail(lock.error().message, ErrorKind::Io);
  }
  return fail(os_error_message(ESTALE), ErrorKind::Io);
}

// The state is built from the member folder_, because the parameter has been moved from by then.
// Members are initialised in declaration order, so folder_ must stay declared before state_.
SmokeScratch::SmokeScratch(fs::path folder, FileLock lock)
    : folder_(std::move(folder)), lock_(std::move(lock)), state_(new_worker_state(folder_)) {}

// The exchange leaves the source's folder path surely empty, which a plain move does not promise.
// The source's destructor relies on that to leave the folder to the new owner.
SmokeScratch::SmokeScratch(SmokeScratch&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), lock_(std::move(other.lock_)), state_(std::move(other.state_)) {}

SmokeScratch::~SmokeScratch() {
  // The session first: its index files live in the folder, and closing it is what removes them.
  release_worker_state(state_);
  // An empty path means the object was moved from and owns no folder.
  if (folder_.empty()) return;
  remove_scratch_contents(folder_);
  // The lock file goes after the contents, so the folder stays marked as in use while it is being
  // emptied. The remove below takes only an empty folder, so leftovers keep it in place without an
  // error.
  static_cast<void>(lock_.remove());
  std::error_code ignored;
  fs::remove(folder_, ignored);
}

void sweep_stale_smoke_scratch(const fs::path& temp_folder) noexcept {
  try {
    std::vector<fs::path> folders;
    std::error_code ec;
    for (auto it = fs::directory_iterator(temp_folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      // For example ".tmpAb12Cd" has the right form: four characters of prefix and six from
      // mkdtemp.
      const std::string name = it->path().filename().string();
      struct stat st {};
      // Only this user's own folders of the scratch form; a link or anyone else's folder is never entered.
      if (name.size() != 10 || !name.starts_with(".tmp") || ::lstat(it->path().c_str(), &st) != 0 ||
          !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        continue;
      }
      folders.push_back(it->path());
    }
    for (const fs::path& folder : folders) {
      // The contents are removed inside the callback, under the control of sweep_unheld, and the
      // folder itself only after it reports true. A folder whose lock a running acceptance run
      // holds is thus left alone.
      if (sweep_unheld((folder / kSmokeScratchLockName).string(), [&] { remove_scratch_contents(folder); })) {
        fs::remove(folder, ec);
      }
    }
  } catch (...) {
    // Out of memory while listing: nothing of this run depends on the sweep.
  }
}

// [SECTION] Interrupts

namespace {

// A signal handler receives no context pointer, so the flag is global. With the two saved actions
// below it is shared by the whole process, so only one SmokeInterrupts should exist at a time.
std::atomic<bool> g_smoke_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

struct sigaction g_previous_int {};
struct sigaction g_previous_term {};

// Relaxed order is enough because the flag announces no other data; the run only asks whether it
// is set.
extern "C" void note_smoke_interrupt(int) { g_smoke_interrupted.store(true, std::memory_order_relaxed); }

}  // namespace

SmokeInterrupts::SmokeInterrupts() {
  // Cleared before the handlers are installed, so an earlier run's interrupt does not stop this
  // one and a signal arriving just after installation is not wiped out.
  g_smoke_interrupted.store(false);
  // SA_RESETHAND restores the default action once the handler has run, so a second signal of the
  // same kind ends the process at once. No destructor runs then, and the scratch folder waits for
  // a later run's sweep.
  struct sigaction action {};
  action.sa_handler = note_smoke_interrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESTART: a step's reads and writes go on where the signal found them; the run stops between steps.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(SIGINT, &action, &g_previous_int);
  ::sigaction(SIGTERM, &action, &g_previous_term);
}

SmokeInterrupts::~SmokeInterrupts() {
  ::sigaction(SIGINT, &g_previous_int, nullptr);
  ::sigaction(SIGTERM, &g_previous_term, nullptr);
}

// The reference is to the global flag, so it stays valid after this object is gone.
const std::atomic<bool>& SmokeInterrupts::flag() const noexcept { return g_smoke_interrupted; }

// [SECTION] Run

namespace {

// Runs one step, adds its time to the timing slot when there is one, and returns the step's result.
template <class Step>
auto timed(double* slot, Step&& step) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  auto result = std::forward<Step>(step)();
  // The time is stored whether or not the step succeeded, since the result is not looked at here.
  if (slot != nullptr) *slot = elapsed_ms_since(start);
  return result;
}

}  // namespace

Result<void> check_smoke_output_dir(const std::string& output_dir) {
  struct stat st {};
  // stat follows links, so a link to a directory is accepted. Only existence and kind are checked;
  // a folder that cannot be written to shows up when a step writes its file.
  if (::stat(output_dir.c_str(), &st) != 0) {
    // Saved at once, because building the message strings could change errno.
    const int error = errno;
    if (error == ENOENT) return fail("Output directory does not exist: " + output_dir);
    return fail(os_error_message(error) + ": " + output_dir);
  }
  if (!S_ISDIR(st.st_mode)) return fail("Output directory is not a directory: " + output_dir);
  return {};
}

Result<std::string> run_acceptance_smoke(const std::string& output_dir, SmokeTimings* timings,
                                         const std::atomic<bool>* interrupted) {
  // Stands in when the caller wants no timings, so each step below can pass a slot without a null
  // check.
  SmokeTimings unused;
  SmokeTimings& t = timings != nullptr ? *timings : unused;
  if (auto usable = check_smoke_output_dir(output_dir); !usable) return fail(usable.error());
  // A null pointer means the run cannot be interrupted. The flag is read only between steps, so a
  // step that has begun runs to its end before the run stops.
  const auto stop_requested = [interrupted] { return interrupted != nullptr && interrupted->load(); };
  if (stop_requested()) return fail(kSmokeInterruptedText);

  // Sweeping before create means this run's own folder is not among the candidates.
  sweep_stale_smoke_scratch(system_temp_folder());
  // From here on, each return destroys scratch, which closes the session and removes the folder,
  // on failure and interrupt as well as on success.
  auto scratch = SmokeScratch::create();
  if (!scratch) return fail(scratch.error());
  WorkerState& state = scratch->state();

  const AiBriefOptions brief;          // Markdown, unfiltered, ladder and pipeline, 24 sampled packets
  const pcap::PacketFilter everything;  // every field absent: the whole effective capture

  if (stop_requested()) return fail(kSmokeInterruptedText);
  // This opens the session in state that the later steps work on. Its leak count is taken before
  // the preset and becomes leaksBefore in the report.
  auto opened = timed(&t.open_ms, [&] { return handle_open_sample_incident(state, brief); });
  if (!opened) return fail(opened.error());

  if (stop_requested()) return fail(kSmokeInterruptedText);
  // This must come before the exports, which are to hold the sanitized capture. Its result also
  // supplies leaksAfter and the brief's token count.
  auto sanitized = timed(&t.preset_ms, [&] {
    return handle_apply_recipe_preset(state, RecipePreset::Vendor, kSmokeAnonymizePrefix, default_view(brief));
  });
  if (!sanitized) return fail(sanitized.error());

  const std::filesystem::path folder(output_dir);
  const std::string capture_path = (folder / kSmokeCaptureFile).string();
  const std::string manifest_path = (folder / kSmokeManifestFile).string();
  const std::string brief_path = (folder / kSmokeBriefFile).string();
  const std::string review_path = (folder / kSmokeReviewFile).string();
  const std::string report_path = (folder / kSmokeReportFile).string();

  if (stop_requested()) return fail(kSmokeInterruptedText);
  // The manifest is switched off here because the next step writes it under its own timing slot.
  auto exported = timed(&t.export_ms, [&] {
    return handle_export_capture(state, capture_path, false, everything, /*verify=*/true, /*write_manifest=*/false);
  });
  if (!exported) return fail(exported.error());
  // A successful export without a verification record is still a failure: the run does not pass on
  // an unchecked capture. Errors found by the check then stop it before the manifest, brief,
  // review and report are written.
  if (!exported->verification) return fail("post-export verification missing");
  const pcap::VerificationReport& verification = *exported->verification;
  if (!verification_is_clean(verification)) return fail(verification_failure_text(verification.errors));

  if (stop_requested()) return fail(kSmokeInterruptedText);
  auto manifest = timed(&t.manifest_ms, [&] { return handle_export_manifest(state, manifest_path, false, everything); });
  if (!manifest) return fail(manifest.error());

  if (stop_requested()) return fail(kSmokeInterruptedText);
  auto saved_brief = timed(&t.brief_ms, [&] { return handle_save_ai_brief(state, brief_path, everything, brief); });
  if (!saved_brief) return fail(saved_brief.error());

  if (stop_requested()) return fail(kSmokeInterruptedText);
  auto review = timed(&t.review_ms, [&] { return handle_export_review_pdf(state, review_path, false, everything); });
  if (!review) return fail(review.error());

  if (stop_requested()) return fail(kSmokeInterruptedText);
  // The report comes last, so a run that stopped earlier writes none. No interrupt check follows:
  // a signal during this step does not turn a finished run into a failure.
  return timed(&t.report_ms, [&]() -> Result<std::string> {
    SmokeReport report;
    report.product = pcap::kExecutableName;
    report.version = pcap::kProductVersion;
    report.packets_indexed = opened->facts.packet_count;
    report.leaks_before = opened->baseline_secrets.total_leaks;
    report.leaks_after = sanitized->secrets.total_leaks;
    report.packets_written = exported->result.packets_written;
    report.checksum_repairs = exported->result.checksum_repairs;
    report.verified_clean = verification_is_clean(verification);  // always true here: the gate passed
    report.output_sha256 = verification.output_sha256;
    report.ai_brief_tokens = sanitized->ai_brief.estimated_tokens;
    auto text = write_smoke_report(report);
    if (!text) return fail(text.error());
    if (auto written = platform::write_file_atomically(report_path, *text); !written) {
      return fail(written.error().to_error());
    }
    // The caller gets the same text that was written to the report file.
    return std::move(*text);
  });
}

}  // namespace tindral
