// The operations that turn the open capture into files that leave the application, and bring a saved recipe
// back in: the exported capture (verified, optionally with its audit manifest beside it), the manifest on its
// own, the PDF review report, the AI brief (generated or saved) and sanitisation recipes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "backend/worker_state.hpp"
#include "pcap/editing/export.hpp"
#include "pcap/editing/verification.hpp"
#include "pcap/model/recipe_file.hpp"

namespace tindral {

// The result of an export.
struct ExportOutcome {
  std::string output_path;  // as requested
  pcap::ExportResult result;
  std::optional<pcap::VerificationReport> verification;  // present when verification or a manifest was asked
  std::optional<std::filesystem::path> manifest_path;    // present only when one was written
  bool subset = false;  // only the packets matching the request's filter
};

Result<ExportOutcome> handle_export_capture(WorkerState& state, const std::string& output_path, bool subset,
                                            const pcap::PacketFilter& filter, bool verify, bool write_manifest);

Result<void> write_audit_manifest(WorkerState& state, const std::filesystem::path& manifest_path,
                                  const std::string& output_path, bool subset, const pcap::PacketFilter& filter,
                                  const pcap::ExportResult& result, const pcap::VerificationReport& verification);

// The success detail of these four is the output path.
Result<std::string> handle_export_manifest(WorkerState& state, const std::string& output_path, bool subset,
                                           const pcap::PacketFilter& filter);
Result<std::string> handle_export_review_pdf(WorkerState& state, const std::string& output_path, bool subset,
                                             const pcap::PacketFilter& filter);
Result<std::string> handle_save_ai_brief(WorkerState& state, const std::string& output_path,
                                         const pcap::PacketFilter& filter, const AiBriefOptions& brief);
// Needs no open capture.
Result<std::string> handle_save_recipe(WorkerState& state, const std::string& output_path,
                                       pcap::SavedRecipeFile recipe);

Result<AiBriefDocument> handle_generate_ai_brief(WorkerState& state, const pcap::PacketFilter& filter,
                                                 const AiBriefOptions& brief);

Result<SessionSnapshot> handle_load_recipe(WorkerState& state, const std::string& path,
                                           const pcap::PacketFilter& filter, std::uint64_t offset,
                                           std::uint64_t limit, PacketSortColumn sort, bool descending,
                                           std::optional<std::uint64_t> selected, const AiBriefOptions& brief);

}  // namespace tindral
