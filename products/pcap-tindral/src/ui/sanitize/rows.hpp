// The row shapes the Batch Rules window is built of: a left-to-right row of a fixed height with its items
// centred across it, the rest of such a row laid out from its right end, and the window's headings.
#pragma once

#include <string_view>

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

// A child region under the fixed id `id` (so that tests find the widgets in it by their automatic ids),
// disabled when `disabled`.
void sanitize_region(zintu::Ui& ui, std::string_view id, bool disabled, zintu::FnRef<void(zintu::Ui&)> content);

// A heading row as high as a button: the text at 11.5 pt, strong, in `text`, then `content` (its badges and
// the buttons at its right end).
void sanitize_heading_row(zintu::Ui& ui, std::string_view text, zintu::FnRef<void(zintu::Ui&)> content);

}  // namespace tindral
