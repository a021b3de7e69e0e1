// The operations that change the edit state of the open capture (or dry-run a change): rules, recipe presets,
// packet marks, hand-edited bytes, timestamps, find and replace inside one packet and header field edits.
// Each stores its change through the index store or the editing engine and answers with a fresh snapshot for
// the request's view; only the rule preview answers with the preview. The capture file is never written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/recipe_presets.hpp"
#include "backend/worker_protocol.hpp"
#include "backend/worker_state.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/index/store/timestamps.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/rule_preview.hpp"

namespace tindral {

// Each operation below but the preview answers with the snapshot of the request's view (filter, offset, limit,
// sort, direction, selected packet, brief options); the operations on one packet select that packet instead of
// the view's.

Result<SessionSnapshot> handle_apply_rule(WorkerState& state, pcap::PcapEditRule rule, const ViewParams& view);

// A dry run: nothing is stored and no snapshot is built.
Result<pcap::PcapRulePreview> handle_preview_rule(WorkerState& state, pcap::PcapEditRule rule);

Result<SessionSnapshot> handle_toggle_rule(WorkerState& state, const std::string& rule_id, bool enabled,
                                           const ViewParams& view);

Result<SessionSnapshot> handle_remove_rule(WorkerState& state, const std::string& rule_id, const ViewParams& view);

Result<SessionSnapshot> handle_rebuild_pipeline(WorkerState& state, std::vector<pcap::PcapEditRule> rules,
                                                const ViewParams& view);

Result<SessionSnapshot> handle_apply_recipe_preset(WorkerState& state, RecipePreset preset,
                                                   const std::string& anonymize_prefix, const ViewParams& view);

// The snapshot selects the marked packet.
Result<SessionSnapshot> handle_set_packet_mark(WorkerState& state, std::uint64_t packet_number, pcap::PacketMark mark,
                                               const ViewParams& view);

// The snapshot selects the edited packet.
Result<SessionSnapshot> handle_save_packet_bytes(WorkerState& state, std::uint64_t packet_number,
                                                 const std::string& hex_text, bool repair_checksums,
                                                 const ViewParams& view);

// The snapshot selects the reset packet.
Result<SessionSnapshot> handle_reset_packet_bytes(WorkerState& state, std::uint64_t packet_number,
                                                  const ViewParams& view);

Result<SessionSnapshot> handle_edit_timestamps(WorkerState& state, const TimestampEditParams& params,
                                               const ViewParams& view);

// Fails with "Pattern `{}` was not found in packet #{}." when nothing was replaced (nothing is stored then);
// the snapshot selects the edited packet.
Result<SessionSnapshot> handle_replace_in_packet(WorkerState& state, std::uint64_t packet_number, bool hex,
                                                 const std::string& find, const std::string& replace,
                                                 bool case_sensitive, bool repair_checksums, const ViewParams& view);

// The snapshot selects the edited packet.
Result<SessionSnapshot> handle_apply_field_edits(WorkerState& state, std::uint64_t packet_number,
                                                 const PacketFieldEdits& edits, const ViewParams& view);

}  // namespace tindral
