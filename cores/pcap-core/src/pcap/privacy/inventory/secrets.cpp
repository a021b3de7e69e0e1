// The secrets scan's driver, its recording and its report. The matcher is in secrets_payload.cpp.
//
// Sections: Kinds · State · Scan.
#include "pcap/privacy/inventory/secrets.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <variant>

#include "pcap/editing/address_rewrite.hpp"
#include "pcap/editing/scrub_text.hpp"
#include "pcap/index/store/filter_sql.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "pcap/model/edit_action.hpp"
#include "pcap/privacy/inventory/builder.hpp"
#include "pcap/capture/packet_reader.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

// [SECTION] Kinds

namespace {

// Plain aggregate filled by position in the table below, so the three members must keep this
// order; all are string views, and a swap would still compile.
struct LeakKindTexts {
  std::string_view name;
  std::string_view key;
  std::string_view label;
};

// Indexed by the numeric value of LeakKind, so the rows must stand in enum order: LeakKind::Ipv4
// is 7 and reads the eighth row. A row left out at the end would still compile and give three
// empty texts.
constexpr std::array<LeakKindTexts, kLeakKindCount> kLeakKindTexts = {{
    {"http_auth", "secret.http_auth", "HTTP Auth / API Keys"},
    {"http_cookie", "secret.http_cookie", "HTTP Cookies"},
    {"bearer_key", "secret.bearer_key", "Bearer / JWT / API Keys"},
    {"email", "secret.email", "Email Addresses"},
    {"http_host", "secret.http_host", "HTTP Host Headers"},
    {"tls_sni", "secret.tls_sni", "TLS SNI Hostnames"},
    {"dns_host", "secret.dns_host", "DNS Hostnames"},
    {"ipv4", "secret.ipv4", "IPv4 Addresses"},
    {"ipv6", "secret.ipv6", "IPv6 Addresses"},
    {"mac", "secret.mac", "MAC Addresses"},
}};

// The remainder keeps a value cast from outside the enum within the kind arrays: 12 would land on
// index 2 instead of reading past the end.
std::size_t kind_index(LeakKind kind) noexcept { return static_cast<std::size_t>(kind) % kLeakKindCount; }

}  // namespace

std::string_view leak_kind_name(LeakKind kind) noexcept { return kLeakKindTexts[kind_index(kind)].name; }
std::string_view leak_kind_message_key(LeakKind kind) noexcept { return kLeakKindTexts[kind_index(kind)].key; }
std::string_view leak_kind_label(LeakKind kind) noexcept { return kLeakKindTexts[kind_index(kind)].label; }

// [SECTION] State

void record_leak(SecretsScanState& state, LeakRecord leak) {
  const std::size_t k = kind_index(leak.kind);
  // Right only while a packet's leaks arrive together: leaks of packets 7, 7, 9 count two packets,
  // but a 7 after the 9 would be counted again. The optional starts empty, so a packet numbered 0
  // is counted too.
  if (state.last_leak_packet != leak.packet_number) {
    saturating_increment(state.packets_with_leaks);
    state.last_leak_packet = leak.packet_number;
  }
  saturating_increment(state.occurrences[k]);
  // Kept per kind, because a packet already counted as leaking may still hold the first leak of
  // another kind.
  if (state.last_kind_packet[k] != leak.packet_number) {
    saturating_increment(state.packets[k]);
    state.last_kind_packet[k] = leak.packet_number;
  }
  std::vector<LeakRecord>& examples = state.examples[k];
  // Once the examples are full the text comparison is skipped, so a kind with many leaks costs at
  // most a handful of comparisons per leak.
  if (examples.size() < kLeakExamplesPerKind) {
    bool held = false;
    for (const LeakRecord& example : examples) held = held || example.text == leak.text;
    if (!held) examples.push_back(leak);
  }
  // The move must come last: the example above is a copy of the same record. Past the list's limit
  // the record is dropped, though its occurrence is already counted.
  if (state.leaks.size() < kListedLeaks) state.leaks.push_back(std::move(leak));
}

// Moves the examples and the leak list out of the state, which must not be recorded into
// afterwards.
SecretsScanReport finish_secrets_scan(SecretsScanState&& state) {
  SecretsScanReport report;
  report.kinds.reserve(kLeakKindCount);
  for (std::size_t k = 0; k < kLeakKindCount; ++k) {
    report.kinds.push_back(LeakKindSummary{std::move(state.examples[k]), state.occurrences[k], state.packets[k],
                                           static_cast<LeakKind>(k)});
    report.total_leaks = saturating_add(report.total_leaks, state.occurrences[k]);
  }
  report.leaks = std::move(state.leaks);
  report.packets_scanned = state.packets_scanned;
  report.packets_with_leaks = state.packets_with_leaks;
  report.undecodable_packets = state.undecodable_packets;
  return report;
}

std::string truncated_token_text(std::string_view value) {
  constexpr std::size_t kLongest = 28;
  // The limit is in Unicode scalar values, not bytes, so a multi-byte character counts once. A
  // text of 28 stays whole; one of 40 becomes 27 plus the ellipsis, again 28.
  if (text::scalar_value_count(value) <= kLongest) return std::string(value);
  std::string cut = truncate_chars(value, kLongest - 1);
  cut += "\u2026";
  return cut;
}

SecretsVerdict secrets_scan_verdict(const SecretsScanReport& report, std::uint64_t unresolved_packets) noexcept {
  // Tested first, so a leak outweighs any number of uninspected packets.
  if (report.total_leaks > 0) return SecretsVerdict::LeaksRemain;
  const std::uint64_t uninspected = uninspected_packets(report, unresolved_packets);
  if (uninspected == 0) return SecretsVerdict::Clean;
  // With 10 packets scanned, 10 uninspected give NotInspected and 3 give CleanOnInspectedPackets.
  // The comparison is >= because the caller's unresolved count is independent of this scan and may
  // exceed its packets.
  return report.packets_scanned > 0 && uninspected >= report.packets_scanned ? SecretsVerdict::NotInspected
                                                                             : SecretsVerdict::CleanOnInspectedPackets;
}

std::uint64_t uninspected_packets(const SecretsScanReport& report, std::uint64_t unresolved_packets) noexcept {
  // A sum would count a packet twice when both sides note it: 4 and 6 give 6, not 10.
  return std::max(report.undecodable_packets, unresolved_packets);
}

// [SECTION] Scan

namespace {

// The /16 prefixes that the enabled IPv4 anonymisers of the index write. A rule whose action does not read
// fails the scan; a prefix that does not parse writes nothing and so excludes nothing.
Result<std::vector<std::array<std::uint8_t, 2>>> read_anonymized_ipv4_prefixes(SqliteConnection& conn) {
  auto stmt = conn.prepare("select action_json from edit_rules where enabled!=0 order by created_at_ms,id");
  if (!stmt) return fail(stmt.error());
  std::vector<std::array<std::uint8_t, 2>> prefixes;
  for (;;) {
    auto more = sqlite_rows_advance(*stmt);
    if (!more) return fail(more.error());
    if (!*more) return prefixes;
    auto text = column_text(*stmt, 0);
    if (!text) return fail(text.error());
    auto action = deserialize_edit_action(std::string_view(*text));
    // An unreadable action is reported as a conversion error of text column 0, the only column
    // selected, with the parser's message.
    if (!action) return fail(column_conversion_error("Text", 0, action.error().message));
    const auto* anonymize = std::get_if<action::AnonymizeIpv4>(&*action);
    if (!anonymize) continue;
    // The view borrows the action's string, so it must be used before this iteration ends. An
    // absent prefix is passed on as an empty optional, leaving that case to the parser.
    std::optional<std::string_view> prefix_text;
    if (anonymize->prefix) prefix_text = *anonymize->prefix;
    if (auto prefix = parse_anonymization_prefix(prefix_text)) prefixes.push_back(*prefix);
  }
}

}  // namespace

Result<SecretsScanReport> scan_secrets(const IndexedCapture& capture, const std::optional<PacketFilter>& filter) {
  return scan_secrets(capture, filter, SecretsScanOptions{});
}

Result<SecretsScanReport> scan_secrets(const IndexedCapture& capture, const std::optional<PacketFilter>& filter,
                                       const SecretsScanOptions& options) {
  auto conn = sqlite_open_connection(capture.index_path);
  if (!conn) return fail(conn.error());
  if (auto r = ensure_index_schema(*conn); !r) return fail(r.error());
  auto resolution = read_timestamp_resolution(*conn);
  if (!resolution) return fail(resolution.error());
  FilterSql where;
  if (filter) where = packet_filter_sql(*filter, *resolution);
  SecretsScanState state;
  // In a scan of the capture as opened, an original address may happen to lie in an anonymiser's
  // range and must still count, so the list stays empty.
  if (!options.as_opened) {
    auto prefixes = read_anonymized_ipv4_prefixes(*conn);
    if (!prefixes) return fail(prefixes.error());
    state.anonymized_ipv4_prefixes = std::move(*prefixes);
  }
  state.residual = options.residual;
  state.collected = options.collect;
  // Opened before any row is read, so a missing capture file fails the scan even when every row
  // has an edited payload.
  PacketByteReader capture_file(capture.source_path);
  if (auto opened = capture_file.open(); !opened) return fail(opened.error());

  // The column reads below use these positions, 0 to 5, so the select list and the indexes must
  // change together.
  auto stmt = conn->prepare(fmt::format(
      "select p.packet_number, p.data_offset, p.captured_len, p.edited_payload, p.mark, p.link_type from packets p "
      "{} order by {}",
      where.where_sql, options.as_opened ? "p.packet_number" : "p.edit_order, p.packet_number"));
  if (!stmt) return fail(stmt.error());
  if (auto b = bind_text_params(*stmt, where.params); !b) return fail(b.error());
  for (;;) {
    auto more = sqlite_rows_advance(*stmt);
    if (!more) return fail(more.error());
    if (!*more) break;
    auto mark = column_text(*stmt, 4);
    if (!mark) return fail(mark.error());
    // Skipped before the packet counter, so dropped rows do not enter the total that the verdict
    // compares with.
    if (*mark == "drop" && !options.as_opened) continue;
    auto number = column_i64(*stmt, 0);
    if (!number) return fail(number.error());
    auto offset = column_i64(*stmt, 1);
    if (!offset) return fail(offset.error());
    auto captured = column_i64(*stmt, 2);
    if (!captured) return fail(captured.error());
    auto edited = column_opt_blob(*stmt, 3);
    if (!edited) return fail(edited.error());
    auto link = column_i64(*stmt, 5);
    if (!link) return fail(link.error());
    // Only borrows, from this row's edited payload or from the reader's view, so the packet must
    // be scanned before the loop moves on.
    std::span<const std::uint8_t> bytes;
    // Tests whether a payload is present, not its length: an edited payload of zero bytes is
    // scanned as empty and does not fall back to the captured bytes.
    if (*edited && !options.as_opened) {
      bytes = **edited;
    } else {
      auto read = capture_file.view(non_negative(*offset), non_negative(*captured));
      if (!read) {
        stmt->reset();
        return fail(read.error());
      }
      bytes = *read;
    }
    saturating_increment(state.packets_scanned);
    // Capped rather than cut to 32 bits: 4294967297 would otherwise wrap to 1 and be matched as
    // Ethernet.
    const auto link_type = static_cast<std::uint32_t>(std::min<std::uint64_t>(non_negative(*link), UINT32_MAX));
    scan_packet_for_leaks(state, non_negative(*number), link_type, bytes);
  }
  return finish_secrets_scan(std::move(state));
}

}  // namespace pcap
