// The tab strip: a row of tabs, each with an optional icon and count badge, in the contained look (a rounded,
// outlined tray with the selected tab as a raised pill; style 1) or the underline look (a hairline under the
// strip and an accent bar under the selected tab; any other style).
//
// Call flow of tabs_show in one frame, top to bottom:
//   id: the strip's id; no tabs: an empty rectangle
//   measure: metrics by size and look, the labels laid out (measure_tabs), the strip's width
//   allocate: the strip (hover only); each tab under strip id / ("tab", i): directly when it is interactive, in
//     a disabled child (tab_item_scope) when not
//   behaviour: a click or keyboard activation focuses and selects its tab, then Space and Enter are consumed
//     (consume_activation_keys); with a tab focused: ArrowRight / ArrowLeft (wrapping), Home, End over the
//     enabled tabs (tab_key_step), the new tab focused (tab_focus_at) and selected
//   visuals by state: the tray or hairline; each visible tab clipped to its rectangle, selected, lit by the
//     pointer (widget_state, widget_lit) or bare; the focus ring
//   accessibility: each tab a selectable label with the selection after this frame's input
//   response: the tabs' responses joined
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "primitives/icons.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

struct TabItem {
  std::optional<std::string> badge;  // a short count or note in a bubble after the label
  std::string label;
  Icon icon = kNoIcon;
  bool enabled = true;  // false: faded, never selected
};

struct TabsOptions {
  std::span<const TabItem> tabs;
  WidgetId id = 0;         // combined with the region's id into the strip's id
  std::size_t& selected;   // written when the user selects another tab
  std::uint8_t size = 0;   // 0 by density, 1 small, 2 medium, 3 large (other values: by density)
  std::uint8_t style = 0;  // 1: contained; anything else: underline
  bool fill = false;       // the strip takes the whole width and the tabs share it equally
};

// The strip's id for the region and the caller's id, and the id of its tab `index`.
WidgetId tabs_strip_id(const Ui& ui, WidgetId id) noexcept;
WidgetId tab_id(WidgetId strip, std::size_t index) noexcept;

// Shows the strip and returns the union of the tabs' responses over the tabs' rectangles, `changed` when the
// selection changed by a click or a key in this frame. The selected index is clamped to the last tab for
// drawing (written back only with a change). An empty tab list allocates an empty rectangle and returns.
Response tabs_show(Ui& ui, const TabsOptions& options);

}  // namespace zintu
