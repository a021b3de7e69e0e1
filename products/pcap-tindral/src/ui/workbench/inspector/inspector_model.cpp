// The inspector's pure parts: the badge texts, the field edits "Apply Edit" sends, the columns' geometry and
// the hex dump's per-byte tests and texts.
//
// Sections: Panel · Ids · Field edits · Geometry · Hex dump.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "components/tabs/tabs.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/index/store/packet_detail.hpp"
#include "primitives/ui.hpp"
#include "ui/workbench/inspector/inspector.hpp"

namespace tindral {

// [SECTION] Panel

std::string packet_badge_text(const pcap::PacketDetail& detail) {
  // The length counts the effective bytes, so after an edit that grows or shrinks the packet it
  // can differ from the captured length.
  return fmt::format("#{} · {} · {} B", detail.row.packet_number, detail.row.protocol, detail.effective_bytes.size());
}

std::vector<ChecksumBadge> checksum_badges(const pcap::PacketDetail& detail) {
  const pcap::PacketChecksumStatus& s = detail.effective_checksums;
  std::vector<ChecksumBadge> badges;
  const auto mark = [](bool ok) { return ok ? "✓" : "✗"; };
  // Any applicable state other than Valid gets the failing mark, so a state added to the enum
  // later would show as a bad checksum until it is handled here.
  if (s.ipv4_header != pcap::ChecksumState::NotApplicable) {
    const bool ok = s.ipv4_header == pcap::ChecksumState::Valid;
    badges.push_back({fmt::format("IPv4 {}", mark(ok)), ok});
  }
  if (s.transport != pcap::ChecksumState::NotApplicable) {
    const bool ok = s.transport == pcap::ChecksumState::Valid;
    // The protocol number is consulted only once a transport header was found. With one found, 6
    // gives TCP, 17 gives UDP and any other number, such as 1, falls back to L4.
    const char* name = !s.transport_found              ? "L4"
                       : s.transport_protocol == 6     ? "TCP"
                       : s.transport_protocol == 17    ? "UDP"
                                                       : "L4";
    badges.push_back({fmt::format("{} {}", name, mark(ok)), ok});
  }
  return badges;
}

bool payload_editable(const pcap::PacketDetail& detail, const std::optional<pcap::PacketFields>& fields) {
  if (!fields || !fields->payload_offset) return false;
  const std::size_t size = detail.effective_bytes.size();
  // Both ends are clamped to the effective bytes, start first so that size - start cannot wrap.
  // With 60 bytes, a payload offset of 54 and a stated length of 20, the view covers the 6 bytes
  // from 54 to 59.
  const std::size_t start = std::min(*fields->payload_offset, size);
  const std::size_t length = std::min(fields->payload_len, size - start);
  const auto* bytes = reinterpret_cast<const char*>(detail.effective_bytes.data());
  return text::is_valid_utf8(std::string_view(bytes + start, length));
}

// [SECTION] Ids

zintu::WidgetId inspector_tab_id(std::size_t index) noexcept {
  // The region id serves as both parent and child in the derivation, the same scheme
  // inspector_editor_id uses, before the tab's index is mixed in.
  const zintu::WidgetId region = zintu::hash_id_str("pcap-inspector-tabs");
  return zintu::tab_id(zintu::derive_child_id(region, region), index);
}

zintu::WidgetId inspector_editor_id(std::string_view salt) noexcept {
  // The editors' record ids are their regions' ids, and the text field and code editor name their edit alike.
  const zintu::WidgetId region = zintu::hash_id_str(salt);
  return zintu::salted_id(zintu::derive_child_id(region, region), "text");
}

zintu::WidgetId inspector_button_id(std::string_view salt) noexcept {
  // Position 0 in the region that named_region opens for the same salt, so the button has to stay
  // the first widget there that takes an automatic id.
  return zintu::auto_id_at(zintu::hash_id_str(salt), 0);
}

zintu::WidgetId tcp_flag_chip_id(std::uint8_t bit) noexcept {
  return zintu::auto_id_at(zintu::id_of_text_and_index("pcap-inspector-flag", bit), 0);
}

zintu::WidgetId hex_byte_id(std::size_t offset) noexcept { return zintu::id_of_text_and_index("pcap-hex-byte", offset); }
zintu::WidgetId hex_text_id(std::size_t row) noexcept { return zintu::id_of_text_and_index("pcap-hex-text", row); }

zintu::WidgetId layer_row_id(std::size_t index) noexcept {
  // layer_row allocates its row with this very function, so the drawn row and a lookup by id
  // cannot drift apart.
  return zintu::id_of_parent_and_text(zintu::id_of_text_and_index("pcap-layers-tree", index), "layer");
}

zintu::WidgetId layer_field_id(std::size_t index) noexcept {
  // The text and index must match the region id that layer_fields builds for the same field; the
  // string is written out in both places, so change them together.
  return zintu::auto_id_at(zintu::id_of_text_and_index("pcap-layers-field", index), 0);
}

// [SECTION] Field edits

// In a namespace of their own, so that their short names meet no other file's in a unity batch.
namespace inspector {
namespace {

// Folds A to Z only, independent of the locale: "AA:BB" equals "aa:bb", while non-ASCII letters
// must match byte for byte. The sizes are compared first because std::equal with three iterators
// reads b without a bound of its own.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

template <class T>
std::optional<T> parse_decimal(std::string_view text) {
  // Only one sign is dropped: "+64" reads as 64, "++64" fails the digit test, and a lone "+" is
  // left empty and fails too.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // The value is read in a wider type and then checked against T, so "256" is refused for 8 bits
  // instead of wrapping to 0. Digits too many even for unsigned long are reported by from_chars as
  // an error.
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

template <class T>
std::optional<T> changed_number(std::optional<T> parsed, const std::optional<T>& current) {
  // An unreadable number and an unchanged one both give none, so an invalid entry is simply left
  // out of the edits. With a current value of 64, "+64" counts as unchanged because numbers are
  // compared, not texts.
  if (!parsed || (current && *current == *parsed)) return std::nullopt;
  return parsed;
}

}  // namespace
}  // namespace inspector

std::optional<std::string> changed_text(std::string_view draft, const std::optional<std::string>& current) {
  const std::string_view trimmed = text::trim_white_space(draft);
  // Clearing an editor therefore means "leave the field as it is", not "remove the value".
  if (trimmed.empty()) return std::nullopt;
  if (current && inspector::equal_ignoring_ascii_case(trimmed, *current)) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::uint8_t> parse_decimal_u8(std::string_view text) { return inspector::parse_decimal<std::uint8_t>(text); }
std::optional<std::uint16_t> parse_decimal_u16(std::string_view text) { return inspector::parse_decimal<std::uint16_t>(text); }

pcap::PacketFieldEdits build_field_edits(const std::optional<pcap::PacketFields>& fields, const EditorForm& form) {
  const FieldEditorTexts& t = form.field_editor_texts;
  // Picks one text field through a member pointer, or none when the fields are unknown;
  // changed_text then has nothing to compare with and lets each non-empty text through.
  const auto current = [&](std::optional<std::string> pcap::PacketFields::*member) -> std::optional<std::string> {
    return fields ? (*fields).*member : std::nullopt;
  };
  pcap::PacketFieldEdits edits;
  // The address texts are compared but not checked for syntax here, so a malformed one still goes
  // into the edits.
  edits.src_mac = changed_text(t.src_mac, current(&pcap::PacketFields::src_mac));
  edits.dst_mac = changed_text(t.dst_mac, current(&pcap::PacketFields::dst_mac));
  edits.src_ip = changed_text(t.src_ip, current(&pcap::PacketFields::src_ip));
  edits.dst_ip = changed_text(t.dst_ip, current(&pcap::PacketFields::dst_ip));
  // parse_decimal_u8 refuses white space, so the trimming has to happen first: " 65 " over a
  // current 64 gives 65.
  edits.ttl = inspector::changed_number(parse_decimal_u8(text::trim_white_space(t.ttl)),
                             fields ? fields->ttl : std::optional<std::uint8_t>());
  edits.src_port = inspector::changed_number(parse_decimal_u16(text::trim_white_space(t.src_port)),
                                  fields ? fields->src_port : std::optional<std::uint16_t>());
  edits.dst_port = inspector::changed_number(parse_decimal_u16(text::trim_white_space(t.dst_port)),
                                  fields ? fields->dst_port : std::optional<std::uint16_t>());
  // Unlike the texts and numbers, the flags are left out when the fields are unknown, since the
  // draft chips alone cannot tell whether the packet has TCP flags.
  if (fields && fields->tcp_flags && *fields->tcp_flags != form.tcp_flags_draft) edits.tcp_flags = form.tcp_flags_draft;
  // The dirty mark decides, not a comparison. An emptied payload is sent as a present but empty
  // vector, which is different from no payload edit.
  if (form.payload_dirty) edits.payload = std::vector<std::uint8_t>(t.payload.begin(), t.payload.end());
  edits.repair_checksums = form.auto_repair_draft;
  return edits;
}

// [SECTION] Geometry

float inspector_column_height(float available_height) { return std::clamp(available_height - 2.0f, 144.0f, 206.0f); }

EditColumns edit_columns(float available_width) {
  // The 20 covers the two gaps of 10 that card_columns leaves between three cards. For 1000
  // available, w is 980 and the cards get 333, 264 and 381, in total 998 with the gaps. For 600,
  // the minimums 240, 210 and 240 take 710 and overrun.
  const float w = available_width - 20.0f;
  EditColumns c;
  c.address = std::max(std::floor(0.34f * w), 240.0f);
  c.transport = std::max(std::floor(0.27f * w), 210.0f);
  c.payload = std::max(std::floor(w - c.address - c.transport - 2.0f), 240.0f);
  return c;
}

HexColumns hex_columns(float available_width) {
  // One gap of 10 between two columns. For 800 available, w is 790, the dump gets 505 and the raw
  // hex 283.
  const float w = available_width - 10.0f;
  HexColumns c;
  c.dump = std::max(std::floor(0.64f * w), 420.0f);
  c.raw = std::max(std::floor(w - c.dump - 2.0f), 220.0f);
  return c;
}

LayerColumns layer_columns(float available_width) {
  // The tree stops growing at 360 and the fields take the rest: for 900 available the widths are
  // 320 and 568, for 1200 they are 360 and 828.
  const float w = available_width - 10.0f;
  LayerColumns c;
  c.tree = std::clamp(std::floor(0.36f * w), 210.0f, 360.0f);
  c.fields = std::max(std::floor(w - c.tree - 2.0f), 260.0f);
  return c;
}

float layer_column_height(float available_height) { return std::max(available_height, 132.0f); }

// [SECTION] Hex dump

std::size_t hex_bytes_per_row(float dump_column_width) { return dump_column_width >= 540.0f ? 16 : 8; }

std::size_t hex_row_count(std::size_t length, std::size_t bytes_per_row) {
  // Rounds up, so 60 bytes at 16 a row need 4 rows. The zero test avoids a division by zero.
  return bytes_per_row == 0 ? 0 : (length + bytes_per_row - 1) / bytes_per_row;
}

zintu::RowRange hex_row_window(double top, double bottom, float spacing, std::size_t rows) {
  // With a spacing of 2.5 the pitch is 20, so a viewport from 100 to 205 gives rows 5 up to, but
  // not including, 12. With only 10 rows in the dump, the same seven rows' length moves back to 3
  // up to 10.
  zintu::RowClipOptions options;
  options.margin_before = 0;
  options.margin_after = 1;
  options.keep_length_at_end = true;
  return zintu::visible_rows(top, bottom, static_cast<double>(kHexRowHeight) + spacing, rows, options);
}

bool hex_byte_changed(const pcap::PacketDetail& detail, std::size_t offset, bool show_diff) {
  // Both bounds are needed because an edit can change the length. A byte past the captured end has
  // no counterpart and is not marked here; hex_row_changed accounts for it at row level.
  return show_diff && offset < detail.captured_bytes.size() && offset < detail.effective_bytes.size() &&
         detail.effective_bytes[offset] != detail.captured_bytes[offset];
}

bool hex_byte_highlighted(const std::optional<ByteRange>& highlight, std::size_t offset) {
  if (!highlight) return false;
  const std::uint64_t o = offset;
  // Compares against the remaining room instead of adding first, as the sum could wrap and lose
  // the highlight. An offset of 14 and a length of 20 mark bytes 14 to 33; a length of 0 marks
  // none.
  const std::uint64_t end = highlight->length > std::numeric_limits<std::uint64_t>::max() - highlight->offset
                                ? std::numeric_limits<std::uint64_t>::max()
                                : highlight->offset + highlight->length;
  return highlight->offset <= o && o < end;
}

bool hex_row_changed(const pcap::PacketDetail& detail, std::size_t start, std::size_t end, bool show_diff) {
  if (!show_diff) return false;
  // The end must be the row's real end, cut at the packet's length. For an unchanged 60-byte
  // packet, a last row passed as 48 to 64 instead of 48 to 60 would count as changed.
  if (end > detail.captured_bytes.size()) return true;
  for (std::size_t o = start; o < end; ++o) {
    if (hex_byte_changed(detail, o, true)) return true;
  }
  return false;
}

std::string hex_byte_tooltip(std::size_t offset, std::uint8_t captured, std::uint8_t effective) {
  // Four digits are a minimum, not a limit: offset 14 prints as 0x000e and 65536 as 0x10000.
  return fmt::format("0x{:04x}: 0x{:02x} → 0x{:02x}", offset, captured, effective);
}

std::string hex_row_offset(std::size_t offset) { return fmt::format("{:04x}", offset); }

std::string hex_ascii_column(std::span<const std::uint8_t> bytes) {
  // Starting from dots keeps the text exactly as long as the bytes, so each character stays in
  // line with its byte.
  std::string out(bytes.size(), '.');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] >= 0x20 && bytes[i] <= 0x7e) out[i] = static_cast<char>(bytes[i]);
  }
  return out;
}

}  // namespace tindral
