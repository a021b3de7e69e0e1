// A read-only row of a label on the left and its value right-aligned on the right (12.5 pt, the value optionally
// monospace), optionally followed by a 1 px separator strip across the whole available width.
#pragma once

#include <string_view>

#include "primitives/response.hpp"

namespace zintu {

struct Ui;

// Draws one row (30 px high when comfortable, 26 when compact; right to left in a right-to-left region) under
// the region's next automatic id and returns the row's response, which senses clicks. UI thread only.
Response key_value_row_show(Ui& ui, std::string_view label_text, std::string_view value, bool monospace,
                            bool separator);

}  // namespace zintu
