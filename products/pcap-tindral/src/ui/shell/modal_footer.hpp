// The footer row of the application's modal windows that have one (the startup screen, Preferences): as wide
// as the footer, at least max(the interaction height, 24) px high, taken before its content runs.
#pragma once

#include "primitives/fn_ref.hpp"

namespace zintu {
struct Ui;
}  // namespace zintu

namespace tindral {

void modal_footer_row(zintu::Ui& ui, zintu::FnRef<void(zintu::Ui&)> content);

}  // namespace tindral
