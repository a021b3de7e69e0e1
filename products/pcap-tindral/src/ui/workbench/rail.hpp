// The workbench's left rail: the quick filters (All, six protocols, Edited, Dropped), the "pcap-rail-tabs"
// strip (Flows, Edits with the count of enabled rules) and, in the "pcap-rail-scroll" area, the flows of the
// open capture (a click filters to the flow; the selected one offers Isolate and Drop) or the rule pipeline
// (Add Rule, Reset All, one row per rule with its checkbox and remove button).
//
//   gesture                      action
//   "All"                        ResetFilter
//   a protocol row               SetProtocolFilter (the name; empty when that row was active: clears it)
//   "Edited" / "Dropped"         ToggleEditedOnly / ToggleDroppedOnly
//   a tab                        SetRailTab (Flows, Pipeline)
//   a flow row                   ToggleConversationFilter (its id)
//   "Isolate" / "Drop"           IsolateFlow / DropFlow (the selected flow's id)
//   a rule's checkbox            ToggleRule (id, new state)
//   a rule's remove button       RemoveRule (id)
//   "Reset All"                  ResetRules
//   "Add Rule"                   none; the draft's overlay becomes Sanitize
//
// Ids, for tests: the strip "pcap-rail-tabs" in the region hash_id_str("pcap-rail-tab-row"), its tab i
// rail_tab_id(i) (0 Flows, 1 Edits); quick filter i (0 All, 1-6 HTTP TCP TLS UDP DNS ARP, 7 Edited, 8 Dropped) rail_chip_id(i); flow row i
// rail_flow_id(i); rule row i's remove button carries the hover text "Remove rule".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/frame.hpp"
#include "primitives/color.hpp"
#include "primitives/ids.hpp"

namespace zintu {
struct Theme;
}  // namespace zintu

namespace tindral {

// The rail's content inside its panel: the frame with the content, then the 1 px line along the right edge.
void rail_separator(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// One quick filter row across the available width, 24 px high: dot, label and count; true when clicked.
bool rail_chip(zintu::Ui& ui, const zintu::Theme& theme, zintu::WidgetId id, zintu::Color dot,
               std::string_view label, std::uint64_t count, bool active);

zintu::WidgetId rail_chip_id(std::size_t index);
zintu::WidgetId rail_flow_id(std::size_t index);
zintu::WidgetId rail_tab_id(std::size_t index);

// The count of the protocol among the overview's protocol counts, names compared ASCII case-insensitively.
std::uint64_t protocol_packet_count(const App& app, std::string_view protocol);

// Whether the filter's protocol is `protocol`, ASCII case-insensitively.
bool protocol_filter_is(const pcap::PacketFilter& filter, std::string_view protocol);

// The number of enabled rules.
std::size_t enabled_rule_count(const App& app);

}  // namespace tindral
