// The kit's single-line text field: Dear ImGui's frameless text edit inside the kit's own frame, focus ring and
// status decoration, with an optional leading icon, prefix and suffix, a message line under the field for a
// warning or an error, and a secret mode that masks the text until the eye button reveals it.
//
// The frame is painted into a draw-list channel reserved before the edit runs, so it lies under the text. Its
// state: the reveal flag under field id / "reveal-secret", the focus transition under field id / "focus"; the
// edit's cursor and undo are ImGui's, under field id / "text". A secret field never publishes its text: its
// accessibility value stays unset and its tooltip is the eye button's label.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/a11y.hpp"
#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icons.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;
class KitContext;
struct Painter;
struct Theme;

// The kit's shared size byte: by density (medium when comfortable, small when compact), small, medium, large.
enum class ControlSize : std::uint8_t { Auto = 0, Small = 1, Medium = 2, Large = 3 };

struct TextField {
  FieldStatus status;
  std::optional<float> width;      // outer width; unset 260
  std::optional<float> height;     // unset: by size
  std::optional<float> font_size;  // points; unset: by size
  std::optional<float> padding;    // inner horizontal padding; unset 10
  WidgetId id = 0;                 // joined with the enclosing region's id
  std::string* text = nullptr;     // the edited text; null edits nothing
  std::string_view hint;
  std::string_view reveal_label;  // the eye button's tooltip while masked
  std::string_view hide_label;    // the eye button's tooltip while revealed
  std::optional<std::string_view> label;  // accessible name; unset: the hint
  std::optional<std::string_view> prefix;
  std::optional<std::string_view> suffix;
  bool secret = false;
  bool monospace = false;  // monospace, 0.5 pt smaller than the font size
  ControlSize size = ControlSize::Auto;
  Icon icon = kNoIcon;
};

struct TextFieldMetrics {
  float height = 28.0f;
  float font_size = 13.0f;
  float radius = 5.0f;
};

// Height, font size and corner radius of a size: small 24 / 12 / 5, medium 28 / 13 / 5, large 34 / 13.5 / 6,
// by density medium when comfortable and small when compact. A finite positive explicit height or font size
// replaces only that value.
TextFieldMetrics text_field_metrics(ControlSize size, bool comfortable, std::optional<float> height,
                                    std::optional<float> font_size);

// The outer width for the available width and the request (260 when unset): clamped to [min(upper, 64), upper]
// with upper = max(available, 24); a non-finite request takes upper. With an infinite available width:
// max(request, 64), or 240 when the request is not finite either.
float text_field_width(float available, std::optional<float> requested);

// The same rule with another default request and minimum (the search field's 280 and 72).
float field_width(float available, std::optional<float> requested, float fallback, float minimum);

// The fill of an input field's frame: disabled `surface`, dark background mixed 0.34 toward surface, light
// `surface_raised`.
Color field_fill(const Theme& theme, bool enabled);
// A field's focus or status ring: the rectangle grown by 1.5 px, corner radius + 2, stroked 3 px outside it in
// `stroke` with its alpha replaced.
void paint_field_ring(const Painter& painter, const Rect& rect, float radius, Color stroke, std::uint8_t alpha);
// An input field's frame, in this order: the ring (when ring_alpha is set) 1.5 px outside the field, 3 px wide,
// in the stroke colour at that alpha; the fill; in a dark enabled field the 1 px white sheen along the bottom;
// the border inside the edge.
void paint_field_frame(const Painter& painter, const Theme& theme, const Rect& rect, float radius, bool enabled,
                       Color stroke, float stroke_width, std::optional<std::uint8_t> ring_alpha);

// The colour with its alpha replaced: un-premultiplied, then premultiplied again through the shared table.
Color color_with_alpha(Color c, std::uint8_t alpha);
// A field's status colour: none `border`, success border mixed 0.55 toward `success`, warning `warning`, error
// `danger`; and whether the status is a warning or an error (a coloured border, ring and message line).
Color field_status_color(const Theme& theme, FieldStatus::Kind kind);
bool field_status_loud(FieldStatus::Kind kind);
// The message line under a field with a warning or an error and a non-empty message: the 14 px icon cell, 5 px,
// the message at 11 pt in the status colour, wrapping, at most `width` wide.
void field_message_line(Ui& ui, const Theme& theme, const FieldStatus& status, float width);
// Publishes a field's text edit: its accessible name, hint and text (`value` null: no text, for a secret) and
// its status (text_field_a11y).
void field_publish(KitContext& ctx, const Response& edit, WidgetId edit_id, std::string_view name,
                   std::string_view hint, const std::string* value, const FieldStatus& status);

// The square of that side centred on a point (icons and the buttons inside a field).
Rect centred_square(Vec2 centre, float side);

struct TextEditOptions;

// Runs the single-line edit in a child region (salt `region`) over the text rectangle, the edit vertically
// centred in it and clipped to it.
Response field_edit_in_rect(Ui& ui, WidgetId region, WidgetId edit_id, std::string& text,
                            const TextEditOptions& options, const Rect& text_rect, float edit_height);

// Draws the field (and its message line under it) at the region's cursor and returns the inner text edit's
// response. Pushes no action. UI thread only.
Response text_field_show(Ui& ui, const TextField& field);
// The widget entry: text_field_show.
Response text_field_ui(Ui& ui, const TextField& field);

// The ids of the field's parts, for tests and callers that move the focus to a field.
WidgetId text_field_id(const Ui& ui, WidgetId record_id) noexcept;
inline WidgetId text_field_edit_id(WidgetId field_id) noexcept { return salted_id(field_id, "text"); }
inline WidgetId text_field_eye_id(WidgetId field_id) noexcept { return salted_id(field_id, "eye"); }

}  // namespace zintu
