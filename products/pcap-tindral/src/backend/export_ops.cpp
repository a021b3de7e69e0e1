// Export and deliverable operations. Every file they write for the user passes one guard first: it must not
// be the open capture, its index or one of the index's journal files. The capture goes through the capture
// writer's own temporary file and rename; every document through write_file_atomically.
//
// Sections: The export notice · The capture export and its manifest · The review report and the AI brief · Recipes.
#include "backend/export_ops.hpp"

#include <chrono>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "backend/edit_ops.hpp"
#include "backend/session_ops.hpp"
#include "deliverables/audit_manifest.hpp"
#include "deliverables/document_text.hpp"
#include "deliverables/review_report.hpp"
#include "pcap/editing/output_path.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/overview.hpp"
#include "pcap/model/recipe_reader.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "platform/files/atomic_file.hpp"

namespace tindral {

namespace fs = std::filesystem;

namespace {

// The guard of every document written while a capture is open (see prepare_document_output).
Result<void> refuse_session_files(const pcap::IndexedCapture& capture, const std::string& output) {
  return pcap::prepare_document_output(capture.source_path.string(), capture.index_path.string(), output);
}

Result<void> write_document(const std::string& path, std::string_view bytes) {
  auto written = platform::write_file_atomically(path, bytes);
  if (!written) return fail(written.error().to_error());
  return {};
}

}  // namespace

// [SECTION] The export notice

bool verification_is_clean(const pcap::VerificationReport& report) noexcept {
  return report.parse_ok && report.errors.empty() && report.ipv4_checksums_bad == 0 &&
         report.transport_checksums_bad == 0;
}

fs::path manifest_path_beside(const std::string& output_path) {
  std::string stem = "sanitized";
  if (std::optional<std::string> name = last_path_component(output_path)) {
    const std::size_t dot = name->rfind('.');
    stem = (dot == std::string::npos || dot == 0) ? *name : name->substr(0, dot);
  }
  return fs::path(output_path).parent_path() / (stem + ".manifest.json");
}

// [SECTION] The capture export and its manifest

Result<ExportOutcome> handle_export_capture(WorkerState& state, const std::string& output_path, bool subset,
                                            const pcap::PacketFilter& filter, bool verify, bool write_manifest) {
  if (!state.session) return fail(kNoCaptureOpenText);
  const pcap::IndexedCapture& capture = state.session->capture;

  // The manifest is refused before the capture is written, so a refusal leaves nothing behind.
  std::optional<fs::path> manifest_path;
  if (write_manifest) {
    manifest_path = manifest_path_beside(output_path);
    if (auto guarded = refuse_session_files(capture, manifest_path->string()); !guarded) return fail(guarded.error());
  }

  Result<pcap::ExportResult> exported =
      subset ? pcap::export_capture_subset(filter, capture.source_path, capture.index_path, output_path)
             : pcap::export_capture(capture.source_path, capture.index_path, output_path);
  if (!exported) return fail(exported.error());

  ExportOutcome outcome;
  outcome.output_path = output_path;
  outcome.result = std::move(*exported);
  outcome.subset = subset;
  if (verify || write_manifest) {
    Result<pcap::VerificationReport> report = pcap::verify_export_file(capture, output_path);
    if (!report) return fail(report.error());
    outcome.verification = std::move(*report);
  }
  if (manifest_path) {
    if (auto written = write_audit_manifest(state, *manifest_path, output_path, subset, filter, outcome.result,
                                            *outcome.verification);
        !written) {
      return fail(written.error());
    }
    outcome.manifest_path = std::move(manifest_path);
  }
  return outcome;
}

Result<void> write_audit_manifest(WorkerState& state, const fs::path& manifest_path, const std::string& output_path,
                                  bool subset, const pcap::PacketFilter& filter, const pcap::ExportResult& result,
                                  const pcap::VerificationReport& verification) {
  if (!state.session) return fail(kNoCaptureOpenText);
  WorkerSession& session = *state.session;
  if (auto guarded = refuse_session_files(session.capture, manifest_path.string()); !guarded) {
    return fail(guarded.error());
  }

  Result<const std::vector<pcap::PcapEditRule>*> rules = session_rules(session);
  if (!rules) return fail(rules.error());
  // The whole capture's inventory is the session's; a subset's is taken now.
  std::optional<pcap::PrivacyInventory> after;
  if (subset) {
    Result<pcap::PrivacyInventory> scoped =
        pcap::build_privacy_inventory_filtered(session.capture, filter, kInventoryExamples, kInventoryBytesPerPacket);
    if (!scoped) return fail(scoped.error());
    after = std::move(*scoped);
  } else {
    Result<const pcap::PrivacyInventory*> whole = session_privacy(session);
    if (!whole) return fail(whole.error());
    after = **whole;
  }

  AuditManifest manifest = new_audit_manifest(std::chrono::system_clock::now(), state.session_name, output_path,
                                              export_scope_of(subset));
  manifest.rules = **rules;
  manifest.export_result = result;
  manifest.verification = verification;
  // privacy_before stays absent: the inventory of the capture as opened would carry the very examples that
  // sanitisation removed into the document that travels with the export.
  manifest.privacy_after = std::move(after);

  Result<std::string> bytes = audit_manifest_json(manifest);
  if (!bytes) return fail(bytes.error());
  return write_document(manifest_path.string(), *bytes);
}

Result<std::string> handle_export_manifest(WorkerState& state, const std::string& output_path, bool subset,
                                           const pcap::PacketFilter& filter) {
  if (!state.session) return fail(kNoCaptureOpenText);
  if (auto guarded = refuse_session_files(state.session->capture, output_path); !guarded) {
    return fail(guarded.error());
  }

  // The trial export only feeds the manifest's verification; it never outlives this operation: its claim
  // removes it, however the operation ends, and keeps other processes' sweeps away meanwhile.
  Result<ScratchClaim> trial_claim = ScratchClaim::create(state.index_dir, ScratchKind::TrialExport);
  if (!trial_claim) return fail(trial_claim.error());
  const fs::path trial = trial_claim->path();
  Result<ExportOutcome> outcome = handle_export_capture(state, trial.string(), subset, filter, true, false);
  if (!outcome) return fail(outcome.error());
  if (!outcome->verification) return fail("verification report missing");
  if (auto written = write_audit_manifest(state, output_path, trial.string(), subset, filter, outcome->result,
                                          *outcome->verification);
      !written) {
    return fail(written.error());
  }
  return output_path;
}

// [SECTION] The review report and the AI brief

Result<std::string> handle_export_review_pdf(WorkerState& state, const std::string& output_path, bool subset,
                                             const pcap::PacketFilter& filter) {
  if (!state.session) return fail(kNoCaptureOpenText);
  // The report's writer holds the same guard.
  if (auto written = export_review_pdf(state.session->capture, state.session->baseline_secrets,
                                       residual_identifiers(*state.session), output_path,
                                       subset ? std::optional<pcap::PacketFilter>(filter) : std::nullopt);
      !written) {
    return fail(written.error());
  }
  return output_path;
}

Result<AiBriefDocument> handle_generate_ai_brief(WorkerState& state, const pcap::PacketFilter& filter,
                                                 const AiBriefOptions& brief) {
  return build_session_brief(state, filter, brief);
}

Result<std::string> handle_save_ai_brief(WorkerState& state, const std::string& output_path,
                                         const pcap::PacketFilter& filter, const AiBriefOptions& brief) {
  if (!state.session) return fail(kNoCaptureOpenText);
  if (auto guarded = refuse_session_files(state.session->capture, output_path); !guarded) {
    return fail(guarded.error());
  }
  Result<AiBriefDocument> document = handle_generate_ai_brief(state, filter, brief);
  if (!document) return fail(document.error());
  if (auto written = write_document(output_path, document->text); !written) return fail(written.error());
  return output_path;
}

// [SECTION] Recipes

Result<std::string> handle_save_recipe(WorkerState& state, const std::string& output_path,
                                       pcap::SavedRecipeFile recipe) {
  if (state.session) {
    if (auto guarded = refuse_session_files(state.session->capture, output_path); !guarded) {
      return fail(guarded.error());
    }
  }
  if (auto written = write_document(output_path, pcap::serialize_saved_recipe_file(recipe)); !written) {
    return fail(written.error());
  }
  return output_path;
}

Result<SessionSnapshot> handle_load_recipe(WorkerState& state, const std::string& path, const ViewParams& view) {
  // The file is read and accepted before the capture is asked for; the recipe's name and description are
  // for people only.
  Result<pcap::SavedRecipeFile> recipe = pcap::read_recipe_file(path);
  if (!recipe) return fail(recipe.error());
  return handle_rebuild_pipeline(state, std::move(recipe->rules), view);
}

}  // namespace tindral
