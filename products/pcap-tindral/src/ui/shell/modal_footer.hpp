// The footer row of the application's modal windows that have one (the startup screen, Preferences): as wide
// as the footer, at least max(the interaction height, 24) px high, taken before its content runs.
#pragma once

#include "primitives/fn_ref.hpp"

namespace zintu {
struct Ui;
}  // namespace zintu

namespace tindral {

// Runs `content` in a left-to-right row, its items centred on the row's height, that spans the footer
// region's whole width at the cursor and is at least max(the interaction height, 24) px high; the region
// keeps that width and height (or more, when the content took more) as used. Hand it to the kit modal as the
// footer, with the window's own buttons as `content`. UI thread only.
void modal_footer_row(zintu::Ui& ui, zintu::FnRef<void(zintu::Ui&)> content);

}  // namespace tindral
