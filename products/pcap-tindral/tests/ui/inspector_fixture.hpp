// What the inspector's headless suites share: a UDP frame from pcap-test-support's builders and the inspector
// drawn alone in the window's lower part, as the workbench's bottom panel holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "app/frame.hpp"
#include "primitives/ui.hpp"
#include "support/frames.hpp"
#include "ui/workbench/inspector/inspector.hpp"

namespace inspector_fixture {

inline std::vector<std::uint8_t> udp_frame(const std::vector<std::uint8_t>& payload) {
  return pcaptest::ethernet(
      pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.0.0.1", "10.0.0.2", 17), 5353, 53, payload), 0x0800);
}

inline void bottom_panel(zintu::Ui& ui, const tindral::FrameView& frame, tindral::EditorForm& form,
                         tindral::UiActions& actions) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::top_down();
  spec.max_rect = zintu::Rect{{0.0f, 460.0f}, {1360.0f, 860.0f}};
  zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& panel) { tindral::render_inspector(panel, frame, form, actions); });
}
inline const tindral::RenderShell kInspector = bottom_panel;

}  // namespace inspector_fixture
