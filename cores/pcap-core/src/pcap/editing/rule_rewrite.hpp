// Rewrite rule application and its dry run: one dispatch over the sixteen rewrite kinds prepares each kind's
// arguments (with their exact failure texts) and builds its map before any packet is read, then runs the kind's
// byte-level kernel over every packet the filter selects, dropped ones included, in ascending packet number.
// Applying stores each changed packet through store_edited_packet; the dry run keeps the edited bytes to itself
// and merges every outcome into a running preview. Because both go through the same dispatch, preparation order,
// texts and kernels cannot drift apart.
//
// Sections: Dispatch · Prepared kernels.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "pcap/editing/anonymization_collect.hpp"

#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/edit_action.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/model/rule_preview.hpp"

namespace pcap {

// [SECTION] Dispatch

// True for the sixteen kinds whose rules edit packet bytes (rewrite_ipv4 ... repair_checksums).
bool is_rewrite_kind(EditActionKind kind) noexcept;

// Apply stores changed packets; DryRun only merges outcomes; ApplyWithPreview does both in one pass, giving the
// rebuild a rule's preview at its place in the pipeline together with its effect (the kernels are deterministic,
// so the outcomes are those a separate dry run would give).
enum class RewriteMode { Apply, DryRun, ApplyWithPreview };

// The shared dispatch: none at once, without any query, for a kind that is not a rewrite kind; else the
// running preview of the pass (its summary set unless the mode is Apply). Argument failures
// (invalid-input errors: "IPv4 rewrite addresses must be valid IPv4", the prefix, MAC and hex texts) come before
// any packet is read; a failure of the target query, a map, a packet read or a store ends the pass at once.
Result<std::optional<PcapRulePreview>> run_rewrite_rule(const std::filesystem::path& source_path,
                                                        SqliteConnection& conn, const PcapEditAction& action,
                                                        const PacketFilter& filter, RewriteMode mode);

// Applies a rewrite rule on the caller's connection and transaction: true when the action is a rewrite kind and
// the pass ran to its end; false for every other kind, and then nothing was read or written. Packets stored
// before a failure stay inside the caller's transaction for its rollback.
Result<bool> apply_rewrite_rule(const std::filesystem::path& source_path, SqliteConnection& conn,
                                const PcapEditAction& action, const PacketFilter& filter);

// The dry run of a rewrite rule: none for a kind that is not a rewrite kind (no query), else the preview with
// matchingPackets the number of targets, every outcome merged by add_packet_outcome (at most 20 warnings) and
// the summary: "edit-plan.summary.anonymizeIpv4Applied" with "endpoints" and "count" for anonymize_ipv4, else
// summarize_edit_action with matchingPackets. Never writes.
Result<std::optional<PcapRulePreview>> preview_rewrite_rule(const std::filesystem::path& source_path,
                                                            SqliteConnection& conn, const PcapEditAction& action,
                                                            const PacketFilter& filter);

// [SECTION] Prepared kernels

// A rewrite kind's byte-level kernel: edits the packet's bytes in place and says what it did.
using RewriteKernel =
    std::function<PacketRewriteOutcome(std::uint64_t packet_number, std::uint32_t link_type, std::span<std::uint8_t>)>;

// A rule's kernel prepared as the dispatch prepares it (arguments parsed, map built), for a caller that runs it
// over packets it holds itself. finish_preview, when set, gives the preview the kind's own summary once every
// outcome is merged.
struct PreparedRewrite {
  RewriteKernel kernel;
  std::function<void(PcapRulePreview&)> finish_preview;
};

// The prepared kernel of a rewrite kind other than replace_payload (whose pass is find and replace's own), with
// any anonymisation map built over the packets `targets` gives, or from `gathered` when it holds the action's
// family (then `targets` is not walked); none for every other kind. Fails with the argument errors of
// run_rewrite_rule, in the same order, or the walk's first error.
Result<std::optional<PreparedRewrite>> prepare_rewrite_kernel(const PcapEditAction& action,
                                                             const TargetBytesWalk& targets,
                                                             const AnonymizationAddresses* gathered = nullptr);

// Sets the summary of a preview that a prepared kernel's pass merged (matchingPackets counted), exactly as
// run_rewrite_rule sets it.
void finish_rewrite_preview(const PcapEditAction& action, const PreparedRewrite& prepared, PcapRulePreview& preview);

}  // namespace pcap
