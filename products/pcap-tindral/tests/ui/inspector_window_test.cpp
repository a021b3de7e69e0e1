// The inspector in the program's real window, under the shared desktop session: the example capture opened
// from the startup screen, a click on a packet row fills the workbench's bottom panel with the inspector, its
// tabs switch to Hex & Diff and Layers, and a click on a layer field with a byte range brings Hex & Diff back
// with those bytes highlighted. On a capture of the test's own (opened from the command line), a TTL and a port
// typed into the field editors and applied turn their bytes green, the changed TTL byte shows its tooltip under
// the pointer, and the capture exported through File >
// Export Verified PCAP (a zenity stand-in answering the path) carries them, as tshark reads it with checksum
// validation on, and every other packet as it was. Widgets are found through the rectangle log and clicked with
// xdotool; frames are kept as PNGs in the build folder (test-output/inspector-window) for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "components/tooltip.hpp"
#include "primitives/color.hpp"
#include "primitives/theme.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/pixel_probe.hpp"
#include "support/process.hpp"
#include "support/program_window_steps.hpp"
#include "support/rect_log.hpp"
#include "ui/workbench/inspector/inspector.hpp"
#include "ui/workbench/packet_table.hpp"

namespace inspector_window_test {

namespace {

namespace fs = std::filesystem;
using tindral::hex_byte_id;
using tindral::inspector_editor_id;
using tindral::inspector_tab_id;
using tindral::layer_field_id;
using tindral::layer_row_id;
using zintu::Rect;

fs::path output_dir() { return tindraltest::window_output_dir("inspector-window"); }

// The example's first packet is an ARP request: its layers Ethernet, then ARP, whose third field is the sender's
// IPv4 address (bytes 28-31 of the frame).
constexpr std::size_t kArpLayer = 1;
constexpr std::size_t kSenderIpField = 2;
constexpr std::size_t kSenderIpFirstByte = 28;

// A capture of three IPv4 packets from the frame builders: a UDP datagram, then a TCP segment to port 443 with
// TTL 64 (row 1, the one edited) and its answer. In the frame, the TTL is byte 22 and the destination port bytes
// 36-37.
constexpr std::size_t kTcpRow = 1;
constexpr std::size_t kTtlByte = 22;
constexpr std::size_t kDstPortByte = 36;
constexpr int kFileExportPcap = 5;  // File's row "Export Verified PCAP…"

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void write_three_packets(const fs::path& path) {
  using namespace pcaptest;
  const auto hello = bytes_of("hello");
  pcaptest::ClassicPcapWriter writer;
  writer.add(1, 0, text_of(ethernet(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2", 17), 5353, 53, hello), 0x0800)));
  writer.add(1, 1000, text_of(ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2", 6),
                                                tcp_fields(40000, 443, tcp_flags::kTcpPsh | tcp_flags::kTcpAck), hello),
                                       0x0800)));
  writer.add(1, 2000, text_of(ethernet(ipv4_tcp(ipv4_fields("10.0.0.2", "10.0.0.1", 6),
                                                tcp_fields(443, 40000, tcp_flags::kTcpAck), {}),
                                       0x0800, {}, kMacA, kMacB)));
  writer.write(path.string());
}

// One line per packet of tshark's reading with IPv4 and TCP checksum validation on: the frame's MD5, TTL,
// destination port and the two checksum statuses (1 good, 0 bad), tab-separated.
std::vector<std::string> tshark_rows(const fs::path& file) {
  const std::string out = pcaptest::run_checker(
      {"tshark", "-n", "-r", file.string(), "-o", "frame.generate_md5_hash:TRUE", "-o", "ip.check_checksum:TRUE", "-o",
       "tcp.check_checksum:TRUE", "-T", "fields", "-e", "frame.md5_hash", "-e", "ip.ttl", "-e", "tcp.dstport", "-e",
       "ip.checksum.status", "-e", "tcp.checksum.status"});
  std::vector<std::string> rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) rows.push_back(line);
  }
  return rows;
}

std::vector<std::string> columns(const std::string& row) {
  std::vector<std::string> out;
  std::istringstream in(row);
  for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
  out.resize(5);
  return out;
}

using zintutest::over;

class InspectorWindow : public tindraltest::ProgramWindowSteps {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/import", "/usr/bin/tshark"}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ProgramWindowSteps::SetUp();
  }

  // Replaces the text of the field editor: a click into it, Ctrl+A, then `text` typed; returns once two more
  // frames are drawn, so the edit has taken every character before the next click reads the field.
  bool retype(std::string_view salt, const std::string& text) {
    if (!click(inspector_editor_id(salt), std::string(salt))) return false;
    frames_pass(2);
    // One key a frame: keys that reach the edit in the frame its click starts it are not its own yet.
    if (!zintutest::press_keys("ctrl+a")) return false;
    frames_pass(1);
    if (!zintutest::type_text(text)) return false;
    frames_pass(2);
    return true;
  }

  void screenshot(const std::string& name) {
    frames_pass(3);
    const fs::path png = output_dir() / name;
    EXPECT_TRUE(zintutest::save_window_png(window_, png)) << "no screenshot " << png;
  }

  // Whether the widget is drawn in the latest frame.
  bool drawn(zintu::WidgetId id) {
    const auto l = log();
    return l && l->find(id);
  }
};

TEST_F(InspectorWindow, ARowOpensTheInspectorItsTabsSwitchAndALayerFieldHighlightsItsBytes) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(open_example_capture());

  // A click on the first row: the inspector on Edit Fields, with the address card's TTL editor.
  ASSERT_TRUE(click(tindral::packet_row_id(0), "the packet table's first row"));
  ASSERT_TRUE(widget(inspector_tab_id(0), "the inspector's Edit Fields tab"));
  ASSERT_TRUE(widget(inspector_editor_id("fe-ttl"), "the TTL editor"));
  screenshot("edit-fields.png");

  // Hex & Diff: the dump's first byte and the raw hex editor.
  ASSERT_TRUE(click(inspector_tab_id(1), "the Hex & Diff tab"));
  ASSERT_TRUE(widget(hex_byte_id(0), "the dump's first byte"));
  ASSERT_TRUE(widget(inspector_editor_id("pcap-raw-hex-edit"), "the raw hex editor"));
  EXPECT_FALSE(drawn(inspector_editor_id("fe-ttl")));
  screenshot("hex-diff.png");

  // Layers: the tree's rows; a click on ARP lists its fields.
  ASSERT_TRUE(click(inspector_tab_id(2), "the Layers tab"));
  ASSERT_TRUE(click(layer_row_id(kArpLayer), "the ARP layer's row"));
  ASSERT_TRUE(widget(layer_field_id(kSenderIpField), "the ARP layer's sender address"));
  EXPECT_FALSE(drawn(hex_byte_id(0)));
  screenshot("layers.png");

  // The sender address: back on Hex & Diff with its first byte on the highlight's ground and the byte before
  // it (the sender MAC's last) on the plain one.
  ASSERT_TRUE(click(layer_field_id(kSenderIpField), "the ARP layer's sender address"));
  const std::optional<Rect> highlighted = widget(hex_byte_id(kSenderIpFirstByte), "the sender address's first byte");
  const std::optional<Rect> plain = widget(hex_byte_id(kSenderIpFirstByte - 1), "the byte before it");
  ASSERT_TRUE(highlighted && plain);
  screenshot("layer-field-highlight.png");
  // The cell's ground reaches one pixel past its rectangle on every side, where the glyph never draws.
  const auto ground = zintutest::probe_pixel({highlighted->min.x - 0.5f, highlighted->min.y - 0.5f});
  const auto surface = zintutest::probe_pixel({plain->min.x - 0.5f, plain->min.y - 0.5f});
  ASSERT_TRUE(ground && surface);
  EXPECT_FALSE(zintutest::rgb_near(*ground, *surface, 4))
      << "the highlighted byte shows " << zintutest::rgb_hex(*ground) << ", the plain one " << zintutest::rgb_hex(*surface);
}

TEST_F(InspectorWindow, ATtlAndAPortTypedAndAppliedShowTheirTooltipAndReachTheExportWithGoodChecksums) {
  if (::testing::Test::IsSkipped()) return;
  const fs::path source = session_->dir() / "three.pcap";
  write_three_packets(source);
  const fs::path out = output_dir() / "edited-export.pcap";
  fs::remove(out);
  use_zenity("echo '" + out.string() + "'\n");
  ASSERT_TRUE(start(tindral::ThemeSetting::Dark, {source.string()}));
  ASSERT_TRUE(first_rows_drawn());

  ASSERT_TRUE(click(tindral::packet_row_id(kTcpRow), "the TCP packet's row"));
  ASSERT_TRUE(widget(inspector_editor_id("fe-dport"), "the destination port editor"));
  ASSERT_TRUE(retype("fe-ttl", "32"));
  ASSERT_TRUE(retype("fe-dport", "8443"));
  screenshot("edit-fields-typed.png");
  ASSERT_TRUE(click(tindral::inspector_button_id(tindral::kApplyEditSalt), "Apply Edit"));

  // Once the worker has answered, Hex & Diff shows the TTL byte and the port's bytes green on the tint.
  ASSERT_TRUE(click(inspector_tab_id(1), "the Hex & Diff tab"));
  const zintu::Theme dark = zintu::theme_dark();
  const zintutest::Rgb tint = over(zintu::color_scale(dark.success, 0.18f), zintu::rgb_hex(0x0D0F14));
  for (const std::size_t o : {kTtlByte, kDstPortByte}) {
    const std::optional<Rect> cell = widget(hex_byte_id(o), "a changed byte");
    ASSERT_TRUE(cell);
    // The ground reaches a pixel above the cell, where no digit draws.
    const auto probe = zintutest::wait_for_pixel({cell->center().x, cell->min.y - 0.5f}, tint, 6);
    EXPECT_TRUE(probe.matched) << "byte " << o << " shows " << probe.describe() << ", not the changed tint";
  }
  screenshot("hex-diff-edited.png");

  // The pointer over the changed TTL byte: after the kit's delay its tooltip ("0x0016: 0x40 → 0x20") is drawn
  // beside the pointer, in that byte's tooltip layer. The frame is kept as it is (screenshot() would move the
  // pointer away).
  const std::optional<Rect> ttl = widget(hex_byte_id(kTtlByte), "the TTL byte");
  ASSERT_TRUE(ttl);
  ASSERT_TRUE(zintutest::move_pointer(ttl->center()));
  const zintu::WidgetId tip = zintu::salted_id(zintu::tooltip_layer_id(hex_byte_id(kTtlByte)), "zintu-layer-content");
  const std::optional<Rect> tooltip = widget(tip, "the TTL byte's tooltip");
  ASSERT_TRUE(tooltip);
  EXPECT_GE(tooltip->min.x, ttl->min.x);
  EXPECT_GE(tooltip->min.y, ttl->min.y);
  EXPECT_GT(tooltip->width(), 3.0f * ttl->width()) << "a tooltip too narrow for its text";
  EXPECT_TRUE(zintutest::save_window_png(window_, output_dir() / "hex-diff-tooltip.png"));

  // File > Export Verified PCAP, the stand-in answering the path.
  ASSERT_TRUE(choose(0, kFileExportPcap));
  std::vector<std::string> exported;
  ASSERT_TRUE(platformtest::wait_until([&] { return fs::exists(out) && (exported = tshark_rows(out)).size() == 3; }))
      << "no export of three packets at " << out;
  const std::vector<std::string> before = tshark_rows(source);
  ASSERT_EQ(before.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto was = columns(before[i]);
    const auto now = columns(exported[i]);
    SCOPED_TRACE("packet " + std::to_string(i + 1) + ": " + exported[i]);
    EXPECT_EQ(now[3], "1") << "the IPv4 header checksum";
    if (i == kTcpRow) {
      EXPECT_EQ(now[1], "32");
      EXPECT_EQ(now[2], "8443");
      EXPECT_EQ(now[4], "1") << "the TCP checksum";
      EXPECT_NE(now[0], was[0]);
    } else {
      EXPECT_EQ(now[0], was[0]) << "an untouched packet changed";
    }
  }
  screenshot("exported.png");
}

}  // namespace

}  // namespace inspector_window_test
