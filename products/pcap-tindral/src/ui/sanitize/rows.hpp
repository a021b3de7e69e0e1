// The two row shapes the Batch Rules window is built of: a left-to-right row of a fixed height with its items
// centred across it, and the rest of such a row laid out from its right end.
#pragma once

#include "primitives/fn_ref.hpp"

namespace zintu {
struct Ui;
}  // namespace zintu

namespace tindral {

// A left-to-right row at the cursor, `height` high over the rest of the width (or `width` when given), its
// items centred across it and `spacing` apart.
void sanitize_row(zintu::Ui& ui, float height, float spacing, zintu::FnRef<void(zintu::Ui&)> content,
                  float width = -1.0f);

// The rest of a row from its right end, items centred across it and `spacing` apart.
void sanitize_row_end(zintu::Ui& row, float spacing, zintu::FnRef<void(zintu::Ui&)> content);

}  // namespace tindral
