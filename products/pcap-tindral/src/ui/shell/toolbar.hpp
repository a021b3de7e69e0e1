// The toolbar below the titlebar (the most used commands) and the status bar along the bottom edge (one
// status line with its tone and the packet counters). Neither keeps state of its own.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/frame.hpp"
#include "components/button.hpp"
#include "components/select/select_list.hpp"
#include "i18n/catalog_format.hpp"
#include "primitives/response.hpp"

namespace tindral {

// The toolbar panel, 42 px, taken from the top of the region's remaining room.
void render_toolbar(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The toolbar's Batch Rules button (it opens the Batch Rules window), for finding it from outside the pass.
inline constexpr std::string_view kToolbarBatchRegion = "pcap-tindral-toolbar-batch";
zintu::WidgetId toolbar_batch_button_id();

// The status bar, 29 px, taken from the bottom of the region's remaining room. Returns the response of the
// status message area, whose rectangle the shell makes clickable to dismiss the notice.
zintu::Response render_status_bar(zintu::Ui& ui, const FrameView& frame);

// What the interface select offers: one name and one option per interface of App in list order (the single
// name "any" for an empty list), the option's label "iface.any" for the name "any" and the interface's display
// label otherwise, and the option shown as selected (the first whose name is App's selected interface, else
// 0). The names borrow from App.
struct InterfaceChoices {
  std::vector<std::string_view> names;
  std::vector<zintu::SelectOption> options;
  std::size_t selected = 0;
};
InterfaceChoices interface_option_labels(const App& app, const zintu::Catalog& catalog);

// The status bar's tone: the notice's kind (Info as Accent, Success, Warning, Error as Danger); else Warning for
// an active hex search whose trimmed pattern is not empty and not valid hex; else Accent while a live capture or
// a replay runs; else Neutral. Pure.
zintu::Tone status_tone(const App& app);

}  // namespace tindral
