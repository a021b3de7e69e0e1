// The inspector: what "Apply Edit" sends (the field texts against the packet's values), the columns' geometry,
// the hex dump's per-byte tests and texts, and the real panel drawn headless over packets made with the frame
// builders: the prompt, the header's badges and buttons, the three cards, the editors bound to the draft, the
// binary payload kept read-only, the dump, the byte patch and the layers tree.
//
// Sections: Field edits · Geometry · Hex dump model · Fixture · Header · Edit Fields · Hex & Diff · Layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/app_theme.hpp"
#include "pcap/editing/checksums.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/index/store/decode.hpp"
#include "pcap/index/store/packet_detail.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "support/frames.hpp"
#include "support/shell_harness.hpp"
#include "ui/inspector_fixture.hpp"
#include "ui/workbench/inspector/inspector.hpp"

namespace inspector_test {

namespace {

using namespace tindral;
using tindraltest::ShellHarness;

// [SECTION] Field edits

pcap::PacketFields tcp_fields_record() {
  pcap::PacketFields f;
  f.src_mac = "02:00:00:00:00:0a";
  f.dst_mac = "02:00:00:00:00:0b";
  f.src_ip = "10.0.0.1";
  f.dst_ip = "10.0.0.2";
  f.ttl = 64;
  f.protocol = 6;
  f.src_port = 40000;
  f.dst_port = 80;
  // 0x18 is ACK and PSH without SYN, so toggling SYN (0x02) gives 0x1a, the value the flag tests
  // expect to be sent.
  f.tcp_flags = 0x18;
  // 54 is 14 bytes of Ethernet, 20 of IPv4 and 20 of TCP without options; the five payload bytes
  // start right after them.
  f.payload_offset = 54;
  f.payload_len = 5;
  f.payload_text = "hello";
  return f;
}

// Every field of the edits none (left unchanged by the worker).
bool all_none(const pcap::PacketFieldEdits& e) {
  // repair_checksums is left out on purpose: it is a plain flag that goes along even when no field
  // changes, so the tests check it separately.
  return !e.src_mac && !e.dst_mac && !e.src_ip && !e.dst_ip && !e.payload && !e.src_port && !e.dst_port && !e.ttl &&
         !e.tcp_flags;
}

// Fills a form from the record as packet 1 through sync_inspector_form. The drafts then equal the
// packet, and whatever a test changes afterwards is the only difference build_field_edits can
// find.
EditorForm loaded(const pcap::PacketFields& f) {
  EditorForm form = editor_form_default();
  sync_inspector_form(form, 1, {}, std::nullopt, f);
  return form;
}

// changed_text trims the draft first and gives nothing when the rest is empty or equals the
// current value. With no current value, any text that is not blank counts as a change, even one
// that is no address.
TEST(InspectorFieldEdits, TextsAreTrimmedAndComparedIgnoringAsciiCase) {
  struct Case {
    const char* draft;
    std::optional<std::string> current;
    std::optional<std::string> sent;
  };
  const Case cases[] = {
      {"  10.0.0.9\t", "10.0.0.1", "10.0.0.9"},
      {"\u3000\u00a010.0.0.9\u2028", "10.0.0.1", "10.0.0.9"},  // Unicode white space at both ends
      {"02:00:00:00:00:0A", "02:00:00:00:00:0a", std::nullopt},
      {"   ", "10.0.0.1", std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"not an address", std::nullopt, "not an address"},  // the worker judges addresses
      {"ÄB", "äb", "ÄB"},                                  // only ASCII letters fold
  };
  for (const Case& c : cases) EXPECT_EQ(changed_text(c.draft, c.current), c.sent) << c.draft;
}

// Both parsers read base ten, so a leading zero does not mean octal: "080" is 80. The range is
// checked per width, which is why "256" fails for the 8-bit parser and passes for the 16-bit one.
// The last case exceeds 64 bits, so an accumulator that wrapped before the range check could let
// it through.
TEST(InspectorFieldEdits, DecimalsTakeAPlusAndAsciiDigitsOnlyAndRefuseOverflow) {
  struct Case {
    const char* text;
    std::optional<unsigned> u8;
    std::optional<unsigned> u16;
  };
  const Case cases[] = {
      {"0", 0, 0},           {"+64", 64, 64},        {"255", 255, 255},   {"256", std::nullopt, 256},
      {"080", 80, 80},       {"65535", std::nullopt, 65535},             {"65536", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},          {"+", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},            {"1 2", std::nullopt, std::nullopt},
      {"٦٤", std::nullopt, std::nullopt},          {"６４", std::nullopt, std::nullopt},
      {"99999999999999999999999", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto u8 = parse_decimal_u8(c.text);
    const auto u16 = parse_decimal_u16(c.text);
    // Both results are widened to unsigned so that one table type serves the two widths and a
    // failure shows a number instead of a character.
    EXPECT_EQ(u8 ? std::optional<unsigned>(*u8) : std::nullopt, c.u8) << c.text;
    EXPECT_EQ(u16 ? std::optional<unsigned>(*u16) : std::nullopt, c.u16) << c.text;
  }
}

// Numbers are compared as values after parsing, not as texts. A text that does not parse is
// treated like an untouched field: it yields no edit, and the other fields are still sent.
TEST(InspectorFieldEdits, OnlyWhatDiffersFromThePacketIsSent) {
  const pcap::PacketFields f = tcp_fields_record();
  {
    // Nothing touched: every field none, the repair flag from the switch.
    EditorForm form = loaded(f);
    // Switched off here because a freshly loaded form has it on, as the cases below expect; only a
    // changed value shows that the flag is copied from the form.
    form.auto_repair_draft = false;
    const pcap::PacketFieldEdits e = build_field_edits(f, form);
    EXPECT_TRUE(all_none(e));
    EXPECT_FALSE(e.repair_checksums);
  }
  struct Case {
    const char* ttl;
    const char* dst_port;
    std::optional<std::uint8_t> sent_ttl;
    std::optional<std::uint16_t> sent_port;
  };
  // "300" and "65536" are one step or more past their type's range, and "-1" is refused for its
  // sign. "080" parses to 80, which is the packet's port already, so it sends nothing. " +32 " is
  // trimmed, its plus accepted, and 32 differs from 64.
  const Case cases[] = {
      {"300", "65536", std::nullopt, std::nullopt}, {"-1", "080", std::nullopt, std::nullopt},
      {" +32 ", "8443", 32, 8443},                   {"64", "80", std::nullopt, std::nullopt},
      {"٣٢", "٨٠", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case loads a fresh form, so a text from the case before cannot leak into this one.
    EditorForm form = loaded(f);
    form.field_editor_texts.ttl = c.ttl;
    form.field_editor_texts.dst_port = c.dst_port;
    const pcap::PacketFieldEdits e = build_field_edits(f, form);
    EXPECT_EQ(e.ttl, c.sent_ttl) << c.ttl;
    EXPECT_EQ(e.dst_port, c.sent_port) << c.dst_port;
    EXPECT_TRUE(e.repair_checksums);
  }
  EditorForm form = loaded(f);
  // 0x18 ^ 0x02 is 0x1a. The whole flags byte is sent, not the toggled bit alone, and a second
  // toggle restores 0x18, which equals the packet again.
  form.tcp_flags_draft ^= 0x02;
  EXPECT_EQ(build_field_edits(f, form).tcp_flags, std::optional<std::uint8_t>(0x1a));
  form.tcp_flags_draft ^= 0x02;  // SYN twice: nothing to send
  EXPECT_EQ(build_field_edits(f, form).tcp_flags, std::nullopt);
  // The payload goes only once the editor changed it, as its UTF-8 bytes untrimmed.
  form.field_editor_texts.payload = " héllo ";
  // The text already differs from "hello", yet nothing goes out: for the payload the dirty flag
  // decides, not a comparison. This keeps a payload whose shown text is not its exact bytes from
  // being overwritten by an edit to another field.
  EXPECT_EQ(build_field_edits(f, form).payload, std::nullopt);
  form.payload_dirty = true;
  // Eight bytes are expected: the two outer spaces stay, and é takes two bytes in UTF-8.
  const std::string sent = " héllo ";
  EXPECT_EQ(build_field_edits(f, form).payload, std::vector<std::uint8_t>(sent.begin(), sent.end()));
}

// With no fields there is nothing to compare with, so a valid text counts as a change even if the
// packet happens to hold that value. The flags draft is a bare number that cannot be empty, so it
// can't show whether the user touched it and is held back.
TEST(InspectorFieldEdits, WithoutFieldsEveryValidTextIsSentButNeverTheFlags) {
  EditorForm form = editor_form_default();
  sync_inspector_form(form, 1, {}, std::nullopt, std::nullopt);
  EXPECT_EQ(build_field_edits(std::nullopt, form).ttl, std::nullopt);  // the loading emptied the texts
  EXPECT_EQ(build_field_edits(std::nullopt, form).src_ip, std::nullopt);
  form.field_editor_texts.ttl = "64";
  form.field_editor_texts.src_ip = "10.0.0.1";
  // A value other than zero, so that the missing flags below cannot be put down to an empty draft.
  form.tcp_flags_draft = 0x12;
  const pcap::PacketFieldEdits e = build_field_edits(std::nullopt, form);
  EXPECT_EQ(e.ttl, std::optional<std::uint8_t>(64));
  EXPECT_EQ(e.src_ip, std::optional<std::string>("10.0.0.1"));
  EXPECT_EQ(e.tcp_flags, std::nullopt);
}

// [SECTION] Geometry

TEST(InspectorGeometry, ColumnsKeepTheirMinimumsAndShareAWideBody) {
  // At 500 the three minimums add up to 690, more than the body, so the columns keep their widths
  // and run over instead of shrinking.
  const EditColumns narrow = edit_columns(500.0f);
  EXPECT_EQ(narrow.address, 240.0f);
  EXPECT_EQ(narrow.transport, 210.0f);
  EXPECT_EQ(narrow.payload, 240.0f);
  // 442 + 351 + 505 is 1298, which leaves 22 of the 1320 for the space between and beside the
  // columns.
  const EditColumns wide = edit_columns(1320.0f);
  EXPECT_EQ(wide.address, 442.0f);
  EXPECT_EQ(wide.transport, 351.0f);
  EXPECT_EQ(wide.payload, 505.0f);
  // The minimums, 420 and 220, apply at 300 although they don't fit in it. At 1320 the columns
  // take 838 + 470 = 1308 and leave 12.
  EXPECT_EQ(hex_columns(300.0f).dump, 420.0f);
  EXPECT_EQ(hex_columns(300.0f).raw, 220.0f);
  EXPECT_EQ(hex_columns(1320.0f).dump, 838.0f);
  EXPECT_EQ(hex_columns(1320.0f).raw, 470.0f);
  EXPECT_EQ(layer_columns(300.0f).tree, 210.0f);
  EXPECT_EQ(layer_columns(300.0f).fields, 260.0f);
  // The tree stops growing at 360 and the fields column takes what is left: 2000 - 360 - 12 =
  // 1628.
  EXPECT_EQ(layer_columns(2000.0f).tree, 360.0f);
  EXPECT_EQ(layer_columns(2000.0f).fields, 1628.0f);
  // The height follows the available space less 2, so 180 gives 178, but is held between 144 and
  // 206; 100 and 400 hit the two ends.
  EXPECT_EQ(inspector_column_height(100.0f), 144.0f);
  EXPECT_EQ(inspector_column_height(180.0f), 178.0f);
  EXPECT_EQ(inspector_column_height(400.0f), 206.0f);
  EXPECT_EQ(layer_column_height(90.0f), 132.0f);
}

// The number of bytes per row switches at exactly 540, with no step between 8 and 16. The row
// count rounds up, so a partly filled last row counts: 60 / 16 is 3.75 and gives 4 rows, and 0
// bytes give none.
TEST(InspectorGeometry, RowsHoldSixteenBytesFromA540Column) {
  EXPECT_EQ(hex_bytes_per_row(540.0f), 16u);
  EXPECT_EQ(hex_bytes_per_row(539.5f), 8u);
  EXPECT_EQ(hex_row_count(0, 16), 0u);
  EXPECT_EQ(hex_row_count(60, 16), 4u);
  EXPECT_EQ(hex_row_count(65535, 16), 4096u);
  EXPECT_EQ(hex_row_count(65535, 8), 8192u);
  // The window: ⌊top / p⌋ to ⌈bottom / p⌉ + 1, moved back at the end keeping its length.
  const float s = 2.5f;  // p = 20
  EXPECT_EQ(hex_row_window(0, 100, s, 4096), (zintu::RowRange{0, 6}));
  // 410 / 20 is 20.5, rounded down to 20; 510 / 20 is 25.5, rounded up to 26, plus one spare row
  // gives the exclusive end 27.
  EXPECT_EQ(hex_row_window(410, 510, s, 4096), (zintu::RowRange{20, 27}));
  EXPECT_EQ(hex_row_window(81800, 81900, s, 4096), (zintu::RowRange{4090, 4096}));
  // 81850 / 20 rounds down to 4092 and 81950 / 20 rounds up to 4098, plus one is 4099. That is
  // seven rows, three past the end, so the window slides back to 4089..4096 and still has seven.
  // Cutting it off at 4096 would leave four rows.
  EXPECT_EQ(hex_row_window(81850, 81950, s, 4096), (zintu::RowRange{4089, 4096}));  // 4092..4099 moved back
  // Six rows are asked for and three exist: the start cannot slide below 0, so the window shrinks
  // to the whole dump.
  EXPECT_EQ(hex_row_window(0, 100, s, 3), (zintu::RowRange{0, 3}));
  EXPECT_TRUE(hex_row_window(0, 100, s, 0).empty());
}

// [SECTION] Hex dump model

pcap::PacketDetail bytes_detail(std::vector<std::uint8_t> captured, std::vector<std::uint8_t> effective) {
  // changed_offsets stays empty here. A test that still finds changed bytes therefore proves that
  // they come from comparing the two byte strings.
  pcap::PacketDetail d;
  d.captured_bytes = std::move(captured);
  d.effective_bytes = std::move(effective);
  return d;
}

// The last argument is the diff switch; with it off neither a byte nor a row counts as changed.
// Row bounds are half-open, so 2..4 covers offsets 2 and 3. A byte past the capture is not changed
// by itself, yet a row holding such bytes is.
TEST(InspectorHexModel, ChangedBytesAreComparedByOffsetAndRowsPastTheCaptureTurnGreen) {
  const pcap::PacketDetail d = bytes_detail({1, 2, 3, 4}, {1, 9, 3, 4, 5, 6});
  EXPECT_FALSE(hex_byte_changed(d, 0, true));
  EXPECT_TRUE(hex_byte_changed(d, 1, true));
  EXPECT_FALSE(hex_byte_changed(d, 1, false));
  EXPECT_FALSE(hex_byte_changed(d, 4, true));  // past the captured bytes: nothing to compare with
  EXPECT_FALSE(hex_row_changed(d, 2, 4, true));
  EXPECT_TRUE(hex_row_changed(d, 0, 2, true));
  EXPECT_TRUE(hex_row_changed(d, 4, 6, true));
  EXPECT_FALSE(hex_row_changed(d, 4, 6, false));
  // A changed list longer than either byte string changes nothing here: the bytes are compared.
  pcap::PacketDetail shorter = bytes_detail({1, 2, 3, 4}, {1, 2});
  // The offsets name bytes the shortened packet no longer has, and some that neither string has.
  // Using them as indexes into the bytes would read out of range.
  shorter.changed_offsets = {2, 3, 4, 5, 6};
  EXPECT_FALSE(hex_row_changed(shorter, 0, 2, true));
}

// A range is an offset and a length, and its end is exclusive: {14, 20} covers 14 to 33. The test
// must compare the distance from the start with the length, because offset + length can pass 64
// bits.
TEST(InspectorHexModel, TheHighlightEndsWithoutWrapping) {
  EXPECT_FALSE(hex_byte_highlighted(std::nullopt, 0));
  const ByteRange header{14, 20};
  EXPECT_FALSE(hex_byte_highlighted(header, 13));
  EXPECT_TRUE(hex_byte_highlighted(header, 14));
  EXPECT_TRUE(hex_byte_highlighted(header, 33));
  EXPECT_FALSE(hex_byte_highlighted(header, 34));
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // offset + length wraps to 9: a plain sum would highlight nothing from 10 on, or bytes 0..8.
  EXPECT_FALSE(hex_byte_highlighted(ByteRange{10, kMax}, 0));
  EXPECT_TRUE(hex_byte_highlighted(ByteRange{10, kMax}, 10));
  EXPECT_TRUE(hex_byte_highlighted(ByteRange{10, kMax}, 65535));
  // The sum wraps to 3 here. The range starts near the top of the 64-bit numbers, so byte 3 lies
  // far before it and must not light up.
  EXPECT_FALSE(hex_byte_highlighted(ByteRange{kMax - 1, 5}, 3));
}

// Offsets are padded to four hex digits and grow when they need more, so 0x12345 is shown in full
// and not cut to its low digits.
TEST(InspectorHexModel, TextsOfTheDump) {
  EXPECT_EQ(hex_byte_tooltip(0x1a, 0x45, 0x46), "0x001a: 0x45 → 0x46");
  EXPECT_EQ(hex_byte_tooltip(0x12345, 0xff, 0x00), "0x12345: 0xff → 0x00");
  EXPECT_EQ(hex_row_offset(0), "0000");
  EXPECT_EQ(hex_row_offset(0xfff0), "fff0");
  EXPECT_EQ(hex_row_offset(0x10000), "10000");
  // The values sit on both sides of the printable range: 0x20 and 0x7e are shown as themselves,
  // 0x1f and 0x7f as dots. Nine bytes give nine characters, which keeps the text column in step
  // with the bytes; a raw newline would break the row.
  const std::vector<std::uint8_t> bytes{0x00, 0x1f, 0x20, 0x41, 0x7e, 0x7f, 0x80, 0xff, '\n'};
  EXPECT_EQ(hex_ascii_column(bytes), ".. A~....");
  EXPECT_EQ(hex_ascii_column({}), "");
}

// [SECTION] Fixture

using pcaptest::Checksum;

// With the default payload the frame is 14 + 20 + 20 + 5 = 59 bytes, at offsets 0 to 58. Several
// tests below depend on that length, on the TTL at offset 22 and on the source address at 26 to
// 29.
std::vector<std::uint8_t> tcp_frame(std::string_view payload = "hello", std::uint8_t flags = 0x18) {
  return pcaptest::ethernet(pcaptest::ipv4_tcp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2", 6),
                                               pcaptest::tcp_fields(40000, 80, flags), pcaptest::bytes_of(payload)),
                            0x0800);
}

using inspector_fixture::udp_frame;
using inspector_fixture::kInspector;

// Draws the inspector without a window and reads back what it painted. A test puts a packet into
// `app` with select(), and the next draw() loads the editors' `draft` from it. click_on() and
// type_into() draw frames of their own, while the painted and allocated lookups see just the
// latest frame. After a direct change to `app` or `draft`, a test must therefore draw again before
// it looks.
struct InspectorHarness : ShellHarness {
  // A capture counts as open from the start, because the header leaves out Replay Frame without
  // one. The theme is kept so that tests can compare painted colours with its entries.
  InspectorHarness() : theme(apply_theme(*ctx, ThemeSetting::Dark)) { app.capture_info = CaptureInfo{}; }
  // Selects packet `number` as the core holds it after the worker's answer: the detail of the bytes (the
  // captured ones when given, else the same), their fields, checksums and layers.
  void select(std::uint64_t number, std::vector<std::uint8_t> effective,
              std::optional<std::vector<std::uint8_t>> captured = std::nullopt) {
    pcap::PacketDetail d;
    d.row.packet_number = static_cast<std::int64_t>(number);
    d.row.protocol = "TCP";
    // Must come before the next line, which moves `effective` away: without given captured bytes
    // this takes its copy from it.
    d.captured_bytes = captured.value_or(effective);
    d.effective_bytes = std::move(effective);
    // Runs to the longer of the two lengths and counts an offset that just one side has as
    // changed: 60 captured and 65 effective bytes give 60 to 64 even if the first 60 agree.
    for (std::size_t o = 0; o < std::max(d.captured_bytes.size(), d.effective_bytes.size()); ++o) {
      if (o >= d.captured_bytes.size() || o >= d.effective_bytes.size() || d.captured_bytes[o] != d.effective_bytes[o])
        d.changed_offsets.push_back(o);
    }
    // Any differing byte sets it, including one in a header such as the TTL, despite the name.
    d.row.payload_edited = !d.changed_offsets.empty();
    d.row.length = static_cast<std::uint32_t>(d.effective_bytes.size());
    // Checksums are worked out for both byte strings, whereas the layers and the editable fields
    // come from the effective bytes alone.
    d.effective_checksums = pcap::check_packet_checksums(1, d.effective_bytes);
    d.captured_checksums = pcap::check_packet_checksums(1, d.captured_bytes);
    d.layers = pcap::decode_packet_layers(1, d.effective_bytes);
    // Reads d.effective_bytes, so it has to stay ahead of the move of `d` into the app state.
    app.selected_fields = pcap::read_packet_fields(1, d.effective_bytes);
    app.selected_detail = std::move(d);
    app.selected_packet = number;
  }
  UiActions draw() { return panel(kInspector); }
  zintu::Theme theme;
  // The texts the last frame painted.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const zintu::TextShape& t : kit.shapes_of<zintu::TextShape>()) out.push_back(t.layout->text);
    return out;
  }
  // Compares whole texts, not parts: "TTL" is not found inside a longer label, and a badge must
  // match to the last character.
  bool painted(std::string_view text) const {
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  std::optional<zintu::TextShape> painted_shape(std::string_view text) const {
    for (const zintu::TextShape& t : kit.shapes_of<zintu::TextShape>()) {
      if (t.layout->text == text) return t;
    }
    return std::nullopt;
  }
  // A missing label fails the test but still returns a node, an empty static one, so that the
  // caller can take its bounds without a null check. The test then runs on, and later failures may
  // just follow from this one.
  const zintu::A11yNode& node(std::string_view label) {
    const zintu::A11yNode* found = labelled(label);
    if (found == nullptr) ADD_FAILURE() << "no node labelled " << label;
    static const zintu::A11yNode kNone;
    return found != nullptr ? *found : kNone;
  }
  // Draws first so that the label is looked up in the layout of the current state, not in that of
  // a frame before the test's last change. The actions of that first frame are dropped; those of
  // the click are returned.
  UiActions click_on(std::string_view label) {
    draw();
    return click(node(label).bounds.center(), &kInspector);
  }
  // Clicks into the editor with that salt, selects its text and types `text` over it.
  void type_into(std::string_view salt, std::string_view text) {
    draw();
    const std::optional<zintu::Rect> edit = kit.allocation(inspector_editor_id(salt));
    if (!edit) {
      ADD_FAILURE() << "no editor " << salt;
      return;
    }
    click(edit->center(), &kInspector);
    zintu::Modifiers ctrl;
    // Both modifiers are set, so that select-all works whichever of the two the editor looks at.
    ctrl.ctrl = true;
    ctrl.command = true;
    kit.input().key(zintu::Key::A, ctrl);
    // Select-all gets a frame of its own before the text arrives, so that the typed text replaces
    // the old content instead of being added to it.
    draw();
    kit.input().text(text);
    draw();
    draw();
  }
  bool allocated(zintu::WidgetId id) const { return kit.allocation(id).has_value(); }
};

// Returns the first action of the type, or null. The pointer leads into `actions`, so a test that
// reads the action's members must keep the returned list in a variable; a temporary list lasts
// just long enough for a comparison with null.
template <class T>
const T* find_action(const UiActions& actions) {
  for (const UiAction& a : actions) {
    if (const T* t = std::get_if<T>(&a)) return t;
  }
  return nullptr;
}

// [SECTION] Header

TEST(InspectorPanel, WithoutAPacketOnlyThePromptIsDrawnInTheMiddle) {
  InspectorHarness h;
  EXPECT_TRUE(h.draw().empty());
  const std::optional<zintu::TextShape> prompt =
      h.painted_shape("Select a packet row to inspect decoded layers, byte diff, and checksums.");
  ASSERT_TRUE(prompt.has_value());
  // The panel spans x 0 to 1360 and y 460 to 860, so its middle is (680, 660). The position is a
  // text's top left corner, hence the added half sizes.
  EXPECT_NEAR(prompt->pos.x + prompt->layout->width * 0.5f, 680.0f, 1.0f);
  EXPECT_NEAR(prompt->pos.y + prompt->layout->height * 0.5f, 660.0f, 1.0f);
  EXPECT_EQ(h.texts().size(), 1u);
  EXPECT_EQ(h.labelled("Edit Fields"), nullptr);
}

TEST(InspectorPanel, TheHeaderShowsTheBadgesAndChecksumsOfThePacket) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;
    std::vector<std::string> badges;
    std::vector<std::string> absent;
  };
  const pcaptest::Ipv6Address a = pcaptest::ip6("fd00::1");
  const pcaptest::Ipv6Address b = pcaptest::ip6("fd00::2");
  // A badge appears only for a checksum the packet has. IPv6 has no header checksum, so just TCP
  // shows; ARP has none at all. In the broken case the IPv4 badge must stay good, which shows that
  // the two are judged independently.
  const Case cases[] = {
      {"IPv4 TCP", tcp_frame(), {"#7 · TCP · 59 B", "IPv4 ✓", "TCP ✓"}, {}},
      {"broken TCP",
       pcaptest::ethernet(pcaptest::ipv4_tcp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2", 6),
                                             pcaptest::tcp_fields(1, 2, 0x02), {}, Checksum::Broken),
                          0x0800),
       {"IPv4 ✓", "TCP ✗"},
       {"TCP ✓"}},
      {"IPv6 TCP",
       pcaptest::ethernet(pcaptest::ipv6_tcp(a, b, pcaptest::tcp_fields(1, 2, 0x02), {}), 0x86DD),
       {"TCP ✓"},
       {"IPv4 ✓", "IPv4 ✗"}},
      {"ARP",
       pcaptest::ethernet(pcaptest::arp(1, pcaptest::kMacA, pcaptest::ip4("10.0.0.1"), pcaptest::kMacB,
                                        pcaptest::ip4("10.0.0.2")),
                          0x0806),
       {},
       {"IPv4 ✓", "TCP ✓", "UDP ✓", "L4 ✓"}},
  };
  for (const Case& c : cases) {
    InspectorHarness h;
    h.select(7, c.frame);
    h.draw();
    h.draw();
    for (const std::string& badge : c.badges) EXPECT_TRUE(h.painted(badge)) << c.name << ": " << badge;
    for (const std::string& text : c.absent) EXPECT_FALSE(h.painted(text)) << c.name << ": " << text;
  }
}

TEST(InspectorPanel, EachButtonPushesItsActionAndApplyEditShowsOnlyOnEditFields) {
  InspectorHarness h;
  h.select(3, tcp_frame());
  h.draw();
  EXPECT_NE(find_action<actions::ApplyFieldEdits>(h.click_on("Apply Edit")), nullptr);
  const UiActions replay = h.click_on("Replay Frame");
  ASSERT_NE(find_action<actions::ReplayPacket>(replay), nullptr);
  EXPECT_EQ(find_action<actions::ReplayPacket>(replay)->packet_number, 3u);
  const UiActions drop = h.click_on("Drop Packet");
  ASSERT_NE(find_action<actions::ToggleMark>(drop), nullptr);
  EXPECT_EQ(find_action<actions::ToggleMark>(drop)->packet_number, 3u);
  // No byte edit: Revert Bytes is drawn but takes no click.
  EXPECT_TRUE(h.click_on("Revert Bytes").empty());

  for (const InspectorTab tab : {InspectorTab::HexDiff, InspectorTab::Layers}) {
    h.app.inspector_tab = tab;
    h.draw();
    EXPECT_EQ(h.labelled("Apply Edit"), nullptr);
    EXPECT_NE(h.labelled("Replay Frame"), nullptr);
    EXPECT_NE(h.labelled("Drop Packet"), nullptr);
    EXPECT_NE(h.labelled("Revert Bytes"), nullptr);
  }
  h.app.inspector_tab = InspectorTab::Edit;
  // Picking a tab is reported as an action and drawn from app.inspector_tab, which is why the
  // tests set that field themselves to change tabs.
  const UiActions tab = h.click_on("Layers");
  ASSERT_NE(find_action<actions::SetInspectorTab>(tab), nullptr);
  h.app.inspector_tab = InspectorTab::Edit;

  // A dropped packet with a byte edit: Keep Packet, and Revert Bytes pushes.
  std::vector<std::uint8_t> edited = tcp_frame();
  // Flips the last payload byte, offset 58, from 0x6f to 0x6e. One differing byte is enough to
  // make Revert Bytes take clicks.
  edited.back() ^= 0x01;
  h.select(4, edited, tcp_frame());
  // Set after select(), which builds a new detail and would discard an earlier mark.
  h.app.selected_detail->row.dropped = true;
  h.draw();
  EXPECT_EQ(h.labelled("Drop Packet"), nullptr);
  EXPECT_NE(find_action<actions::ToggleMark>(h.click_on("Keep Packet")), nullptr);
  EXPECT_NE(find_action<actions::ResetPacketBytes>(h.click_on("Revert Bytes")), nullptr);

  // Without an open capture there is nothing to replay from.
  h.app.capture_info.reset();
  h.draw();
  EXPECT_EQ(h.labelled("Replay Frame"), nullptr);
}

TEST(InspectorPanel, ThePiecesHaveIdsOfTheirOwnOnEveryTab) {
  InspectorHarness h;
  h.select(1, tcp_frame());
  h.draw();
  h.draw();
  for (std::size_t tab = 0; tab < 3; ++tab) EXPECT_TRUE(h.allocated(inspector_tab_id(tab))) << tab;
  for (const char* salt : {"fe-smac", "fe-dmac", "fe-src-ip", "fe-dst-ip", "fe-ttl", "fe-sport", "fe-dport",
                           "pcap-fe-payload"}) {
    EXPECT_TRUE(h.allocated(inspector_editor_id(salt))) << salt;
  }
  for (const std::string_view salt : {kApplyEditSalt, kReplaySalt, kMarkSalt, kRevertSalt, kAutoRepairSalt}) {
    EXPECT_TRUE(h.allocated(inspector_button_id(salt))) << salt;
  }
  // One chip for each of the six flag bits from FIN (0x01) to URG (0x20), identified by the bit
  // itself and not by its position.
  for (const std::uint8_t bit : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20}) EXPECT_TRUE(h.allocated(tcp_flag_chip_id(bit)));
  h.app.inspector_tab = InspectorTab::HexDiff;
  h.draw();
  h.draw();
  EXPECT_TRUE(h.allocated(inspector_editor_id("pcap-raw-hex-edit")));
  EXPECT_TRUE(h.allocated(inspector_button_id(kShowDiffSalt)));
  EXPECT_TRUE(h.allocated(inspector_button_id(kSaveBytesSalt)));
  EXPECT_TRUE(h.allocated(hex_byte_id(0)));
  // The frame has 59 bytes, so 58 is the last cell and 59 must not exist. With 16 bytes a row,
  // text row 3 is the last one and holds bytes 48 to 58.
  EXPECT_TRUE(h.allocated(hex_byte_id(58)));
  EXPECT_FALSE(h.allocated(hex_byte_id(59)));
  EXPECT_TRUE(h.allocated(hex_text_id(3)));
  h.app.inspector_tab = InspectorTab::Layers;
  h.draw();
  h.draw();
  EXPECT_TRUE(h.allocated(layer_row_id(0)));
  EXPECT_TRUE(h.allocated(layer_field_id(0)));
}

// [SECTION] Edit Fields

TEST(InspectorEditFields, TheCardsFollowThePacketsLayers) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;
    bool unreadable;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  };
  const pcaptest::Ipv6Address a = pcaptest::ip6("fd00::1");
  const pcaptest::Ipv6Address b = pcaptest::ip6("fd00::2");
  const Case cases[] = {
      {"IPv4 TCP", tcp_frame(), false,
       {"IPv4 & Ethernet", "Src IP", "TTL", "Src MAC", "TCP Transport", "Src Port", "SYN", "URG",
        "Payload (5 B · UTF-8 / ASCII)", "Auto-repair IPv4/IPv6/TCP/UDP checksums on save"},
       {"—", "Hop", "fields.payload_binary"}},
      {"IPv6 TCP", pcaptest::ethernet(pcaptest::ipv6_tcp(a, b, pcaptest::tcp_fields(1, 2, 0x02), {}), 0x86DD), false,
       {"IPv6 & Ethernet", "Hop", "TCP Transport"},
       {"TTL"}},
      {"UDP", udp_frame(pcaptest::bytes_of("abc")), false,
       {"UDP Transport", "Src Port", "Dst Port", "Payload (3 B · UTF-8 / ASCII)"},
       {"SYN", "ACK"}},
      {"ARP",
       pcaptest::ethernet(pcaptest::arp(1, pcaptest::kMacA, pcaptest::ip4("10.0.0.1"), pcaptest::kMacB,
                                        pcaptest::ip4("10.0.0.2")),
                          0x0806),
       false, {"—", "Src MAC", "Dst MAC", "Transport"}, {"Src IP", "Src Port"}},
      {"fields unreadable", tcp_frame(), true,
       {"IPv4 & Ethernet", "—", "Transport", "Payload (0 B · UTF-8 / ASCII)", "This packet has no L4 payload bytes.",
        "Auto-repair IPv4/IPv6/TCP/UDP checksums on save"},
       {"Src IP", "Src MAC", "Src Port", "SYN", "TCP Transport"}},
  };
  for (const Case& c : cases) {
    InspectorHarness h;
    h.select(1, c.frame);
    // Only the fields are taken away; the decoded layers stay. The address card can therefore
    // still name IPv4 in its title while its values, the transport card and the payload fall back
    // to their empty forms.
    if (c.unreadable) h.app.selected_fields.reset();
    h.draw();
    h.draw();
    for (const std::string& text : c.shown) EXPECT_TRUE(h.painted(text)) << c.name << ": " << text;
    for (const std::string& text : c.absent) EXPECT_FALSE(h.painted(text)) << c.name << ": " << text;
    if (c.unreadable) {
      // Apply Edit still works without readable fields. The editors were loaded empty, so the
      // request carries no field edit, just the wish to repair the checksums.
      const UiActions sent = h.click_on("Apply Edit");
      const auto* apply = find_action<actions::ApplyFieldEdits>(sent);
      ASSERT_NE(apply, nullptr);
      EXPECT_TRUE(all_none(apply->edits));
      EXPECT_TRUE(apply->edits.repair_checksums);
    }
  }
}

TEST(InspectorEditFields, TypedTextsAndFlagChipsReachApplyEdit) {
  InspectorHarness h;
  h.select(5, tcp_frame());
  h.draw();
  // select() does not touch the draft; the draw before this line has loaded it from the packet.
  EXPECT_EQ(h.draft.field_editor_texts.ttl, "64");
  EXPECT_EQ(h.draft.field_editor_texts.dst_port, "80");
  h.type_into("fe-ttl", "32");
  h.type_into("fe-dport", "8443");
  EXPECT_EQ(h.draft.field_editor_texts.ttl, "32");
  h.click_on("SYN");
  EXPECT_EQ(h.draft.tcp_flags_draft, 0x1a);
  h.click_on("Auto-repair IPv4/IPv6/TCP/UDP checksums on save");
  EXPECT_FALSE(h.draft.auto_repair_draft);
  const UiActions sent = h.click_on("Apply Edit");
  const auto* apply = find_action<actions::ApplyFieldEdits>(sent);
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->packet_number, 5u);
  EXPECT_EQ(apply->edits.ttl, std::optional<std::uint8_t>(32));
  EXPECT_EQ(apply->edits.dst_port, std::optional<std::uint16_t>(8443));
  EXPECT_EQ(apply->edits.tcp_flags, std::optional<std::uint8_t>(0x1a));
  // The address was loaded into its editor but left alone, so it must not travel with the edits
  // that were made.
  EXPECT_EQ(apply->edits.src_ip, std::nullopt);
  EXPECT_FALSE(apply->edits.repair_checksums);

  // The same packet again keeps the unsaved text; another packet reloads the editors.
  h.draw();
  EXPECT_EQ(h.draft.field_editor_texts.ttl, "32");
  h.select(6, tcp_frame("other", 0x02));
  h.draw();
  // The 32 typed for packet 5 is gone: the drafts belong to one packet number and are not kept
  // when another is selected.
  EXPECT_EQ(h.draft.field_editor_texts.ttl, "64");
  EXPECT_EQ(h.draft.tcp_flags_draft, 0x02);
  EXPECT_EQ(h.draft.field_editor_texts.payload, "other");
}

TEST(InspectorEditFields, ABinaryPayloadIsReadOnlyAndATextOneIsSentAsTyped) {
  InspectorHarness h;
  // 0xff cannot occur in UTF-8, so the payload is taken as binary.
  h.select(2, udp_frame({0xff, 0x00, 0xfe}));
  h.draw();
  h.draw();
  EXPECT_TRUE(h.painted("Binary payload: edit its bytes in Hex & Diff."));
  // Kept to compare with after typing: the editor shows some text for the binary bytes, and typing
  // must leave both that text and the dirty flag alone. Otherwise Apply Edit would write the shown
  // text over the real bytes.
  const std::string shown = h.draft.field_editor_texts.payload;
  h.type_into("pcap-fe-payload", "x");
  EXPECT_EQ(h.draft.field_editor_texts.payload, shown);
  EXPECT_FALSE(h.draft.payload_dirty);
  // The other fields of such a packet stay editable and are sent without the payload.
  h.type_into("fe-ttl", "32");
  const UiActions pushed = h.click_on("Apply Edit");
  const auto* apply = find_action<actions::ApplyFieldEdits>(pushed);
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->edits.payload, std::nullopt);
  EXPECT_EQ(apply->edits.ttl, std::optional<std::uint8_t>(32));

  InspectorHarness t;
  // é is outside ASCII but valid UTF-8, so this payload remains editable as text.
  t.select(2, udp_frame(pcaptest::bytes_of("héllo")));
  t.draw();
  t.draw();
  EXPECT_FALSE(t.painted("Binary payload: edit its bytes in Hex & Diff."));
  t.type_into("pcap-fe-payload", "wörld");
  EXPECT_TRUE(t.draft.payload_dirty);
  const UiActions typed = t.click_on("Apply Edit");
  const auto* sent = find_action<actions::ApplyFieldEdits>(typed);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->edits.payload, pcaptest::bytes_of("wörld"));
}

TEST(InspectorEditFields, ANarrowInspectorKeepsTheCardWidthsAndRunsOver) {
  InspectorHarness h;
  h.select(1, tcp_frame());
  static const RenderShell narrow = [](zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
    zintu::ChildSpec spec;
    // 600 wide, where the three cards need 10 + 240 + 10 + 210 + 10 + 240 = 720. The last card
    // then reaches past the right edge, and its title must still be painted at its full offset.
    spec.max_rect = zintu::Rect{{0.0f, 460.0f}, {600.0f, 860.0f}};
    zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& panel) { render_inspector(panel, frame, form, actions); });
  };
  h.panel(narrow);
  h.panel(narrow);
  // The payload card's title sits past 10 + 240 + 10 + 210 + 10.
  const std::optional<zintu::TextShape> title = h.painted_shape("Payload (5 B · UTF-8 / ASCII)");
  ASSERT_TRUE(title.has_value());
  EXPECT_GT(title->pos.x, 480.0f);
  const std::optional<zintu::TextShape> dst_mac = h.painted_shape("Dst MAC");
  ASSERT_TRUE(dst_mac.has_value());
}

// [SECTION] Hex & Diff

TEST(InspectorHexDiff, ChangedBytesAreGreenWithTheirTooltipAndTheDiffSwitchTurnsThemOff) {
  InspectorHarness h;
  h.app.inspector_tab = InspectorTab::HexDiff;
  const std::vector<std::uint8_t> captured = tcp_frame();
  std::vector<std::uint8_t> edited = captured;
  // 0x16 is 22: 14 bytes of Ethernet plus offset 8 in the IPv4 header. The new value 0x20 is 32.
  edited[0x16] = 0x20;  // the IPv4 TTL, 64 before
  h.select(1, edited, captured);
  h.draw();
  h.draw();
  // Picks the hex cells by what was painted: a text of two characters in the success colour.
  // Headings and the text column are longer and drop out.
  const auto green_cells = [&] {
    std::vector<zintu::TextShape> out;
    for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) {
      if (t.fallback_color == h.theme.success && t.layout->text.size() == 2) out.push_back(t);
    }
    return out;
  };
  std::vector<zintu::TextShape> green = green_cells();
  ASSERT_EQ(green.size(), 1u);
  EXPECT_EQ(green[0].layout->text, "20");
  // On a ground of success scaled by 0.18.
  const zintu::Color ground = zintu::color_scale(h.theme.success, 0.18f);
  const auto grounds = h.kit.shapes_of<zintu::RectShape>();
  EXPECT_TRUE(std::any_of(grounds.begin(), grounds.end(), [&](const zintu::RectShape& r) {
    // The point is moved 2 right and down from the text's corner, so that it falls inside the
    // cell's ground and not on its edge.
    return r.fill == ground && r.rect.contains(green[0].pos + zintu::Vec2{2.0f, 2.0f});
  }));
  // The row's text column is green; the other rows' are muted.
  std::size_t green_columns = 0;
  for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) {
    // A full row's text column is 16 characters long, and so is "1 modified bytes", which has to
    // be excluded by name to keep it out of the count.
    if (t.layout->text.size() == 16 && t.layout->text != "1 modified bytes" && t.fallback_color == h.theme.success)
      ++green_columns;
  }
  EXPECT_EQ(green_columns, 1u);
  EXPECT_TRUE(h.painted("1 modified bytes"));

  // Hovering the byte shows its before and after.
  const zintu::Vec2 at = green[0].pos + zintu::Vec2{green[0].layout->width * 0.5f, green[0].layout->height * 0.5f};
  h.kit.input().pointer_move(at);
  // Forty frames of 0.05 s let two seconds pass with the pointer at rest, time enough for a
  // delayed tooltip to open.
  for (int i = 0; i < 40; ++i) {
    h.kit.advance(0.05);
    h.draw();
  }
  EXPECT_TRUE(h.painted("0x0016: 0x40 → 0x20"));

  h.draft.show_byte_diff = false;
  h.draw();
  EXPECT_TRUE(green_cells().empty());
}

TEST(InspectorHexDiff, RowsOfSixtyBytesAndALengthenedPacket) {
  InspectorHarness h;
  h.app.inspector_tab = InspectorTab::HexDiff;
  std::vector<std::uint8_t> sixty(60);
  for (std::size_t i = 0; i < sixty.size(); ++i) sixty[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> longer = sixty;
  longer.insert(longer.end(), {0x41, 0x42, 0x43, 0x44, 0x45});
  h.select(1, longer, sixty);
  h.draw();
  h.draw();
  // 65 bytes take five rows of 16, the last starting at 0x40 with a single byte. A sixth row at
  // 0050 would mean the count was rounded wrongly.
  for (const char* offset : {"0000", "0010", "0020", "0030", "0040"}) EXPECT_TRUE(h.painted(offset)) << offset;
  EXPECT_FALSE(h.painted("0050"));
  // The bytes past the captured end are not green, their row's text column is.
  for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) {
    if (t.layout->text == "41") {
      EXPECT_NE(t.fallback_color, h.theme.success);
    }
    if (t.layout->text == "ABCDE") {
      EXPECT_EQ(t.fallback_color, h.theme.success);
    }
  }
  // The 12-byte last row of the 60-byte packet starts its text column 4 × 17.5 later than its bytes end.
  h.select(2, sixty);
  h.draw();
  // Byte values equal their offsets here, so "3b" is the last byte of the short row and "2f" the
  // last of the full row above it, and each can be found by its text.
  const std::optional<zintu::TextShape> last_byte = h.painted_shape("3b");
  const std::optional<zintu::TextShape> column = h.painted_shape("0123456789:;");
  ASSERT_TRUE(last_byte && column);
  const std::optional<zintu::TextShape> full_byte = h.painted_shape("2f");
  const std::optional<zintu::TextShape> full_column = h.painted_shape(" !\"#$%&'()*+,-./");
  ASSERT_TRUE(full_byte && full_column);
  // Subtracting the full row's gap removes the normal distance between bytes and text. What
  // remains is the room kept for the four missing cells, 4 × 17.5 = 70, which keeps the text
  // columns aligned.
  const float full_gap = full_column->pos.x - (full_byte->pos.x + full_byte->layout->width);
  const float short_gap = column->pos.x - (last_byte->pos.x + last_byte->layout->width);
  EXPECT_NEAR(short_gap - full_gap, 70.0f, 0.05f);
}

TEST(InspectorHexDiff, AJumboFrameLaysOutOnlyTheRowsInViewAndAnEmptyOneNone) {
  InspectorHarness h;
  h.app.inspector_tab = InspectorTab::HexDiff;
  // 65535 bytes make 4096 rows of 16. Building them all would lay out over 65,000 cells on every
  // frame, so the test counts the painted ones.
  h.select(1, std::vector<std::uint8_t>(65535, 0xab));
  h.draw();
  h.draw();
  std::size_t cells = 0;
  for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) cells += t.layout->text == "ab" ? 1 : 0;
  // More than one row's 16 cells, yet fewer than the 256 of sixteen rows: the bounds leave room
  // for a change of layout but not for drawing the whole dump.
  EXPECT_GT(cells, 16u);
  EXPECT_LT(cells, 16u * 16u);
  h.select(2, {});
  h.draw();
  EXPECT_FALSE(h.painted("0000"));
  EXPECT_TRUE(h.painted("#2 · TCP · 0 B"));
}

TEST(InspectorHexDiff, TheHighlightTintsItsRangeAndChangedBytesStayChanged) {
  InspectorHarness h;
  h.app.inspector_tab = InspectorTab::HexDiff;
  const std::vector<std::uint8_t> captured = tcp_frame();
  std::vector<std::uint8_t> edited = captured;
  edited[20] ^= 0xff;
  h.select(1, edited, captured);
  // Covers bytes 14 to 33, the IPv4 header, with the changed byte 20 inside. It is set after
  // select() and has to survive the draw that loads the packet.
  h.draft.match_highlight = ByteRange{14, 20};
  h.draw();
  h.draw();
  std::size_t strong = 0;
  std::size_t changed = 0;
  for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) {
    if (t.layout->text.size() != 2) continue;
    strong += t.fallback_color == h.theme.accent_strong ? 1 : 0;
    changed += t.fallback_color == h.theme.success ? 1 : 0;
  }
  // Twenty bytes are highlighted, but the changed one keeps its success colour, which leaves 19. A
  // sum of 20 shows that no cell was counted twice.
  EXPECT_EQ(strong, 19u);
  EXPECT_EQ(changed, 1u);
}

TEST(InspectorHexDiff, ApplyBytePatchSendsTheDraftWithTheRepairSwitch) {
  InspectorHarness h;
  h.app.inspector_tab = InspectorTab::HexDiff;
  h.select(9, {0x01, 0xab, 0xff});
  h.draw();
  // The bytes are loaded as lower-case pairs with single spaces between them.
  EXPECT_EQ(h.draft.raw_hex_text, "01 ab ff");
  h.type_into("pcap-raw-hex-edit", "01 ab 00");
  h.draft.auto_repair_draft = false;
  const UiActions pushed = h.click_on("Apply Byte Patch");
  const auto* save = find_action<actions::SavePacketBytes>(pushed);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->packet_number, 9u);
  // The draft travels as text and not as bytes, so the panel does not have to turn it into bytes
  // itself.
  EXPECT_EQ(save->hex_text, "01 ab 00");
  EXPECT_FALSE(save->repair_checksums);
  // The typed patch is not yet part of the packet, so the modified count has nothing to report,
  // and a count of zero is left out altogether.
  EXPECT_FALSE(h.painted("0 modified bytes"));
}

// [SECTION] Layers

TEST(InspectorLayers, AClickPicksALayerAndAFieldWithBytesHighlightsThemInHexDiff) {
  InspectorHarness h;
  h.app.inspector_tab = InspectorTab::Layers;
  h.select(1, tcp_frame());
  // A reference into the selected detail: it follows the changes made to the layers below, and
  // another select() would replace what it refers to.
  const pcap::DecodedLayers& layers = h.app.selected_detail->layers;
  ASSERT_GE(layers.size(), 3u);
  h.draw();
  // Picking a layer changes the draft directly and pushes no action, unlike a field with bytes,
  // which asks for another tab.
  EXPECT_TRUE(h.click_on(layers[1].name).empty());
  EXPECT_EQ(h.draft.selected_layer, 1u);
  // The IPv4 layer's source address: bytes 26 to 29.
  const auto source = std::find_if(layers[1].fields.begin(), layers[1].fields.end(),
                                   [](const pcap::DecodedField& f) { return f.offset == 26u && f.length == 4u; });
  ASSERT_NE(source, layers[1].fields.end());
  const UiActions pushed = h.click_on(source->name);
  const auto* tab = find_action<actions::SetInspectorTab>(pushed);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->tab, InspectorTab::HexDiff);
  EXPECT_EQ(h.draft.match_highlight, (std::optional<ByteRange>(ByteRange{26, 4})));

  // A field without a byte range does nothing; a third layer picked, then a packet with two: the first.
  pcap::PacketDetail& d = *h.app.selected_detail;
  d.layers[1].fields.insert(d.layers[1].fields.begin(),
                            pcap::new_decoded_field("Note", "no bytes", std::nullopt, std::nullopt));
  h.draft.match_highlight.reset();
  EXPECT_TRUE(h.click_on("Note").empty());
  EXPECT_EQ(h.draft.match_highlight, std::nullopt);
  h.click_on(layers[2].name);
  EXPECT_EQ(h.draft.selected_layer, 2u);
  // Layer 2 was selected and just 0 and 1 are left. The next draw must bring the index back to 0
  // before it is used to look up a layer.
  h.app.selected_detail->layers.resize(2);
  h.draw();
  EXPECT_EQ(h.draft.selected_layer, 0u);
}

TEST(InspectorLayers, HostileTextsStayOnTheirRowAndNoLayersLeaveTheCardsEmpty) {
  InspectorHarness h;
  h.app.inspector_tab = InspectorTab::Layers;
  h.select(1, tcp_frame());
  pcap::DecodedLayers& layers = h.app.selected_detail->layers;
  // Ten thousand characters try the width, the newline the height, and 0x01 and 0xff the handling
  // of control bytes and invalid UTF-8. The rows have a fixed place, so a text that wrapped or
  // broke would run into the next one.
  layers[0].summary = std::string(10000, 'x') + "\n\x01\xff";
  layers[0].fields.push_back(pcap::new_decoded_field("Long", std::string(10000, 'y'), std::nullopt, std::nullopt));
  h.draw();
  h.draw();
  for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) {
    EXPECT_EQ(t.layout->lines, 1u) << t.layout->text.substr(0, 20);
    EXPECT_EQ(t.layout->text.find('\n'), std::string::npos);
  }
  h.app.selected_detail->layers.clear();
  // With no layers at all even index 0 refers to nothing. The selection must go back to 0 and the
  // cards stay empty without a lookup, while the header, which does not depend on the layers, is
  // still painted.
  h.draft.selected_layer = 4;
  h.draw();
  EXPECT_EQ(h.draft.selected_layer, 0u);
  EXPECT_TRUE(h.painted("#1 · TCP · 59 B"));
}

}  // namespace

}  // namespace inspector_test
