// The headless acceptance run and its report.
#include "backend/acceptance_smoke.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "backend/edit_ops.hpp"
#include "backend/export_ops.hpp"
#include "backend/session_ops.hpp"
#include "base/temp_file.hpp"
#include "pcap/json/write.hpp"
#include "pcap/version.hpp"
#include "platform/files/atomic_file.hpp"

namespace tindral {

// ---- report ---------------------------------------------------------------------------------------------

Result<std::string> write_smoke_report(const SmokeReport& report) {
  std::string out;
  out.reserve(128);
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

std::string verification_failure_text(const std::vector<std::string>& errors) {
  std::string text = "post-export verification failed: [";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i > 0) text += ", ";
    text += debug_text(errors[i]);
  }
  text += ']';
  return text;
}

// ---- scratch folder -------------------------------------------------------------------------------------

std::filesystem::path system_temp_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

Result<SmokeScratch> SmokeScratch::create() {
  std::string name = (system_temp_folder() / ".tmpXXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) return fail(os_error_message(errno), ErrorKind::Io);
  return SmokeScratch(std::filesystem::path(std::move(name)));
}

SmokeScratch::SmokeScratch(std::filesystem::path folder)
    : folder_(std::move(folder)), state_(new_worker_state(folder_)) {}

SmokeScratch::SmokeScratch(SmokeScratch&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), state_(std::move(other.state_)) {}

SmokeScratch::~SmokeScratch() {
  // The session first: its index files live in the folder, and closing it is what removes them.
  release_worker_state(state_);
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// ---- run ------------------------------------------------------------------------------------------------

namespace {

// Runs one step, adds its time to the timing slot when there is one, and returns the step's result.
template <class Step>
auto timed(double* slot, Step&& step) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  auto result = std::forward<Step>(step)();
  if (slot != nullptr) *slot = elapsed_ms_since(start);
  return result;
}

bool is_existing_folder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

Result<std::string> run_acceptance_smoke(const std::string& output_dir, SmokeTimings* timings) {
  SmokeTimings unused;
  SmokeTimings& t = timings != nullptr ? *timings : unused;
  if (!is_existing_folder(output_dir)) return fail("Output directory does not exist: " + output_dir);

  auto scratch = SmokeScratch::create();
  if (!scratch) return fail(scratch.error());
  WorkerState& state = scratch->state();

  const AiBriefOptions brief;          // Markdown, unfiltered, ladder and pipeline, 24 sampled packets
  const pcap::PacketFilter everything;  // every field absent: the whole effective capture

  auto opened = timed(&t.open_ms, [&] { return handle_open_sample_incident(state, brief); });
  if (!opened) return fail(opened.error());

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

  auto exported = timed(&t.export_ms, [&] {
    return handle_export_capture(state, capture_path, false, everything, /*verify=*/true, /*write_manifest=*/false);
  });
  if (!exported) return fail(exported.error());
  if (!exported->verification) return fail("post-export verification missing");
  const pcap::VerificationReport& verification = *exported->verification;
  if (!verification_is_clean(verification)) return fail(verification_failure_text(verification.errors));

  auto manifest = timed(&t.manifest_ms, [&] { return handle_export_manifest(state, manifest_path, false, everything); });
  if (!manifest) return fail(manifest.error());

  auto saved_brief = timed(&t.brief_ms, [&] { return handle_save_ai_brief(state, brief_path, everything, brief); });
  if (!saved_brief) return fail(saved_brief.error());

  auto review = timed(&t.review_ms, [&] { return handle_export_review_pdf(state, review_path, false, everything); });
  if (!review) return fail(review.error());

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
    return std::move(*text);
  });
}

}  // namespace tindral
