// The inspector's pass on the UI thread, rendering excluded, headless with the kit's fonts, no shape log and no
// accessibility tree, as in the window; the packet is selected as the core holds it (its detail, fields,
// checksums and layers read by the core's own functions from bytes made with the frame builders).
//   BM_inspector_pass          the whole inspector on Edit Fields, a 1,500-byte IPv4 TCP packet: at most 0.5 ms
//   BM_hex_tab_pass/60|65535   the whole Hex & Diff tab (dump and raw hex editor, unfocused, which draws only the
//                              part of its one long line in view): at most 0.5 ms and 2 ms
//   BM_hex_dump_pass/1500|65535 the dump alone, both filling it: at most 0.3 ms each, /65535 at most 1.25 ×
//                              /1500 (only the rows in view are laid out)
// items = passes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_catalog.hpp"
#include "app/app_theme.hpp"
#include "pcap/editing/checksums.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/index/store/decode.hpp"
#include "pcap/index/store/packet_detail.hpp"
#include "primitives/context.hpp"
#include "primitives/ui.hpp"
#include "support/frames.hpp"
#include "support/shell_harness.hpp"
#include "ui/workbench/inspector/inspector.hpp"
#include "ui/workbench/inspector/inspector_parts.hpp"

namespace inspector_bench {

namespace {

using namespace tindral;

// An Ethernet IPv4 TCP frame of `length` bytes (at least 54), its payload printable text.
std::vector<std::uint8_t> tcp_frame(std::size_t length) {
  const std::string payload(length < 54 ? 0 : length - 54, 'a');
  return pcaptest::ethernet(pcaptest::ipv4_tcp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2", 6),
                                               pcaptest::tcp_fields(40000, 443, 0x18), pcaptest::bytes_of(payload)),
                            0x0800);
}

struct Bench {
  Bench(std::vector<std::uint8_t> bytes, InspectorTab tab) {
    h.ctx->load_kit_fonts();
    h.kit.ctx().shape_log.reset();
    h.kit.set_accessibility(false);
    apply_theme(*h.ctx, ThemeSetting::Dark);
    h.app.capture_info = CaptureInfo{};
    pcap::PacketDetail d;
    d.row.packet_number = 1;
    d.row.protocol = "TCP";
    d.captured_bytes = bytes;
    bytes[bytes.size() / 2] ^= 0x01;  // one changed byte, in view of neither dump's top
    d.effective_bytes = std::move(bytes);
    d.changed_offsets = {d.effective_bytes.size() / 2};
    d.effective_checksums = pcap::check_packet_checksums(1, d.effective_bytes);
    d.layers = pcap::decode_packet_layers(1, d.effective_bytes);
    h.app.selected_fields = pcap::read_packet_fields(1, d.effective_bytes);
    h.app.selected_detail = std::move(d);
    h.app.selected_packet = 1;
    h.app.inspector_tab = tab;
  }
  tindraltest::ShellHarness h;
};

// The inspector as the workbench's bottom panel holds it: the lower 392 px of the window.
void bottom_panel(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::top_down();
  spec.max_rect = zintu::Rect{{0.0f, 468.0f}, {1360.0f, 860.0f}};
  zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& panel) { render_inspector(panel, frame, form, actions); });
}

void run_panel(benchmark::State& state, Bench& b, RenderShell panel) {
  b.h.panel(panel);
  b.h.panel(panel);
  for (auto _ : state) {
    b.h.kit.advance(1.0 / 60.0);
    benchmark::DoNotOptimize(b.h.panel(panel));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_inspector_pass(benchmark::State& state) {
  Bench b(tcp_frame(1500), InspectorTab::Edit);
  run_panel(state, b, bottom_panel);
}

void BM_hex_tab_pass(benchmark::State& state) {
  Bench b(tcp_frame(static_cast<std::size_t>(state.range(0))), InspectorTab::HexDiff);
  run_panel(state, b, bottom_panel);
}

// The dump alone at the Hex & Diff tab's size in that panel: a 838-wide column, 206 high.
void dump_only(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions&) {
  const App& app = frame.app;
  sync_inspector_form(form, 1, app.selected_detail->effective_bytes, std::nullopt, app.selected_fields);
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  const inspector::InspectorView view{app, *app.selected_detail, app.selected_fields, catalog, theme};
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::top_down();
  spec.max_rect = zintu::Rect{{10.0f, 520.0f}, {848.0f, 726.0f}};
  zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& column) { inspector::hex_diff_panel(column, 838.0f, 206.0f, view, form); });
}

void BM_hex_dump_pass(benchmark::State& state) {
  Bench b(tcp_frame(static_cast<std::size_t>(state.range(0))), InspectorTab::HexDiff);
  run_panel(state, b, dump_only);
}

}  // namespace

BENCHMARK(BM_inspector_pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_hex_tab_pass)->Arg(60)->Arg(65535)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_hex_dump_pass)->Arg(1500)->Arg(65535)->Unit(benchmark::kMicrosecond);

}  // namespace inspector_bench
