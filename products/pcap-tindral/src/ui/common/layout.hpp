// Row layouts several screens share: a row whose items are centred across its height, and the rest of such a
// row laid out from its right end. Light on purpose, as drawing.hpp. UI thread only.
#pragma once

#include "primitives/fn_ref.hpp"

namespace zintu {
struct Ui;
}  // namespace zintu

namespace tindral {

// A left-to-right row at the cursor over the rest of the width, `height` high (the region's interactive height
// when not positive), its items centred across it and `spacing` apart.
void centred_row(zintu::Ui& ui, float height, float spacing, zintu::FnRef<void(zintu::Ui&)> content);

// The rest of a row, laid out from its right end, items centred across it.
void right_to_left_rest(zintu::Ui& row, zintu::FnRef<void(zintu::Ui&)> content);

}  // namespace tindral
