// The inspector over the worker's real operations: a capture written with the frame builders is opened and a
// packet selected through the reducer, the inspector drawn in real frames of the controller, and what its
// buttons push answered by the worker: a binary payload stays as it was when a TTL is applied, a UTF-8 one
// arrives as typed, and a byte patch answers with exactly the patched byte changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_theme.hpp"
#include "app/reducer.hpp"
#include "app/ui_action.hpp"
#include "pcap/index/store/packet_detail.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/shell_harness.hpp"
#include "testing/temp_dir.hpp"
#include "ui/inspector_fixture.hpp"
#include "ui/workbench/inspector/inspector.hpp"

namespace inspector_worker_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

using inspector_fixture::udp_frame;
using inspector_fixture::kInspector;

// The harness over the real worker with a capture of two UDP packets open: a binary payload and "héllo".
struct WorkerInspector {
  WorkerInspector() {
    apply_theme(*h.ctx, ThemeSetting::Dark);
    pcaptest::ClassicPcapWriter writer;
    writer.add(1, 0, text_of(udp_frame({0xff, 0x00, 0xfe})));
    writer.add(2, 0, text_of(udp_frame(pcaptest::bytes_of("héllo"))));
    path = scratch.path() / "two.pcap";
    writer.write(path.string());
    reduce(h.app, actions::OpenDroppedFile{.path = path.string()});
    opened = h.settle() && h.app.capture_info.has_value();
  }
  bool select(std::uint64_t number) {
    reduce(h.app, actions::SelectPacket{.packet_number = number});
    return h.settle() && h.app.selected_detail && h.app.selected_detail->row.packet_number == static_cast<std::int64_t>(number);
  }
  // Frames of the controller with the inspector alone; each first serves what App sent so far, so the worker's
  // answers are applied a frame later. (settle() would draw the whole shell, where the inspector lies elsewhere.)
  void frames(int n = 3) {
    for (int i = 0; i < n; ++i) h.frame(&kInspector);
  }
  void click(zintu::WidgetId id) {
    h.frame(&kInspector);
    const std::optional<zintu::Rect> r = h.kit.allocation(id);
    ASSERT_TRUE(r.has_value()) << zintu::WidgetId(id);
    h.kit.input().pointer_move(r->center());
    h.frame(&kInspector);
    h.frame(&kInspector);
    h.kit.input().press();
    h.frame(&kInspector);
    h.kit.input().release();
    h.frame(&kInspector);
    frames(2);
  }
  void type_into(std::string_view salt, std::string_view text) {
    click(inspector_editor_id(salt));
    zintu::Modifiers ctrl;
    ctrl.ctrl = true;
    ctrl.command = true;
    h.kit.input().key(zintu::Key::A, ctrl);
    h.frame(&kInspector);
    h.kit.input().text(text);
    frames(2);
  }
  bool painted(std::string_view text) const {
    for (const zintu::TextShape& t : h.kit.shapes_of<zintu::TextShape>()) {
      if (t.layout->text == text) return true;
    }
    return false;
  }

  const tindraltest::TempDir scratch;
  tindraltest::ShellHarness h{tindraltest::kRealWorker};
  fs::path path;
  bool opened = false;
};

TEST(InspectorWorker, ABinaryPayloadStaysAsItWasWhenTheTtlIsApplied) {
  WorkerInspector w;
  ASSERT_TRUE(w.opened) << (w.h.app.notice ? w.h.app.notice->title : "no notice");
  ASSERT_TRUE(w.select(1));
  w.frames();
  EXPECT_TRUE(w.painted("Binary payload: edit its bytes in Hex & Diff."));
  w.type_into("pcap-fe-payload", "x");
  EXPECT_FALSE(w.h.app.form.payload_dirty);
  w.type_into("fe-ttl", "32");
  w.click(inspector_button_id(kApplyEditSalt));
  ASSERT_TRUE(w.h.app.selected_detail);
  const std::vector<std::uint8_t>& bytes = w.h.app.selected_detail->effective_bytes;
  ASSERT_EQ(bytes.size(), 45u);
  EXPECT_EQ(bytes[22], 32);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 3, bytes.end()), (std::vector<std::uint8_t>{0xff, 0x00, 0xfe}));
}

TEST(InspectorWorker, AUtf8PayloadArrivesAsTyped) {
  WorkerInspector w;
  ASSERT_TRUE(w.opened);
  ASSERT_TRUE(w.select(2));
  w.frames();
  EXPECT_FALSE(w.painted("Binary payload: edit its bytes in Hex & Diff."));
  w.type_into("pcap-fe-payload", "wörld!");
  EXPECT_TRUE(w.h.app.form.payload_dirty);
  w.click(inspector_button_id(kApplyEditSalt));
  ASSERT_TRUE(w.h.app.selected_detail);
  const std::vector<std::uint8_t>& bytes = w.h.app.selected_detail->effective_bytes;
  const std::vector<std::uint8_t> typed = pcaptest::bytes_of("wörld!");
  ASSERT_GE(bytes.size(), typed.size());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(typed.size()), bytes.end()), typed);
}

TEST(InspectorWorker, ABytePatchWithoutRepairChangesExactlyThatByte) {
  WorkerInspector w;
  ASSERT_TRUE(w.opened);
  ASSERT_TRUE(w.select(2));
  w.h.app.inspector_tab = InspectorTab::HexDiff;
  w.h.app.form.auto_repair_draft = false;
  w.frames();
  std::string hex = w.h.app.form.raw_hex_text;
  ASSERT_GE(hex.size(), 2u);
  // The last payload byte, "o" (6f), becomes "O" (4f).
  hex.replace(hex.size() - 2, 2, "4f");
  w.type_into("pcap-raw-hex-edit", hex);
  w.click(inspector_button_id(kSaveBytesSalt));
  w.frames();
  ASSERT_TRUE(w.h.app.selected_detail);
  const pcap::PacketDetail& d = *w.h.app.selected_detail;
  const std::size_t last = d.effective_bytes.size() - 1;
  EXPECT_EQ(d.changed_offsets, std::vector<std::size_t>{last});
  EXPECT_TRUE(w.painted("1 modified bytes"));
  std::size_t green = 0;
  const zintu::Theme theme = apply_theme(*w.h.ctx, ThemeSetting::Dark);
  for (const zintu::TextShape& t : w.h.kit.shapes_of<zintu::TextShape>()) {
    if (t.layout->text.size() == 2 && t.fallback_color == theme.success) {
      ++green;
      EXPECT_EQ(t.layout->text, "4f");
    }
  }
  EXPECT_EQ(green, 1u);
}

}  // namespace

}  // namespace inspector_worker_test
