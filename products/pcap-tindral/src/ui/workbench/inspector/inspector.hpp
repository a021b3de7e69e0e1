// The inspector: the workbench's bottom panel over the selected packet. A header row (the tabs, the packet
// badge, the checksum badges and the packet's actions) over the body of one of three tabs: Edit Fields (the
// header fields and the L4 payload as editable texts, sent only by "Apply Edit"), Hex & Diff (the effective
// bytes as a dump in which the bytes that differ from the captured ones are green, beside the whole packet as
// an editable hex text, sent by "Apply Byte Patch") and Layers (the decoded layers and their fields; a field
// with a byte range highlights it in the dump).
//
// The inspector keeps no state of its own: the tab lives in App (changed through SetInspectorTab), the editor
// texts, the flag chips, the switches, the highlight and the selected layer in the draft, which
// sync_inspector_form (app/frame.hpp) loads once per packet.
//
// The pieces have ids of their own, independent of where the workbench puts the panel, for the tests that find
// them in the window's rectangle log (Ids below): the tabs "pcap-inspector-tabs"; the editors "fe-smac",
// "fe-dmac", "fe-src-ip", "fe-dst-ip", "fe-ttl", "fe-sport", "fe-dport", the payload "pcap-fe-payload" (in the
// scroll area "pcap-fe-payload-scroll") and the raw hex "pcap-raw-hex-edit" (in "pcap-raw-hex-scroll"); the
// buttons and switches by the salts kInspectorButtonSalts names; the dump "pcap-hex-diff-scroll" with one id
// per byte and per text column; the layer rows and the fields of the picked layer. Each editor and button is
// also published under its caption or label.
//
// Sections: Panel · Ids · Field edits · Geometry · Hex dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame.hpp"
#include "primitives/ids.hpp"
#include "primitives/row_clipper.hpp"

namespace pcap {
struct PacketDetail;
struct PacketFields;
struct PacketFieldEdits;
}  // namespace pcap

namespace tindral {

// [SECTION] Panel

// The whole inspector into `ui`: the centred select prompt without a selected packet; otherwise the draft is
// loaded for the packet (sync_inspector_form), then the header, a hairline and the active tab's body.
void render_inspector(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The packet badge "#{number} · {protocol} · {effective length} B".
std::string packet_badge_text(const pcap::PacketDetail& detail);

// The checksum badges of the effective bytes, in order: "IPv4 ✓" / "IPv4 ✗" when the IPv4 header checksum was
// checked, then "{TCP|UDP|L4} ✓" / "✗" when the transport checksum was; a checksum that does not apply has
// none. `ok` picks the success tone, else danger.
struct ChecksumBadge {
  std::string text;
  bool ok = false;
  friend bool operator==(const ChecksumBadge&, const ChecksumBadge&) = default;
};
std::vector<ChecksumBadge> checksum_badges(const pcap::PacketDetail& detail);

// Whether the payload editor may change the payload: the packet has a payload and its effective bytes are
// valid UTF-8. A binary payload shows as text with replacement characters; sending that text back would turn
// every byte that is not UTF-8 into EF BF BD, so such a payload is edited in the hex view only.
bool payload_editable(const pcap::PacketDetail& detail, const std::optional<pcap::PacketFields>& fields);

// [SECTION] Ids

// The salts of the header's buttons, the Edit Fields switch and the Hex & Diff switch and button.
inline constexpr std::string_view kApplyEditSalt = "pcap-inspector-apply-edit";
inline constexpr std::string_view kReplaySalt = "pcap-inspector-replay";
inline constexpr std::string_view kMarkSalt = "pcap-inspector-mark";
inline constexpr std::string_view kRevertSalt = "pcap-inspector-revert";
inline constexpr std::string_view kAutoRepairSalt = "pcap-inspector-auto-repair";
inline constexpr std::string_view kShowDiffSalt = "pcap-inspector-show-diff";
inline constexpr std::string_view kSaveBytesSalt = "pcap-inspector-save-bytes";

// The tab strip's tab `index` (0 Edit Fields, 1 Hex & Diff, 2 Layers).
zintu::WidgetId inspector_tab_id(std::size_t index) noexcept;
// The text edit of the editor with that salt ("fe-ttl", "pcap-fe-payload", "pcap-raw-hex-edit", ...).
zintu::WidgetId inspector_editor_id(std::string_view salt) noexcept;
// The button or switch with that salt (the constants above), and the TCP flag chip of one flag bit.
zintu::WidgetId inspector_button_id(std::string_view salt) noexcept;
zintu::WidgetId tcp_flag_chip_id(std::uint8_t bit) noexcept;
// The dump's cell of byte `offset` and the text column of row `row`.
zintu::WidgetId hex_byte_id(std::size_t offset) noexcept;
zintu::WidgetId hex_text_id(std::size_t row) noexcept;
// The Layers tab's row of layer `index` and the row of field `index` of the picked layer.
zintu::WidgetId layer_row_id(std::size_t index) noexcept;
zintu::WidgetId layer_field_id(std::size_t index) noexcept;

// [SECTION] Field edits

// The draft text trimmed of Unicode white space at both ends; none when that is empty or equals `current`
// ignoring ASCII case; else the trimmed text.
std::optional<std::string> changed_text(std::string_view draft, const std::optional<std::string>& current);

// Unsigned decimals of 8 and 16 bits: an optional "+" then ASCII digits only, at least one; overflow, any other
// character (Arabic-Indic or full-width digits too) or an empty text gives none. The text is not trimmed here.
std::optional<std::uint8_t> parse_decimal_u8(std::string_view text);
std::optional<std::uint16_t> parse_decimal_u16(std::string_view text);

// What "Apply Edit" sends: each field that differs from the packet's current value (every valid text when the
// fields are unknown), the TCP flags only when the packet has them and the draft differs, the payload only
// when the editor changed it (its UTF-8 bytes as they stand), and repair_checksums from the auto-repair switch.
pcap::PacketFieldEdits build_field_edits(const std::optional<pcap::PacketFields>& fields, const EditorForm& form);

// [SECTION] Geometry

// The height of the Edit Fields and Hex & Diff columns for the body's available height: clamp(h − 2, 144, 206).
float inspector_column_height(float available_height);

// The Edit Fields card widths for the body's available width w: c1 = max(⌊0.34 (w − 20)⌋, 240), c2 =
// max(⌊0.27 (w − 20)⌋, 210), c3 = max(⌊w − 20 − c1 − c2 − 2⌋, 240). The minimums win: a narrow body overruns.
struct EditColumns {
  float address = 0;
  float transport = 0;
  float payload = 0;
};
EditColumns edit_columns(float available_width);

// The Hex & Diff columns: dump L = max(⌊0.64 (w − 10)⌋, 420), raw hex R = max(⌊w − 10 − L − 2⌋, 220).
struct HexColumns {
  float dump = 0;
  float raw = 0;
};
HexColumns hex_columns(float available_width);

// The Layers columns: tree T = clamp(⌊0.36 (w − 10)⌋, 210, 360), fields F = max(⌊w − 10 − T − 2⌋, 260); their
// height max(h, 132).
struct LayerColumns {
  float tree = 0;
  float fields = 0;
};
LayerColumns layer_columns(float available_width);
float layer_column_height(float available_height);

// [SECTION] Hex dump

inline constexpr float kHexRowHeight = 17.5f;

// 16 bytes a row when the dump's column is at least 540 wide, else 8.
std::size_t hex_bytes_per_row(float dump_column_width);

// The dump's rows for `length` bytes: ⌈length / b⌉.
std::size_t hex_row_count(std::size_t length, std::size_t bytes_per_row);

// The rows laid out for a viewport [top, bottom) of the dump's content, rows 17.5 + spacing apart: from
// ⌊top / p⌋ to ⌈bottom / p⌉ + 1, moved back to end at the last row keeping its length (not before row 0).
zintu::RowRange hex_row_window(double top, double bottom, float spacing, std::size_t rows);

// Byte o is changed when the diff is shown, o lies inside the captured bytes and the effective byte there
// differs; highlighted when o lies in [offset, offset + length) with the end saturating.
bool hex_byte_changed(const pcap::PacketDetail& detail, std::size_t offset, bool show_diff);
bool hex_byte_highlighted(const std::optional<ByteRange>& highlight, std::size_t offset);

// A row [start, end) is changed when the diff is shown and one of its offsets lies past the captured bytes or
// holds a changed byte; its text column is then green.
bool hex_row_changed(const pcap::PacketDetail& detail, std::size_t start, std::size_t end, bool show_diff);

// "0x{offset, 4+ hex digits}: 0x{captured} → 0x{effective}", lower case.
std::string hex_byte_tooltip(std::size_t offset, std::uint8_t captured, std::uint8_t effective);

// The row offset as lower-case hex, at least four digits.
std::string hex_row_offset(std::size_t offset);

// One character a byte: 0x20..0x7e as itself, every other byte as ".".
std::string hex_ascii_column(std::span<const std::uint8_t> bytes);

}  // namespace tindral
