// The operations that turn the open capture into files that leave the application, and bring a saved recipe
// back in: the exported capture (verified, optionally with its audit manifest beside it), the manifest on its
// own, the PDF review report, the AI brief (generated or saved) and sanitisation recipes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "backend/worker_protocol.hpp"
#include "backend/worker_state.hpp"
#include "pcap/editing/export.hpp"
#include "pcap/editing/verification.hpp"
#include "pcap/model/recipe_file.hpp"

namespace tindral {

// True when the read-back parsed, no message is listed and no IPv4 header or transport checksum is bad.
bool verification_is_clean(const pcap::VerificationReport& report) noexcept;

// The manifest beside an export: the output's file stem (its last component without the final extension;
// "sanitized" when the path has no component that is valid UTF-8) with ".manifest.json", in the output's
// folder. Pure.
std::filesystem::path manifest_path_beside(const std::string& output_path);

// Writes the effective capture (the filter's packets with subset; pcapng for a ".pcapng" output), verifies it
// when verify or write_manifest is set, and writes the manifest beside it when asked. The manifest's path is
// refused before the capture is written; a verification or manifest failure leaves the written capture.
Result<ExportOutcome> handle_export_capture(WorkerState& state, const std::string& output_path, bool subset,
                                            const pcap::PacketFilter& filter, bool verify, bool write_manifest);

// Refuses the session's files, then writes the manifest of an export: the stored rules, the caller's totals
// and report, the privacy inventory of the exported scope; "privacyBefore" null.
Result<void> write_audit_manifest(WorkerState& state, const std::filesystem::path& manifest_path,
                                  const std::string& output_path, bool subset, const pcap::PacketFilter& filter,
                                  const pcap::ExportResult& result, const pcap::VerificationReport& verification);

// The success detail of these four is the output path. Each refuses an output that is the open capture, its
// index or a journal of it before anything is written; missing parent folders are made.
// The manifest of a trial export "verify-{32 hex}.pcap" in the index folder, removed however this ends.
Result<std::string> handle_export_manifest(WorkerState& state, const std::string& output_path, bool subset,
                                           const pcap::PacketFilter& filter);
Result<std::string> handle_export_review_pdf(WorkerState& state, const std::string& output_path, bool subset,
                                             const pcap::PacketFilter& filter);
Result<std::string> handle_save_ai_brief(WorkerState& state, const std::string& output_path,
                                         const pcap::PacketFilter& filter, const AiBriefOptions& brief);
// Needs no open capture; with one open, the guard applies.
Result<std::string> handle_save_recipe(WorkerState& state, const std::string& output_path,
                                       pcap::SavedRecipeFile recipe);

Result<AiBriefDocument> handle_generate_ai_brief(WorkerState& state, const pcap::PacketFilter& filter,
                                                 const AiBriefOptions& brief);

// Reads and checks the recipe file (UTF-8, JSON, the one schema tag), then rebuilds the pipeline with its
// rules and answers the snapshot of the view; any failure leaves the rules and the session as they were.
Result<SessionSnapshot> handle_load_recipe(WorkerState& state, const std::string& path, const ViewParams& view);

}  // namespace tindral
