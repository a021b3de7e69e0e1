// Rewrite rule application and its dry run (see rule_rewrite.hpp for the contracts).
//
// Sections: Pass · Dispatch.
#include "pcap/editing/rule_rewrite.hpp"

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
#include "pcap/text/utf8.hpp"

namespace pcap {
namespace {

// [SECTION] Pass

// One kernel over the filter's targets. The kernel is called as kernel(packet_number, link_type, bytes) and
// edits the bytes in place. Applying stores the changed packets; the dry run merges every outcome.
template <class Kernel>
Result<PcapRulePreview> rewrite_pass(const std::filesystem::path& source_path, SqliteConnection& conn,
                                     const PacketFilter& filter, RewriteMode mode, Kernel&& kernel) {
  PcapRulePreview running;
  EffectivePacketReader reader(source_path);
  auto walked = for_each_rewrite_target(conn, filter, [&](StoredPacketRecord& record) -> Result<void> {
    ++running.matchingPackets;
    auto bytes = reader.take(record);
    if (!bytes) return fail(bytes.error());
    PacketRewriteOutcome outcome =
        kernel(static_cast<std::uint64_t>(record.packet_number), record.link_type, std::span<std::uint8_t>(*bytes));
    const bool changed = outcome.changed;
    const std::uint64_t repairs = outcome.checksum_repairs;
    if (mode != RewriteMode::Apply) add_packet_outcome(running, std::move(outcome));
    if (mode != RewriteMode::DryRun && changed) return store_edited_packet(conn, record, std::move(*bytes), repairs, false);
    return {};
  });
  if (!walked) return fail(walked.error());
  return running;
}

std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct ReplaceBytes {
  std::vector<std::uint8_t> find;
  std::vector<std::uint8_t> replacement;
};

Result<ReplaceBytes> prepare_replace_bytes(const action::ReplacePayload& replace) {
  if (!replace.is_hex) return ReplaceBytes{text_bytes(replace.find), text_bytes(replace.replace)};
  auto find = parse_hex_payload(replace.find);
  if (!find) return fail(find.error());
  if (text::trim_white_space(replace.replace).empty()) return ReplaceBytes{std::move(*find), {}};
  auto replacement = parse_hex_payload(replace.replace);
  if (!replacement) return fail(replacement.error());
  return ReplaceBytes{std::move(*find), std::move(*replacement)};
}

constexpr const char* kDefaultAnonymizationPrefix = "10.77.0.0/16";

// [SECTION] Dispatch

using Preview = std::optional<PcapRulePreview>;

Result<Preview> wrap(Result<PcapRulePreview> pass) {
  if (!pass) return fail(pass.error());
  return Preview(std::move(*pass));
}

Result<Preview> dispatch(const std::filesystem::path& path, SqliteConnection& conn, const PcapEditAction& act,
                         const PacketFilter& filter, RewriteMode mode) {
  const auto pass = [&](auto&& kernel) { return wrap(rewrite_pass(path, conn, filter, mode, kernel)); };
  switch (edit_action_kind(act)) {
    case EditActionKind::RewriteIpv4: {
      const auto& a = std::get<action::RewriteIpv4>(act);
      auto from = parse_ipv4_rewrite_address(a.from);
      if (!from) return fail(from.error());
      auto to = parse_ipv4_rewrite_address(a.to);
      if (!to) return fail(to.error());
      return pass([&](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_ipv4_in_packet(n, lt, b, *from, *to);
      });
    }
    case EditActionKind::AnonymizeIpv4: {
      const auto& a = std::get<action::AnonymizeIpv4>(act);
      auto prefix = parse_anonymization_prefix(a.prefix ? std::optional<std::string_view>(*a.prefix)
                                                        : std::optional<std::string_view>(kDefaultAnonymizationPrefix));
      if (!prefix) return fail(prefix.error());
      auto map = collect_ipv4_anonymization_map(path, conn, filter, *prefix);
      if (!map) return fail(map.error());
      auto result = pass([&](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return anonymize_ipv4_in_packet(n, lt, b, *map);
      });
      if (result && mode != RewriteMode::Apply) {
        PcapRulePreview& preview = **result;
        preview.summary.key = "edit-plan.summary.anonymizeIpv4Applied";
        preview.summary.params["endpoints"] = std::to_string(map->size());
        preview.summary.params["count"] = std::to_string(preview.matchingPackets);
      }
      return result;
    }
    case EditActionKind::RewriteMac: {
      const auto& a = std::get<action::RewriteMac>(act);
      auto from = parse_mac_address(a.from);
      if (!from) return fail(from.error());
      auto to = parse_mac_address(a.to);
      if (!to) return fail(to.error());
      return pass([&](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_mac_in_frame(n, lt, b, *from, *to);
      });
    }
    case EditActionKind::RewritePort: {
      const auto& a = std::get<action::RewritePort>(act);
      const std::optional<std::string_view> protocol =
          a.protocol ? std::optional<std::string_view>(*a.protocol) : std::nullopt;
      return pass([&](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_ports_in_packet(n, lt, b, protocol, a.from, a.to);
      });
    }
    case EditActionKind::RewriteVlan: {
      const auto& a = std::get<action::RewriteVlan>(act);
      return pass([&](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_vlan_tag(n, lt, b, a.vlan_id, a.priority);
      });
    }
    case EditActionKind::RewriteIpv4Field: {
      const auto& a = std::get<action::RewriteIpv4Field>(act);
      return pass([&](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_ipv4_fields_in_packet(n, lt, b, a.ttl, a.dscp, a.ecn);
      });
    }
    case EditActionKind::RewriteTcpFlags: {
      const auto& a = std::get<action::RewriteTcpFlags>(act);
      return pass([&](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return rewrite_tcp_flags_in_packet(n, lt, b, a.flags);
      });
    }
    case EditActionKind::AnonymizeMac: {
      auto map = collect_mac_anonymization_map(path, conn, filter);
      if (!map) return fail(map.error());
      return pass([&](std::uint64_t, std::uint32_t lt, std::span<std::uint8_t> b) {
        return anonymize_macs_in_frame(lt, b, *map);
      });
    }
    case EditActionKind::AnonymizeIpv6: {
      auto map = collect_ipv6_anonymization_map(path, conn, filter);
      if (!map) return fail(map.error());
      return pass([&](std::uint64_t, std::uint32_t lt, std::span<std::uint8_t> b) {
        return anonymize_ipv6_in_packet(lt, b, *map);
      });
    }
    case EditActionKind::ScrubHttpSecrets:
      return pass([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return scrub_http_secrets_in_packet(n, lt, b);
      });
    case EditActionKind::ScrubDnsNames:
      return pass([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return scrub_dns_names_in_packet(n, lt, b);
      });
    case EditActionKind::ScrubTlsSni:
      return pass([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return scrub_tls_sni_in_packet(n, lt, b);
      });
    case EditActionKind::ScrubPayloadPattern: {
      const auto& a = std::get<action::ScrubPayloadPattern>(act);
      const std::span<const std::uint8_t> pattern(reinterpret_cast<const std::uint8_t*>(a.pattern.data()),
                                                  a.pattern.size());
      return pass([&](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return scrub_pattern_in_packet(n, lt, b, pattern, a.case_sensitive, a.replacement_byte);
      });
    }
    case EditActionKind::ReplacePayload: {
      const auto& a = std::get<action::ReplacePayload>(act);
      auto bytes = prepare_replace_bytes(a);
      if (!bytes) return fail(bytes.error());
      Preview preview = PcapRulePreview{};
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
    case EditActionKind::ZeroPayloads:
      return pass([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return zero_payload_in_packet(n, lt, b);
      });
    case EditActionKind::RepairChecksums:
      return pass([](std::uint64_t n, std::uint32_t lt, std::span<std::uint8_t> b) {
        return repair_checksums_in_packet(n, lt, b);
      });
    default:
      return Preview();
  }
}

}  // namespace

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
  if (!is_rewrite_kind(edit_action_kind(action))) return Preview();
  auto result = dispatch(source_path, conn, action, filter, mode);
  if (result && *result && mode != RewriteMode::Apply && (*result)->summary.key.empty()) {
    (*result)->summary = summarize_edit_action(action, (*result)->matchingPackets);
  }
  return result;
}

Result<bool> apply_rewrite_rule(const std::filesystem::path& source_path, SqliteConnection& conn,
                                const PcapEditAction& action, const PacketFilter& filter) {
  auto ran = run_rewrite_rule(source_path, conn, action, filter, RewriteMode::Apply);
  if (!ran) return fail(ran.error());
  return ran->has_value();
}

Result<std::optional<PcapRulePreview>> preview_rewrite_rule(const std::filesystem::path& source_path,
                                                            SqliteConnection& conn, const PcapEditAction& action,
                                                            const PacketFilter& filter) {
  return run_rewrite_rule(source_path, conn, action, filter, RewriteMode::DryRun);
}

}  // namespace pcap
