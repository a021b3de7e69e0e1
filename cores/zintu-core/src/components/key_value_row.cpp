/*
 * Lays out a label and its value in a child region of fixed minimum height, then senses the whole
 * row as one clickable rectangle. The value sits in a nested region that runs in the opposite
 * direction, which pushes it to the far edge.
 */
#include "components/key_value_row.hpp"

#include <algorithm>
#include <string>

#include "components/label.hpp"
#include "components/separator.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

Response key_value_row_show(Ui& ui, std::string_view label_text, std::string_view value, bool monospace,
                            bool separator) {
  const Theme t = theme_for_ui(ui);
  const float row_height = t.comfortable ? 30.0f : 26.0f;
  const bool rtl = ui.layout.dir == LayoutDir::RightToLeft;
  const float width = std::max(available_size(ui).x, 0.0f);
  // Taken before the contents run, so the row's id does not depend on what they allocate.
  const WidgetId id = ui_next_auto_id(ui);

  ChildSpec spec;
  spec.layout = Layout::centered(rtl ? LayoutDir::RightToLeft : LayoutDir::LeftToRight);
  const Rect room = ui_remaining_rect(ui);
  spec.max_rect = Rect{room.min, {room.min.x + width, room.min.y + row_height}};
  const Rect row = ui_child(ui, std::move(spec), [&](Ui& r) {
    // The row keeps its height whatever the texts measure.
    allocate_rect(r, ui_next_auto_id(r), Rect{r.cursor, {r.cursor.x, r.cursor.y + row_height}}, Sense::hover());
    LabelOptions key;
    key.font = FontSelection{std::string(kProportional), 12.5f};
    key.color = t.text_muted;
    label(r, label_text, key);
    if (value.empty()) return;
    ChildSpec rest;
    // Starts from the opposite edge of the room the label left over.
    rest.layout = Layout::centered(rtl ? LayoutDir::LeftToRight : LayoutDir::RightToLeft);
    ui_child(r, std::move(rest), [&](Ui& v) {
      LabelOptions value_options;
      value_options.font = FontSelection{std::string(monospace ? kMonospace : kProportional), 12.5f};
      value_options.color = t.text;
      label(v, value, value_options);
    });
  });
  // Widens what the child used to the full row: texts covering 180 of 400 still give a row 400
  // wide. A text taller than the row makes the sensed rectangle taller too.
  const Rect sensed{row.min, {std::max(row.max.x, row.min.x + width), std::max(row.max.y, row.min.y + row_height)}};
  Response response = allocate_rect(ui, id, sensed, Sense::clicks());

  // Comes after the row's allocation, so the returned response does not include it.
  if (separator) horizontal_separator(ui, width, color_fade_linear(t.border, 0.75f));
  return response;
}

}  // namespace zintu
