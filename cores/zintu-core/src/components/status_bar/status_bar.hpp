// The status bar: the 29 px strip at the bottom of the main window. On the left one status message marked by
// its tone (a dot for Neutral; a tinted pill with the tone's icon for the other four), on the right a short
// monospace text (counters) that takes at most half of the bar; hovering shows the message with its detail, or
// the whole message when it was cut. The bar keeps no state; the companion timeout lives in timeout.hpp.
//
// Call flow: status_bar_show → theme_for_ui → bottom panel (fill surface, margins 14 / 12, bottom corners
// rounded unless maximised or full screen) running status_bar_contents → the 1 px border line along its top.
// status_bar_contents: allocate the strip (hover) → return early when not visible (the detail tooltip still
// attaches) → right-hand text in its own region (id / "performance") → marker → message cut with "…" → tooltip.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "components/button.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"
#include "primitives/theme.hpp"

namespace zintu {

struct Ui;

struct StatusBar {
  std::string message;                        // the status line; line feeds and control characters show as spaces
  std::optional<std::string> detail;          // present: the tooltip shows the message and the detail
  std::optional<std::string> trailing;        // the right-hand text
  std::vector<std::string> trailing_segments;  // used only without `trailing`: the non-empty ones joined with " · "
  WidgetId id = 0;                            // the bar's id, parent of the right-hand region's
  Tone tone = Tone::Neutral;                  // None draws as Neutral
  bool round_bottom = false;                  // round the bottom corners while neither maximised nor full screen
};

struct StatusBarResponse {
  Response panel;    // the bottom panel's strip
  Response content;  // the message area inside it (status_bar_contents)
};

// Shows the bar as a bottom panel of the region (exactly 29 px high) and returns the panel's and the content's
// responses. UI thread only; never fails.
StatusBarResponse status_bar_show(Ui& ui, const StatusBar& bar);

// What the panel runs: allocates the available width by min(available height, 29) (a NaN or negative room
// counts as 0), paints the marker, the message and the right-hand text, attaches the tooltip and returns the
// allocation's response (its accessibility label is the message).
Response status_bar_contents(Ui& ui, const StatusBar& bar, const Theme& theme);

// The message colour of a tone: theme.text mixed toward the tone's colour by the tone's factor for the theme's
// mode. Pure.
Color status_message_color(const Theme& theme, Tone tone);

// The tone's own colour (Neutral text_muted, Accent accent_strong, Success, Warning, Danger their slots). Pure.
Color status_tone_color(const Theme& theme, Tone tone);

}  // namespace zintu
