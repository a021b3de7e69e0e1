// The workbench: the editor workspace of the main window. The left rail "pcap-workbench-left-rail" (while the
// rail setting is on and the workbench is at least 860 px wide; resizable 188-300 px, 214 at first), then the
// central column: the timeline (a capture open), the bottom panel "pcap-workbench-bottom-inspector" (a capture
// open and the inspector setting on; resizable, its range from the available height) holding the inspector,
// and the table area in the rest. Dragged panel sizes persist with the window's state.
//
// Ids, for tests: the panels hash_id_str("pcap-workbench-left-rail"), ("pcap-workbench-bottom-inspector") and
// the central panels ("pcap-workbench-center"), ("pcap-workbench-table-area"); the pieces inside are listed in
// rail.hpp, timeline.hpp, find_bar.hpp and packet_table.hpp.
#pragma once

#include "app/frame.hpp"
#include "primitives/fn_ref.hpp"

namespace tindral {

inline constexpr float kRailMinWorkbenchWidth = 860.0f;
inline constexpr float kRailDefaultWidth = 214.0f;
inline constexpr float kRailMinWidth = 188.0f;
inline constexpr float kRailMaxWidth = 300.0f;

// Whether the rail shows: the setting on and the workbench at least 860 px wide. Pure.
bool rail_shows(bool left_rail_open, float workbench_width);

// Whether the workbench shows a capture (the timeline, the inspector panel and the table): capture information
// is present, unless a live capture runs and has indexed no packet yet, which the live-waiting card stands for
// (the live refresh reports the capture's facts from the capture's start, with a count of 0). Pure.
bool capture_shown(const App& app);

// The bottom panel's first height and range for an available height h: first min(max(0.37 h, 228), 268) kept
// in the range, range 196 to min(max(0.52 h, 210), 380). Pure.
struct InspectorPanelSize {
  float first = 0.0f;
  float min = 0.0f;
  float max = 0.0f;
};
InspectorPanelSize inspector_panel_size(float available_height);

// The whole workbench, every frame while it is the workspace.
void render_workbench(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
