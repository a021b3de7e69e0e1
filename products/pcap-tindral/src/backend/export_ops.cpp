// Export and deliverable operations: not built into this build yet. Every operation fails with one fixed
// text, under its own title (the dispatcher adds it), and writes nothing.
#include "backend/export_ops.hpp"

namespace tindral {

namespace {

Error not_available() { return Error("This operation is not available in this build yet."); }

}  // namespace

Result<ExportOutcome> handle_export_capture(WorkerState&, const std::string&, bool, const pcap::PacketFilter&, bool,
                                            bool) {
  return fail(not_available());
}

Result<void> write_audit_manifest(WorkerState&, const std::filesystem::path&, const std::string&, bool,
                                  const pcap::PacketFilter&, const pcap::ExportResult&,
                                  const pcap::VerificationReport&) {
  return fail(not_available());
}

Result<std::string> handle_export_manifest(WorkerState&, const std::string&, bool, const pcap::PacketFilter&) {
  return fail(not_available());
}

Result<std::string> handle_export_review_pdf(WorkerState&, const std::string&, bool, const pcap::PacketFilter&) {
  return fail(not_available());
}

Result<std::string> handle_save_ai_brief(WorkerState&, const std::string&, const pcap::PacketFilter&,
                                         const AiBriefOptions&) {
  return fail(not_available());
}

Result<std::string> handle_save_recipe(WorkerState&, const std::string&, pcap::SavedRecipeFile) {
  return fail(not_available());
}

Result<AiBriefDocument> handle_generate_ai_brief(WorkerState&, const pcap::PacketFilter&, const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_load_recipe(WorkerState&, const std::string&, const pcap::PacketFilter&,
                                           std::uint64_t, std::uint64_t, PacketSortColumn, bool,
                                           std::optional<std::uint64_t>, const AiBriefOptions&) {
  return fail(not_available());
}

}  // namespace tindral
