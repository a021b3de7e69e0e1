// Edit operations: not built into this build yet. Every operation fails with one fixed text, under its own
// title (the dispatcher adds it), and stores nothing.
#include "backend/edit_ops.hpp"

namespace tindral {

namespace {

Error not_available() { return Error("This operation is not available in this build yet."); }

}  // namespace

Result<SessionSnapshot> handle_apply_rule(WorkerState&, pcap::PcapEditRule, const pcap::PacketFilter&, std::uint64_t,
                                          std::uint64_t, PacketSortColumn, bool, std::optional<std::uint64_t>,
                                          const AiBriefOptions&) {
  return fail(not_available());
}

Result<pcap::PcapRulePreview> handle_preview_rule(WorkerState&, pcap::PcapEditRule) { return fail(not_available()); }

Result<SessionSnapshot> handle_toggle_rule(WorkerState&, const std::string&, bool, const pcap::PacketFilter&,
                                           std::uint64_t, std::uint64_t, PacketSortColumn, bool,
                                           std::optional<std::uint64_t>, const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_remove_rule(WorkerState&, const std::string&, const pcap::PacketFilter&, std::uint64_t,
                                           std::uint64_t, PacketSortColumn, bool, std::optional<std::uint64_t>,
                                           const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_rebuild_pipeline(WorkerState&, std::vector<pcap::PcapEditRule>,
                                                const pcap::PacketFilter&, std::uint64_t, std::uint64_t,
                                                PacketSortColumn, bool, std::optional<std::uint64_t>,
                                                const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_apply_recipe_preset(WorkerState&, RecipePreset, const std::string&,
                                                   const pcap::PacketFilter&, std::uint64_t, std::uint64_t,
                                                   PacketSortColumn, bool, std::optional<std::uint64_t>,
                                                   const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_set_packet_mark(WorkerState&, std::uint64_t, pcap::PacketMark,
                                               const pcap::PacketFilter&, std::uint64_t, std::uint64_t,
                                               PacketSortColumn, bool, const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_save_packet_bytes(WorkerState&, std::uint64_t, const std::string&, bool,
                                                 const pcap::PacketFilter&, std::uint64_t, std::uint64_t,
                                                 PacketSortColumn, bool, const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_reset_packet_bytes(WorkerState&, std::uint64_t, const pcap::PacketFilter&,
                                                  std::uint64_t, std::uint64_t, PacketSortColumn, bool,
                                                  const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_edit_timestamps(WorkerState&, const TimestampEditParams&, const pcap::PacketFilter&,
                                               std::uint64_t, std::uint64_t, PacketSortColumn, bool,
                                               std::optional<std::uint64_t>, const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_replace_in_packet(WorkerState&, std::uint64_t, bool, const std::string&,
                                                 const std::string&, bool, bool, const pcap::PacketFilter&,
                                                 std::uint64_t, std::uint64_t, PacketSortColumn, bool,
                                                 const AiBriefOptions&) {
  return fail(not_available());
}

Result<SessionSnapshot> handle_apply_field_edits(WorkerState&, std::uint64_t, const PacketFieldEdits&,
                                                 const pcap::PacketFilter&, std::uint64_t, std::uint64_t,
                                                 PacketSortColumn, bool, const AiBriefOptions&) {
  return fail(not_available());
}

}  // namespace tindral
