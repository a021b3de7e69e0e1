// The pieces the command palette draws inside its own frame: the query edit, the footer's count text, and the
// footer count label.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "primitives/color.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

// The query under palette_query_id(palette_id) (focus.hpp) as a one-line edit without a frame and without inner margin,
// at 14.5 pt in the proportional family, `width` wide, with the hint in `hint_color` while the query is empty. The
// response's `changed` tells that the query was edited in this frame.
Response palette_query_edit(Ui& ui, WidgetId palette_id, std::string& query, std::string_view hint, Color hint_color,
                            float width);

// The footer's count: the palette's own formatter when it has one, else "1 command" for one row and
// "{} commands" for any other count ("0 commands", "12 commands").
std::string palette_count_text(std::size_t count, const std::function<std::string(std::size_t)>& formatter = {});

// The count text at 11 pt in `color`, wrapping at the width like any label.
Response palette_footer_count(Ui& ui, std::string_view text, Color color);

}  // namespace zintu
