/*
 * Lays the workspace out afresh on each call as nested panels: an optional left rail, then a
 * central column that stacks the timeline, the inspector panel and the table area. Panels are
 * shown in that order because the central one comes last and fills what the others left. Two small
 * predicates on the app state and the width decide which parts appear, and the inspector's height
 * range comes from the height at hand. Nothing is kept here between frames; the frame, form and
 * actions are only handed on to the pieces.
 */
#include "ui/workbench/workbench.hpp"

#include <algorithm>
#include <cmath>

#include "app/app_state.hpp"
#include "components/panel.hpp"
#include "primitives/painter.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/workbench/inspector/inspector.hpp"
#include "ui/workbench/packet_table.hpp"
#include "ui/workbench/rail.hpp"
#include "ui/workbench/timeline.hpp"

namespace tindral {

namespace {

void inspector_panel_content(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions,
                             const zintu::Theme& theme) {
  const zintu::Rect panel = ui.max_rect;
  // The half pixel puts the middle of the 1 px line inside the first pixel row, so it covers that
  // row instead of straddling two.
  const float y = panel.min.y + 0.5f;
  zintu::painter_add_shape(ui.painter, zintu::LineSegmentShape{{panel.min.x, y}, {panel.max.x, y}, {1.0f, theme.border}});
  // Moves the content below the line just drawn, which takes no layout space because it goes
  // straight to the painter.
  ui.cursor.y += 1.0f;
  render_inspector(ui, frame, form, actions);
}

void table_area_panel(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions,
                      const zintu::Theme& theme) {
  zintu::PanelSettings center;
  center.id = zintu::hash_id_str("pcap-workbench-table-area");
  center.side = zintu::PanelSide::Central;
  center.fill = theme.background;
  zintu::panel_show(ui, center, [&](zintu::Ui& area) { render_table_area(area, frame, form, actions); });
}

void render_workbench_center(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions,
                             const zintu::Theme& theme) {
  const App& app = frame.app;
  if (capture_shown(app)) {
    render_timeline(ui, frame, form, actions);
    if (app.settings.right_inspector_open) {
      // Measured after the timeline is drawn and before the table area is shown.
      const InspectorPanelSize size = inspector_panel_size(zintu::available_size(ui).y);
      zintu::PanelSettings bottom;
      bottom.id = zintu::hash_id_str("pcap-workbench-bottom-inspector");
      bottom.side = zintu::PanelSide::Bottom;
      bottom.resizable = true;
      bottom.size = size.first;
      bottom.min_size = size.min;
      bottom.max_size = size.max;
      bottom.fill = theme.surface;
      zintu::panel_show(ui, bottom,
                        [&](zintu::Ui& panel) { inspector_panel_content(panel, frame, form, actions, theme); });
    }
  }
  // Shown without a capture too, so render_table_area has to cope with that state.
  table_area_panel(ui, frame, form, actions, theme);
}

}  // namespace

bool capture_shown(const App& app) {
  // The presence test comes first because the second half dereferences capture_info. A stopped
  // live capture with 0 packets still counts as shown.
  return app.capture_info && !(app.live.running && app.capture_info->facts.packet_count == 0);
}

bool rail_shows(bool left_rail_open, float workbench_width) {
  return left_rail_open && workbench_width >= kRailMinWorkbenchWidth;
}

InspectorPanelSize inspector_panel_size(float available_height) {
  // A NaN or infinite height counts as 0, which gives the range 196 to 210.
  const float h = std::isfinite(available_height) ? std::max(available_height, 0.0f) : 0.0f;
  InspectorPanelSize size;
  size.min = 196.0f;
  size.max = std::min(std::max(0.52f * h, 210.0f), 380.0f);
  // The floor of 210 on the maximum keeps it above the minimum of 196, as std::clamp requires. For
  // h = 600 the maximum is 312 and the first height 228, since 0.37 h is only 222; for h = 400 the
  // maximum is 210, which cuts 228 down to 210.
  size.first = std::clamp(std::min(std::max(0.37f * h, 228.0f), 268.0f), size.min, size.max);
  return size;
}

void render_workbench(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  // Taken before the rail is placed, so the threshold applies to the whole workbench and not to
  // the column beside the rail.
  const float width = zintu::ui_remaining_rect(ui).width();
  if (rail_shows(frame.app.settings.left_rail_open, width)) {
    zintu::PanelSettings rail;
    rail.id = zintu::hash_id_str("pcap-workbench-left-rail");
    rail.side = zintu::PanelSide::Left;
    rail.resizable = true;
    rail.size = kRailDefaultWidth;
    rail.min_size = kRailMinWidth;
    rail.max_size = kRailMaxWidth;
    rail.fill = theme.surface;
    zintu::panel_show(ui, rail, [&](zintu::Ui& panel) { rail_separator(panel, frame, form, actions); });
  }
  zintu::PanelSettings center;
  center.id = zintu::hash_id_str("pcap-workbench-center");
  center.side = zintu::PanelSide::Central;
  center.fill = theme.background;
  zintu::panel_show(ui, center,
                    [&](zintu::Ui& column) { render_workbench_center(column, frame, form, actions, theme); });
}

}  // namespace tindral
