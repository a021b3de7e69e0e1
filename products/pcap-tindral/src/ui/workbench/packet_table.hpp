// The workbench's table area: the ready card (no capture, no live capture), the live-waiting card (a live
// capture without indexed packets yet) or, with a capture open, the find bar over the packet table: a kit data
// table of eight columns (#, Time, Proto, Source, Destination, Len, Info, State) over App's loaded rows, 27 px
// rows of which only the visible ones (and one more) are laid out, in a frame with a shadow.
//
//   gesture                                     action
//   a sortable header (#, Time ... Len)         SortBy (column index + 1); Info and State never sort
//   a row                                       SelectPacket (its packet number)
//   the view within 120 rows of the loaded end  LoadMorePackets (every frame until the page arrives)
// pushed in this order within a frame. The arrow keys belong to the application's shortcuts (MoveSelection),
// which run before the table.
//
// Ids, for tests: the table hash_id_str("pcap-packet-datatable") (packet_table_id); its column widths under
// table / "col-widths", its follow state under table / "auto-follow", the rows' scroll area
// salted_id(table, "rows-scroll"); row i packet_row_id(i) (accessibility label "Row {i + 1}").
#pragma once

#include <cstddef>

#include "app/frame.hpp"
#include "primitives/ids.hpp"

namespace tindral {

inline constexpr float kPacketRowHeight = 27.0f;
inline constexpr std::size_t kLoadMoreMargin = 120;

zintu::WidgetId packet_table_id();
zintu::WidgetId packet_row_id(std::size_t index);

// The table area, every frame: the card or the find bar and the table, in a child area spanning the area.
void render_table_area(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
