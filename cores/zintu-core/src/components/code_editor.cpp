/*
 * Settles the outer width, opens a child region of that width, runs the multi-line edit inside it
 * and then paints the frame around the rectangle the edit took up. Since that rectangle is known
 * only after the edit has drawn, the fill goes through a background slot opened beforehand, while
 * border, ring and bar are painted on top. The message line comes last, under the field. The ids
 * are derived from the editor id, so it has to stay the same from frame to frame for the focus
 * transition to carry on.
 */
#include "components/code_editor.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "animation/transition.hpp"
#include "components/text_field.hpp"
#include "primitives/background_slot.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

constexpr float kRadius = 6.0f;

// False for unset, NaN, infinite, zero and negative values alike, so the callers have a single
// fallback path.
bool positive_finite(std::optional<float> v) { return v && std::isfinite(*v) && *v > 0.0f; }

// Without focus a constant 15. With focus the progress is held at 0.85 or more, so the alpha
// starts at round(28.9) = 29 and ends at 34 instead of fading in from nothing.
std::uint8_t ring_alpha(float progress, bool focused) {
  if (!focused) return 15;
  return static_cast<std::uint8_t>(std::clamp(std::round(std::max(progress, 0.85f) * 34.0f), 0.0f, 255.0f));
}

void paint_border(const Painter& p, const Rect& rect, Color colour, float width) {
  painter_add_shape(p, RectShape{rect, CornerRadius::same(static_cast<std::uint8_t>(kRadius)), kTransparent,
                                 {width, colour}, StrokeKind::Inside, 0.0f});
}

Response editor_body(Ui& ui, const CodeEditor& e, WidgetId editor_id, float width, const Theme& t) {
  KitContext& ctx = *ui.ctx;
  ui_style_mut(ui).spacing.item_spacing.y = 4.0f;
  // Must be opened before the edit draws; otherwise the fill could not be put behind the text
  // later.
  BackgroundSlot slot(ui.painter);

  const Vec2 margin = e.frameless ? Vec2{8.0f, 3.0f} : Vec2{10.0f, 8.0f};
  const float font_size = positive_finite(e.font_size) ? *e.font_size : 13.0f;
  TextEditOptions options;
  options.hint = e.hint;
  options.font = ctx.font_book ? font_book_font(*ctx.font_book, e.monospace ? kMonospace : kProportional, font_size)
                               : nullptr;
  // The margins come off both sides: an outer width of 300 leaves 280 framed and 284 frameless.
  // The floor of 40 wins for narrow editors, whose edit then asks for more than the outer width
  // leaves.
  options.width = std::max(width - 2.0f * margin.x, 40.0f);
  options.margin = margin;
  options.hint_color = t.text_muted;
  options.read_only = e.read_only;
  std::string scratch;
  // With a null text the edit works on a local string that is dropped on return, so nothing below
  // has to test for null.
  std::string& text = e.text != nullptr ? *e.text : scratch;
  const WidgetId edit_id = code_editor_edit_id(editor_id);
  Response edit;
  ChildSpec area;
  area.id = salted_id(editor_id, "area");
  area.layout = Layout::top_down();
  const Rect rect = ui_child(ui, std::move(area), [&](Ui& inner) {
    edit = text_edit_multiline(inner, edit_id, text, options, e.rows);
  });
  field_publish(ctx, edit, edit_id, e.label ? *e.label : e.hint, e.hint, &text, e.status);

  if (is_rect_visible(ui, rect)) {
    const Color fill = field_fill(t, ui.enabled);
    if (!e.frameless) {
      // Only the fill may be painted between under() and over(); the border and ring that follow
      // belong on top of the edit.
      slot.under();
      painter_add_shape(ui.painter, RectShape{rect, CornerRadius::same(static_cast<std::uint8_t>(kRadius)), fill, {},
                                              StrokeKind::Inside, 0.0f});
      slot.over();
    }
    const bool focused = edit.has_focus;
    const float progress =
        transition_value(ctx, salted_id(editor_id, "focus"), t.reduce_motion, kFocusTransition, focused ? 1.0f : 0.0f);
    const bool loud = field_status_loud(e.status.kind);
    const Color status = field_status_color(t, e.status.kind);
    if (e.frameless) {
      // One bar serves both signals, and a loud status takes its colour ahead of the focus accent.
      if (focused || loud) {
        const Rect bar{{rect.min.x, rect.min.y + 2.0f}, {rect.min.x + 2.5f, rect.max.y - 2.0f}};
        painter_add_shape(ui.painter, RectShape{bar, CornerRadius::same(1), loud ? status : t.accent, {},
                                                StrokeKind::Inside, 0.0f});
      }
    } else if (loud) {
      if (ui.enabled) paint_field_ring(ui.painter, rect, kRadius, status, ring_alpha(progress, focused));
      paint_border(ui.painter, rect, status, 1.5f);
    } else if (focused) {
      // Starts at the status colour and moves to the accent as the focus transition advances.
      const Color stroke = color_mix(status, t.accent, progress);
      if (ui.enabled) paint_field_ring(ui.painter, rect, kRadius, stroke, ring_alpha(progress, true));
      paint_border(ui.painter, rect, stroke, 1.5f);
    } else {
      paint_border(ui.painter, rect, color_mix(fill, t.border, t.dark ? 0.45f : 0.55f), 1.0f);
    }
  }
  // Outside the visibility test because the slot was opened unconditionally, and ahead of the
  // message line, which does not belong to its layers.
  slot.merge();

  field_message_line(ui, t, e.status, width);
  return edit;
}

}  // namespace

CodeEditor code_editor_rows(CodeEditor editor, std::size_t rows) {
  editor.rows = std::max<std::size_t>(rows, 1);
  return editor;
}

// Takes the region that encloses the editor, not the editor's own child region. The same record id
// in two regions with different ids is meant to name two editors.
WidgetId code_editor_id(const Ui& ui, WidgetId record_id) noexcept { return derive_child_id(ui.id, record_id); }

Response code_editor_show(Ui& ui, const CodeEditor& editor) {
  const Theme t = theme_for_ui(ui);
  const float available = available_size(ui).x;
  // A usable explicit width is taken as it is, even below 120. Otherwise the available width
  // counts, but at least 120, and an unbounded region also gives 120.
  const float width = positive_finite(editor.width) ? *editor.width
                      : std::isfinite(available)     ? std::max(available, 120.0f)
                                                     : 120.0f;
  const WidgetId editor_id = code_editor_id(ui, editor.id);
  Response edit;
  ChildSpec spec;
  spec.id = editor_id;
  spec.layout = Layout::top_down();
  const Rect room = ui_remaining_rect(ui);
  // The max keeps the height from going negative when the cursor already lies below the region's
  // bottom.
  spec.max_rect = Rect{room.min, {room.min.x + width, std::max(room.max.y, room.min.y)}};
  ui_child(ui, std::move(spec), [&](Ui& body) { edit = editor_body(body, editor, editor_id, width, t); });
  return edit;
}

Response code_editor_ui(Ui& ui, const CodeEditor& editor) { return code_editor_show(ui, editor); }

}  // namespace zintu
