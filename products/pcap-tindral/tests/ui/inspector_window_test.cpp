// The inspector in the program's real window, under the shared desktop session: the example capture opened
// from the startup screen, a click on a packet row fills the workbench's bottom panel with the inspector, its
// tabs switch to Hex & Diff and Layers, and a click on a layer field with a byte range brings Hex & Diff back
// with those bytes highlighted. Widgets are found through the rectangle log and clicked with xdotool; frames are
// kept as PNGs in the build folder (test-output/inspector-window) for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/pixel_probe.hpp"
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

fs::path output_dir() {
  const fs::path dir = fs::path(TINDRAL_TEST_OUTPUT_DIR) / "inspector-window";
  fs::create_directories(dir);
  return dir;
}

// The example's first packet is an ARP request: its layers Ethernet, then ARP, whose third field is the sender's
// IPv4 address (bytes 28-31 of the frame).
constexpr std::size_t kArpLayer = 1;
constexpr std::size_t kSenderIpField = 2;
constexpr std::size_t kSenderIpFirstByte = 28;

class InspectorWindow : public tindraltest::ProgramWindowSteps {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/import")) GTEST_SKIP() << "/usr/bin/import is not installed";
    ProgramWindowSteps::SetUp();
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

}  // namespace

}  // namespace inspector_window_test
