// The status bar's two texts, computed on every pass of the frame, and the translated titles and
// descriptions of the four recipe presets. All in the active language of the GUI context, through the
// application catalog.
#pragma once

#include <string>

#include "app/gui_context.hpp"
#include "backend/recipe_presets.hpp"
#include "i18n/catalog_format.hpp"

namespace tindral {

struct App;

// The status line, the first that applies: the busy text; the notice as "{title} — {detail}"; an invalid hex
// search ("status.invalid_hex" with the trimmed pattern); a running live capture ("status.live_capturing":
// the interface, the larger of the capture's and the live packet count, the live bytes / 1024 with one
// decimal); a loaded capture with packets ("status.loaded": the title, the packet count, the summary's edited
// packets, the enabled rules); else "status.idle". Numbers in plain decimal digits.
std::string status_bar_text(const GuiContext& ctx, const App& app);

// The counter: empty without a capture or with 0 packets; "status.perf_filtered" with the page's total and
// the capture's packet count when the view shows fewer, else "status.perf_total".
std::string status_perf_text(const GuiContext& ctx, const App& app);

// The preset's title and description keys' texts; a preset value other than 1, 2 or 3 is Vendor.
std::string recipe_preset_title(const zintu::Catalog& catalog, RecipePreset preset);
std::string recipe_preset_desc(const zintu::Catalog& catalog, RecipePreset preset);

}  // namespace tindral
