// Rewrite rule application and its dry run (see rule_rewrite.hpp for the contracts).
//
// Sections: Pass · Dispatch.
#include "pcap/editing/rule_rewrite.hpp"

#include <memory>
#include <string>
#include <vector>

#include "pcap/editing/address_rewrite.hpp"
#include "pcap/editing/anonymization_collect.hpp"
#include "pcap/editing/checksums.hpp"
#include "pcap/editing/edited_store.hpp"
#include "pcap/editing/find_replace.hpp"
#include "pcap/editing/header_rewrite.hpp"
#include "pcap/editing/scrub.hpp"
#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/index/store/packet_bytes.hpp"
#include "pcap/index/store/rule_storage.hpp"
#include "pcap/index/store/search.hpp"
#include "pcap/model/action_summary.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {
namespace {

// [SECTION] Pass

// One kernel over the filter's targets. Applying stores the changed packets; the dry run merges every outcome.
Result<PcapRulePreview> rewrite_pass(const std::filesystem::path& source_path, SqliteConnection& conn,
                                     const PacketFilter& filter, RewriteMode mode, const RewriteKernel& kernel) {
  // matchingPackets is counted in every mode, while the merged outcomes are added only when a
  // preview is wanted. After a plain Apply the result therefore holds the target count and no
  // summary.
  PcapRulePreview running;
  EffectivePacketReader reader(source_path);
  auto walked = for_each_rewrite_target(conn, filter, [&](StoredPacketRecord& record) -> Result<void> {
    ++running.matchingPackets;
    auto bytes = reader.take(record);
    if (!bytes) return fail(bytes.error());
    // The kernel edits the buffer in place whatever the mode. A dry run stays without effect
    // because the edited buffer is simply dropped at the end of this callback.
    PacketRewriteOutcome outcome =
        kernel(static_cast<std::uint64_t>(record.packet_number), record.link_type, std::span<std::uint8_t>(*bytes));
    // Both values are copied out now because the outcome may be moved into the preview below, and
    // storing still needs them afterwards.
    const bool changed = outcome.changed;
    const std::uint64_t repairs = outcome.checksum_repairs;
    if (mode != RewriteMode::Apply) add_packet_outcome(running, std::move(outcome));
    // Unchanged packets are not stored, so a rule that matches 50 packets and alters 8 makes 8
    // store calls. The store's result is returned to the walk, so a failed store ends the pass.
    if (mode != RewriteMode::DryRun && changed) return store_edited_packet(conn, record, std::move(*bytes), repairs, false);
    return {};
  });
  if (!walked) return fail(walked.error());
  return running;
}

using net::text_bytes;

// The search and replacement of a payload rule as raw bytes, whichever notation the rule used. An
// empty replacement is a valid value.
struct ReplaceBytes {
  std::vector<std::uint8_t> find;
  std::vector<std::uint8_t> replacement;
};

// Text is taken as written, so the find string 0d0a means four characters in text mode and two
// bytes in hex mode. In hex mode the find string is parsed first, so its error wins when both
// strings are malformed.
Result<ReplaceBytes> prepare_replace_bytes(const action::ReplacePayload& replace) {
  if (!replace.is_hex) return ReplaceBytes{text_bytes(replace.find), text_bytes(replace.replace)};
  auto find = parse_hex_payload(replace.find);
  if (!find) return fail(find.error());
  // A blank hex replacement becomes an empty byte list without going through the hex parser, whose
  // failure would otherwise end the rule.
  if (text::trim_white_space(replace.replace).empty()) return ReplaceBytes{std::move(*find), {}};
  auto replacement = parse_hex_payload(replace.replace);
  if (!replacement) return fail(replacement.error());
  return ReplaceBytes{std::move(*find), std::move(*replacement)};
}

constexpr const char* kDefaultAnonymizationPrefix = "10.77.0.0/16";

// [SECTION] Dispatch

using Preview = std::optional<PcapRulePreview>;
using Prepared = std::optional<PreparedRewrite>;

// A kernel with no summary of its own: run_rewrite_rule and the rebuild give it summarize_edit_action's.
template <class Kernel>
Prepared plain(Kernel&& kernel) {
  // The empty second member is what makes finish_rewrite_preview fall back to the general summary.
  return PreparedRewrite{RewriteKernel(std::forward<Kernel>(kernel)), {}};
}

// The addresses of one family: the gathered ones when they hold it, else `own`, filled by one walk of the targets.
Result<const AnonymizationAddresses*> family_addresses(const TargetBytesWalk& targets,
                                                       const AnonymizationAddresses* gathered, unsigned family,
                                                       AnonymizationAddresses& own) {
  // The family bit says that the addresses were gathered, not that some were found, so an empty
  // list with its bit set still avoids a second walk. The returned pointer refers either to
  // `gathered` or to the caller's `own`, so both must outlive its use.
  if (gathered && (gathered->families & family) != 0) return gathered;
  auto walked = collect_anonymization_addresses(targets, family);
  if (!walked) return fail(walked.error());
  own = std::move(*walked);
  return &own;
}

// Parses the arguments and builds any map once, so the kernels repeat neither for each packet.
// Only the three anonymising kinds may walk `targets`. The kernels run after this function has
// returned, so they capture their values or a shared map, never a reference to `act` or to a
// local.
Result<Prepared> prepare(const PcapEditAction& act, const TargetBytesWalk& targets,
                         const AnonymizationAddresses* gathered) {
  switch (edit_action_kind(act)) {
    case EditActionKind::RewriteIpv4: {
      const auto& a = std::get<action::RewriteIpv4>(act);
      auto from = parse_ipv4_rewrite_address(a.from);
      if (!from) return fail(from.error());
      auto to = parse_ipv4_rewrite_address(a.to);
      if (!to) return fail(to.error());
      return plain([from = *from, to = *to](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_ipv4_in_packet(n, lt, b, from, to);
      });
    }
    case EditActionKind::AnonymizeIpv4: {
      const auto& a = std::get<action::AnonymizeIpv4>(act);
      // The prefix is parsed before the addresses are collected, so a bad one fails without
      // walking the packets.
      auto prefix = parse_anonymization_prefix(a.prefix ? std::optional<std::string_view>(*a.prefix)
                                                        : std::optional<std::string_view>(kDefaultAnonymizationPrefix));
      if (!prefix) return fail(prefix.error());
      AnonymizationAddresses own;
      auto addresses = family_addresses(targets, gathered, kAnonymizeIpv4, own);
      if (!addresses) return fail(addresses.error());
      // The kernel and the summary callback share this one table, and copying either std::function
      // copies a pointer instead of the table. It is const because it must stay the same for the
      // whole pass, so that an address maps alike in every packet.
      auto map = std::make_shared<const Ipv4AnonymizationTable>(build_ipv4_anonymization_table((*addresses)->ipv4, *prefix));
      return PreparedRewrite{[map](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
                               return anonymize_ipv4_in_packet(n, lt, b, *map);
                             },
                             [map](PcapRulePreview& preview) {
                               // Runs after the pass, when matchingPackets is final. With a table
                               // of 3 entries and 40 targets, "endpoints" is 3 and "count" is 40,
                               // even if fewer packets were changed.
                               preview.summary.key = "edit-plan.summary.anonymizeIpv4Applied";
                               preview.summary.params["endpoints"] = std::to_string(map->size());
                               preview.summary.params["count"] = std::to_string(preview.matchingPackets);
                             }};
    }
    case EditActionKind::RewriteMac: {
      const auto& a = std::get<action::RewriteMac>(act);
      auto from = parse_mac_address(a.from);
      if (!from) return fail(from.error());
      auto to = parse_mac_address(a.to);
      if (!to) return fail(to.error());
      return plain([from = *from, to = *to](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_mac_in_frame(n, lt, b, from, to);
      });
    }
    case EditActionKind::RewritePort: {
      const auto& a = std::get<action::RewritePort>(act);
      return plain([protocol = a.protocol, from = a.from, to = a.to](std::uint64_t n, std::uint32_t lt,
                                                                     std::span<std::uint8_t> b) {
        // The view is made anew on each call from the string this closure owns. A view captured
        // beside that string could be left pointing into another closure once the std::function is
        // copied or moved.
        const std::optional<std::string_view> p = protocol ? std::optional<std::string_view>(*protocol) : std::nullopt;
        return rewrite_ports_in_packet(n, lt, b, p, from, to);
      });
    }
    case EditActionKind::RewriteVlan: {
      const auto& a = std::get<action::RewriteVlan>(act);
      // The action is copied whole, so its optional parts reach the kernel exactly as the rule set
      // them.
      return plain([a](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_vlan_tag(n, lt, b, a.vlan_id, a.priority);
      });
    }
    case EditActionKind::RewriteIpv4Field: {
      const auto& a = std::get<action::RewriteIpv4Field>(act);
      return plain([a](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_ipv4_fields_in_packet(n, lt, b, a.ttl, a.dscp, a.ecn);
      });
    }
    case EditActionKind::RewriteTcpFlags: {
      const auto& a = std::get<action::RewriteTcpFlags>(act);
      return plain([a](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_tcp_flags_in_packet(n, lt, b, a.flags);
      });
    }
    // No summary callback is attached here, unlike for IPv4, so the preview gets the general
    // summary with the target count. The addresses live in `own` or in `gathered` just long enough
    // to build the table.
    case EditActionKind::AnonymizeMac: {
      AnonymizationAddresses own;
      auto addresses = family_addresses(targets, gathered, kAnonymizeMac, own);
      if (!addresses) return fail(addresses.error());
      auto map = std::make_shared<const MacAnonymizationTable>(build_mac_anonymization_table((*addresses)->mac));
      // The packet number is left unnamed because this kernel, like the IPv6 one, does not pass it
      // on.
      return plain([map](std::uint64_t, std::uint32_t lt, std::span<std::uint8_t> b) {
        return anonymize_macs_in_frame(lt, b, *map);
      });
    }
    case EditActionKind::AnonymizeIpv6: {
      AnonymizationAddresses own;
      auto addresses = family_addresses(targets, gathered, kAnonymizeIpv6, own);
      if (!addresses) return fail(addresses.error());
      auto map = std::make_shared<const Ipv6AnonymizationTable>(build_ipv6_anonymization_table((*addresses)->ipv6));
      return plain([map](std::uint64_t, std::uint32_t lt, std::span<std::uint8_t> b) {
        return anonymize_ipv6_in_packet(lt, b, *map);
      });
    }
    case EditActionKind::ScrubHttpSecrets:
      return plain([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return scrub_http_secrets_in_packet(n, lt, b);
      });
    case EditActionKind::ScrubDnsNames:
      return plain([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return scrub_dns_names_in_packet(n, lt, b);
      });
    case EditActionKind::ScrubTlsSni:
      return plain([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return scrub_tls_sni_in_packet(n, lt, b);
      });
    case EditActionKind::ScrubPayloadPattern: {
      const auto& a = std::get<action::ScrubPayloadPattern>(act);
      // The pattern is turned into bytes once and owned by the kernel, so the same bytes are
      // compared in every packet.
      return plain([pattern = text_bytes(a.pattern), case_sensitive = a.case_sensitive,
                    replacement = a.replacement_byte](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return scrub_pattern_in_packet(n, lt, b, pattern, case_sensitive, replacement);
      });
    }
    case EditActionKind::ZeroPayloads:
      return plain([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return zero_payload_in_packet(n, lt, b);
      });
    case EditActionKind::RepairChecksums:
      return plain([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return repair_checksums_in_packet(n, lt, b);
      });
    // None means that there is no kernel to run, which differs from an error. Payload replacement
    // would land here too, so both callers deal with that kind before they call.
    default:
      return Prepared();
  }
}

// Payload replacement has a dry run and an apply of its own (find_replace.cpp).
Result<Preview> run_replace(const std::filesystem::path& path, SqliteConnection& conn,
                            const action::ReplacePayload& a, const PacketFilter& filter, RewriteMode mode) {
  auto bytes = prepare_replace_bytes(a);
  if (!bytes) return fail(bytes.error());
  // The preview starts engaged, not empty, because apply_rewrite_rule takes a present value as
  // proof that the rewrite ran. In Apply mode it is returned with default counts, so those say
  // nothing about the packets.
  Preview preview = PcapRulePreview{};
  // The dry run must come before the apply: afterwards the stored bytes would already hold the
  // replacement, and the search would count something else. ApplyWithPreview therefore makes two
  // calls here, where the other kinds need one pass.
  if (mode != RewriteMode::Apply) {
    auto dry = preview_payload_replace(path, conn, filter, bytes->find, bytes->replacement, a.case_sensitive);
    if (!dry) return fail(dry.error());
    preview = std::move(*dry);
  }
  if (mode != RewriteMode::DryRun) {
    auto applied = apply_payload_replace(path, conn, filter, bytes->find, bytes->replacement, a.case_sensitive);
    if (!applied) return fail(applied.error());
  }
  return preview;
}

Result<Preview> dispatch(const std::filesystem::path& path, SqliteConnection& conn, const PcapEditAction& act,
                         const PacketFilter& filter, RewriteMode mode) {
  // Payload replacement branches off first, since prepare has no kernel for it.
  if (const auto* replace = std::get_if<action::ReplacePayload>(&act)) return run_replace(path, conn, *replace, filter, mode);
  // No gathered addresses are passed, so an anonymising rule walks its targets here and again in
  // rewrite_pass. The whole map has to exist before the first packet is edited.
  auto prepared = prepare(act, index_target_bytes(path, conn, filter), nullptr);
  if (!prepared) return fail(prepared.error());
  if (!*prepared) return Preview();
  auto pass = rewrite_pass(path, conn, filter, mode, (*prepared)->kernel);
  if (!pass) return fail(pass.error());
  // Apply discards the preview's content, so no summary is built for it.
  if (mode != RewriteMode::Apply) finish_rewrite_preview(act, **prepared, *pass);
  return Preview(std::move(*pass));
}

}  // namespace

Result<std::optional<PreparedRewrite>> prepare_rewrite_kernel(const PcapEditAction& action,
                                                             const TargetBytesWalk& targets,
                                                             const AnonymizationAddresses* gathered) {
  const EditActionKind kind = edit_action_kind(action);
  // Payload replacement is a rewrite kind without a kernel, so it is excluded by name; a caller
  // that gets none for it must use run_rewrite_rule.
  if (!is_rewrite_kind(kind) || kind == EditActionKind::ReplacePayload) return Prepared();
  return prepare(action, targets, gathered);
}

void finish_rewrite_preview(const PcapEditAction& action, const PreparedRewrite& prepared, PcapRulePreview& preview) {
  // The kind's own summary goes first and the general one fills in only when the key is still
  // empty. In the reverse order the general summary would be built for nothing and then partly
  // overwritten.
  if (prepared.finish_preview) prepared.finish_preview(preview);
  if (preview.summary.key.empty()) preview.summary = summarize_edit_action(action, preview.matchingPackets);
}

// Lists the kinds that leave packet bytes alone and treats every other one as a rewrite. A new
// kind that edits no bytes must be added here; otherwise it counts as a rewrite, finds no kernel
// in prepare and gives none.
bool is_rewrite_kind(EditActionKind kind) noexcept {
  switch (kind) {
    case EditActionKind::DropMatching:
    case EditActionKind::KeepOnlyMatching:
    case EditActionKind::ExtractMatching:
    case EditActionKind::DuplicatePacket:
    case EditActionKind::InsertDelay:
    case EditActionKind::TrimRange:
    case EditActionKind::TimestampScale:
    case EditActionKind::AnnotatePacket:
      return false;
    default:
      return true;
  }
}

Result<std::optional<PcapRulePreview>> run_rewrite_rule(const std::filesystem::path& source_path,
                                                        SqliteConnection& conn, const PcapEditAction& action,
                                                        const PacketFilter& filter, RewriteMode mode) {
  // Checked before dispatch so that other kinds return without building a target walk.
  if (!is_rewrite_kind(edit_action_kind(action))) return Preview();
  auto result = dispatch(source_path, conn, action, filter, mode);
  // This serves payload replacement, whose path does not go through finish_rewrite_preview. A
  // summary that is already set is kept, which protects the IPv4 anonymisation one.
  if (result && *result && mode != RewriteMode::Apply && (*result)->summary.key.empty()) {
    (*result)->summary = summarize_edit_action(action, (*result)->matchingPackets);
  }
  return result;
}

Result<bool> apply_rewrite_rule(const std::filesystem::path& source_path, SqliteConnection& conn,
                                const PcapEditAction& action, const PacketFilter& filter) {
  auto ran = run_rewrite_rule(source_path, conn, action, filter, RewriteMode::Apply);
  if (!ran) return fail(ran.error());
  // The value says that the kind was handled, not that a packet changed: a rewrite whose filter
  // selects nothing still gives true. A caller can use false to try the non-rewrite handling.
  return ran->has_value();
}

Result<std::optional<PcapRulePreview>> preview_rewrite_rule(const std::filesystem::path& source_path,
                                                            SqliteConnection& conn, const PcapEditAction& action,
                                                            const PacketFilter& filter) {
  // DryRun is what keeps this from writing, since the preparation and the kernels are the ones an
  // apply uses.
  return run_rewrite_rule(source_path, conn, action, filter, RewriteMode::DryRun);
}

}  // namespace pcap
