/*
 * Fills an options record for the text edit and the label and returns their responses, so the
 * palette body passes in just what varies. Nothing is kept here between frames: the query is the
 * caller's string, edited in place, and the count's wording is built anew on each call.
 */
#include "components/command_palette/palette_pieces.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "components/label.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/ui.hpp"

namespace zintu {

Response palette_query_edit(Ui& ui, WidgetId palette_id, std::string& query, std::string_view hint, Color hint_color,
                            float width) {
  TextEditOptions options;
  options.hint = hint;
  // A context without a font book passes a null font on.
  options.font = ui.ctx->font_book ? font_book_font(*ui.ctx->font_book, kProportional, 14.5f) : nullptr;
  options.width = width;
  options.frame = false;
  options.inner_margin = false;
  options.hint_color = hint_color;
  return text_edit_singleline(ui, palette_query_id(palette_id), query, options);
}

std::string palette_count_text(std::size_t count, const std::function<std::string(std::size_t)>& formatter) {
  if (formatter) return formatter(count);
  if (count == 1) return "1 command";
  return fmt::format("{} commands", count);
}

Response palette_footer_count(Ui& ui, std::string_view text, Color color) {
  LabelOptions options;
  options.font = FontSelection{std::string(kProportional), 11.0f};
  options.color = color;
  // Keeps the wrap width positive when the row has no space left.
  options.wrap_width = std::max(available_size(ui).x, 1.0f);
  return label(ui, text, options);
}

}  // namespace zintu
