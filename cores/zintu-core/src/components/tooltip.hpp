// The kit tooltip: a text shown beside the pointer once a widget has been hovered for the style's delay
// (KitStyle::tooltip_delay), in a tooltip layer with the toolkit's popup frame. Each widget id keeps a hover
// timer (widget / "zintu-tooltip", memory_entries.hpp) that starts in the first frame the widget is hovered and
// ends when it is not (or was not drawn); until the delay has passed the tooltip asks for a repaint at its
// deadline (request_repaint_after), so it appears without further input.
//
// The hover-tooltip rule for enabled widgets: the response is hovered, enabled and not pressed. A disabled
// widget never shows its tooltip (its allocation reports no hover either).
#pragma once

#include <cstdint>
#include <string_view>

#include "primitives/fn_ref.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

// The hover timer's record.
struct TooltipTimer {
  double since = 0.0;           // input time the current hover began
  std::uint64_t seen_pass = 0;  // the last pass the widget was hovered in
  friend bool operator==(const TooltipTimer&, const TooltipTimer&) = default;
};

// Shows `text` as the widget's tooltip while the hover-tooltip rule holds and the delay has passed; returns the
// response unchanged, for the caller to hand back. An empty text shows nothing.
Response kit_tooltip_show(Ui& ui, const Response& response, std::string_view text);

// The same tooltip with content of the caller's own (the number field's hint), drawn in the tooltip's frame.
Response kit_tooltip_show_ui(Ui& ui, const Response& response, FnRef<void(Ui&)> content);

// The same tooltip for a window control's label: shown while the control is hovered.
void kit_tooltip_show_window_control(Ui& ui, const Response& response, std::string_view text);

// The same tooltip for the status bar's full message (shown when the message was cut).
Response kit_tooltip_show_status(Ui& ui, const Response& response, std::string_view text);

// The id of the tooltip layer of a widget: widget / "zintu-tooltip-layer".
WidgetId tooltip_layer_id(WidgetId widget) noexcept;

}  // namespace zintu
