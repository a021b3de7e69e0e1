// The number field: a whole number within limits in a rounded box, with a decrease button at the left end, an
// increase button at the right end and the value between them (prefix, number in the interface language's
// decimal style, suffix). It writes the caller's integer in place.
//
// The value is the field's own drag value (Dear ImGui's DragScalar speeds up with Shift and types only after
// Ctrl+click or a double click):
//   drag sideways      0.2 × step per pixel, a tenth of that with Shift; what is left below a whole number is
//                      kept for the length of the drag, so a slow or a Shift drag still moves the value
//   click, no drag     starts typing in the kit's one-line edit, focused in the frame of the click (so the kit
//                      focus chain and ImGui's active edit stay one); Space or Enter on the focused value too
//   typing ends        Enter, Tab or a click elsewhere: the text is read by number_field_parse and, when it is
//                      a number, saturated and clamped to min..max; anything else keeps the value. Escape puts
//                      back the value of the frame's start.
//
// Call flow of number_field_show in one frame, top to bottom:
//   id: the field's and its parts' ids
//   measure: theme and size, the width, the font, the language and the places shown
//   allocate: the box (hover only), its buttons and the value area optically centred on the digits' ink
//   behaviour, over the editor id and the edit of the last frame (field / "native-editor-id", "value-edit"),
//     in child "controls" over the box (its background channel reserved: painted last, drawn first):
//     the step buttons sensed (disabled ones in a disabled child); child "center" over the value area: the
//     drag (drag_behavior) or, while typing, the text edit (typing_behavior); the hint tooltip
//     (number_field_hint_tooltip) while hovered and not focused; the copy committed; Escape; the steps
//   visuals by state: glow, fill, button plates, dividers, outline into the background channel; icons and
//     the value text
//   accessibility: the buttons and the value as the frame leaves them
//   response: the value's, changed when the value differs from the frame's start
//
// Memory: field / "native-editor-id" (WidgetId), field / "value-edit" (NumberFieldEdit), the focus progress
// under ("controls" region) / "focus". UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "components/button.hpp"
#include "i18n/language.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

struct NumberField {
  std::optional<unsigned> decimals;  // the most decimal places the value text shows; absent: 0
  WidgetId id = 0;                   // combined with the region's id into the field's id
  std::int32_t& value;               // the caller's integer, written in place
  std::string_view suffix;
  std::string_view prefix;
  double step = 1.0;  // what a button adds or subtracts; the drag speed's base
  // Accessibility labels of the decrease and increase buttons; absent: "value.decrease", "value.increase".
  std::optional<std::pair<std::string_view, std::string_view>> labels;
  std::optional<std::string_view> hint;  // the value's tooltip; absent: "value.edit_hint"
  std::int32_t min = 0;
  std::int32_t max = 100;
  float width = 120.0f;
  bool update_while_typing = false;  // typing changes the value at every keystroke, not only when it ends
  ButtonSize size = ButtonSize::Auto;
};

// What the field keeps between frames under field / "value-edit".
struct NumberFieldEdit {
  std::string text;          // the text being typed
  bool typing = false;
  bool held = false;         // the primary button went down on the value and is still down
  bool dragged = false;      // that press has become a drag
  float last_x = 0.0f;       // the pointer's x at the last drag step
  double remainder = 0.0;    // the drag's movement not yet a whole number
  friend bool operator==(const NumberFieldEdit&, const NumberFieldEdit&) = default;
};

// The field's id for the region and the caller's id, and its parts: the decrease and increase buttons
// (field / "dec", field / "inc"), the drag area (field / "value") and the text edit while typing
// (field / "value-text").
WidgetId number_field_id(const Ui& ui, WidgetId id) noexcept;
WidgetId number_field_part(WidgetId field, std::string_view part) noexcept;

// Shows the field and returns the value editor's response (the drag area's, or the text edit's while typing),
// `changed` exactly when the caller's integer differs from its value at the start of the call. With
// min > max, or in a disabled region, everything is disabled and the integer is never written. The integer
// is never written with a non-finite or wrapped value.
Response number_field_show(Ui& ui, const NumberField& field);

// The decimal places the value shows: `decimals`, at most the places the drag speed (0.2 × step) makes
// visible, as a toolkit drag value does; 0 for a step of 0, NaN or infinity. Pure.
unsigned number_field_places(std::optional<unsigned> decimals, double step);

// The number as the field shows it, without prefix and suffix: `places` decimals (format_signed_number),
// then localize_decimal for the language (a decimal comma in German, French, Spanish, Portuguese, Russian).
std::string number_field_format(Language language, double value, unsigned places);

// Reads typed text: surrounding white space, then an optional sign (+, - or U+2212), digits and, only when
// `decimals` > 0, one decimal separator ("," in the comma languages, "." in the others) with more digits; at
// least one digit. The number is rounded half away from zero and saturated to the 32-bit range. Anything else
// (letters, exponents, an empty text, the other separator) gives nothing. Pure.
std::optional<std::int32_t> number_field_parse(std::string_view text, unsigned decimals, Language language);

// The value's tooltip content: no wrapping; when the region's style has explanation tooltips on, first the
// value as a plain decimal number in the active language's style; then `hint`, or "value.edit_hint".
void number_field_hint_tooltip(Ui& ui, double value, unsigned places, std::optional<std::string_view> hint);

}  // namespace zintu
