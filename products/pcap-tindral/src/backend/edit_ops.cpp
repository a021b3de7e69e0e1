// The edit operations share one frame: note the start time, refuse without an open session, start a new
// revision of the session's results, make the change through the store or the engine (which stores it and
// rebuilds the effective capture in one transaction, or leaves the index as it was), discard whatever the
// change returned, and answer with the snapshot of the request's view. The texts of failing calls are passed
// on unchanged; the dispatcher adds the kind's title.
#include "backend/edit_ops.hpp"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "backend/session_ops.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/field_ops.hpp"
#include "pcap/index/store/manual_edits.hpp"
#include "pcap/index/store/manual_timestamps.hpp"
#include "pcap/index/store/overview.hpp"

namespace tindral {

namespace {

// The common frame. `change` takes the open capture and returns any Result; only its failure is used. A change
// that fails may still have been half-made before the store rolled it back: the results start again either way.
template <class Change>
Result<SessionSnapshot> change_then_snapshot(WorkerState& state, const ViewParams& view, Change&& change) {
  const MonotonicTime start = std::chrono::steady_clock::now();
  if (!state.session) return fail(kNoCaptureOpenText);
  mark_session_changed(*state.session);
  if (auto changed = change(state.session->capture); !changed) return fail(std::move(changed.error()));
  return build_session_snapshot(state, view, start);
}

// The view of an operation on one packet: the snapshot selects that packet.
ViewParams selecting(const ViewParams& view, std::uint64_t packet_number) {
  ViewParams selected = view;
  selected.selected = packet_number;
  return selected;
}

}  // namespace

Result<SessionSnapshot> handle_apply_rule(WorkerState& state, pcap::PcapEditRule rule, const ViewParams& view) {
  return change_then_snapshot(state, view, [&](const pcap::IndexedCapture& capture) {
    return pcap::save_edit_rule(capture, std::move(rule));
  });
}

Result<pcap::PcapRulePreview> handle_preview_rule(WorkerState& state, pcap::PcapEditRule rule) {
  if (!state.session) return fail(kNoCaptureOpenText);
  return pcap::preview_edit_rule_at_path(state.session->capture, std::move(rule));
}

Result<SessionSnapshot> handle_toggle_rule(WorkerState& state, const std::string& rule_id, bool enabled,
                                           const ViewParams& view) {
  return change_then_snapshot(state, view, [&](const pcap::IndexedCapture& capture) {
    return pcap::set_edit_rule_enabled(capture, rule_id, enabled);
  });
}

Result<SessionSnapshot> handle_remove_rule(WorkerState& state, const std::string& rule_id, const ViewParams& view) {
  return change_then_snapshot(state, view, [&](const pcap::IndexedCapture& capture) {
    return pcap::delete_edit_rule(capture, rule_id);
  });
}

Result<SessionSnapshot> handle_rebuild_pipeline(WorkerState& state, std::vector<pcap::PcapEditRule> rules,
                                                const ViewParams& view) {
  return change_then_snapshot(state, view, [&](const pcap::IndexedCapture& capture) {
    return pcap::replace_edit_rules(capture, std::move(rules));
  });
}

Result<SessionSnapshot> handle_apply_recipe_preset(WorkerState& state, RecipePreset preset,
                                                   const std::string& anonymize_prefix, const ViewParams& view) {
  return change_then_snapshot(
      state, view,
      [&](const pcap::IndexedCapture& capture) -> Result<std::vector<pcap::PcapEditRule>> {
        if (preset != RecipePreset::Ai) {
          return pcap::replace_edit_rules(capture, recipe_preset_rules(preset, anonymize_prefix, std::nullopt));
        }
        // The isolation rule runs first in the new list, so it sees the packets without the old rules. Its
        // conversation is chosen from that capture, not from the current effective one: after an anonymising
        // list the effective keys would match nothing and the recipe would drop every packet.
        // The flow is chosen among the overview's conversations, so the analysis keeps only the overview's lists.
        return pcap::replace_edit_rules_from_analysis(
            capture,
            [&](const pcap::CaptureAnalysis& analysis) {
              return recipe_preset_rules(preset, anonymize_prefix, choose_incident_flow(analysis.conversations));
            },
            pcap::AnalysisListLimits{pcap::kOverviewConversations, pcap::kOverviewEndpoints});
      });
}

Result<SessionSnapshot> handle_set_packet_mark(WorkerState& state, std::uint64_t packet_number, pcap::PacketMark mark,
                                               const ViewParams& view) {
  return change_then_snapshot(state, selecting(view, packet_number), [&](const pcap::IndexedCapture& capture) {
    return pcap::set_packet_mark(capture, packet_number, mark);
  });
}

Result<SessionSnapshot> handle_save_packet_bytes(WorkerState& state, std::uint64_t packet_number,
                                                 const std::string& hex_text, bool repair_checksums,
                                                 const ViewParams& view) {
  return change_then_snapshot(state, selecting(view, packet_number), [&](const pcap::IndexedCapture& capture) {
    return pcap::save_packet_bytes(capture, packet_number, hex_text, repair_checksums);
  });
}

Result<SessionSnapshot> handle_reset_packet_bytes(WorkerState& state, std::uint64_t packet_number,
                                                  const ViewParams& view) {
  return change_then_snapshot(state, selecting(view, packet_number), [&](const pcap::IndexedCapture& capture) {
    return pcap::reset_packet_bytes(capture, packet_number);
  });
}

Result<SessionSnapshot> handle_edit_timestamps(WorkerState& state, const TimestampEditParams& params,
                                               const ViewParams& view) {
  return change_then_snapshot(state, view, [&](const pcap::IndexedCapture& capture) {
    return pcap::apply_timestamp_edits(capture, params);
  });
}

Result<SessionSnapshot> handle_replace_in_packet(WorkerState& state, std::uint64_t packet_number, bool hex,
                                                 const std::string& find, const std::string& replace,
                                                 bool case_sensitive, bool repair_checksums, const ViewParams& view) {
  return change_then_snapshot(
      state, selecting(view, packet_number),
      [&](const pcap::IndexedCapture& capture) -> Result<void> {
        Result<pcap::PacketReplaceOutcome> outcome =
            pcap::replace_in_packet(capture, packet_number, hex, find, replace, case_sensitive, repair_checksums);
        if (!outcome) return fail(std::move(outcome.error()));
        // Zero replacements stored nothing; saying so beats answering with an unchanged snapshot.
        if (!outcome->replaced) {
          return fail(fmt::format("Pattern `{}` was not found in packet #{}.", find, packet_number),
                      ErrorKind::NotFound);
        }
        return {};
      });
}

Result<SessionSnapshot> handle_apply_field_edits(WorkerState& state, std::uint64_t packet_number,
                                                 const PacketFieldEdits& edits, const ViewParams& view) {
  return change_then_snapshot(state, selecting(view, packet_number), [&](const pcap::IndexedCapture& capture) {
    return pcap::apply_field_edits(capture, packet_number, edits);
  });
}

}  // namespace tindral
