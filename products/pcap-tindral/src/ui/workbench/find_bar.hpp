// The find, filter and replace bar above the packet table: the mode selector "pcap-find-mode" (Filter, Text,
// Hex), the find field "pcap-editor-find" (key cap "Ctrl+F") that applies on every edit, the match counter and
// stepper, the replace toggle, the clear button and, at the right end, the packet counter and "● LIVE"; while
// the replace row is open, the replace field "pcap-editor-replace", "Aa", Replace and Replace All. It edits the
// draft and pushes actions; parsing, searching and replacing are the core's.
//
//   gesture                                          action
//   a mode, an edit of the field, its clear, the
//   replace toggle turning Filter into Text, "Aa"    the mode's apply: ApplyFilterQuery / SetSearch
//   Enter                                            Filter: ApplyFilterQuery; Text, Hex: StepMatch +1 when
//                                                    there are matches, else the apply
//   the stepper                                      StepMatch -1 / +1
//   the clear button                                 ResetFilter (the find and replace texts emptied)
//   Replace / Replace All                            ReplaceInPacket (the selected packet) / ReplaceAll
//
// Ids, for tests: the find row's region hash_id_str("pcap-find-row") holds the mode control "pcap-find-mode"
// (find_mode_id) and the field "pcap-editor-find" (find_field_id; its edit search_field_edit_id of it); the
// clear button find_clear_id; the other pieces by their hover texts or labels.
#pragma once

#include <string>
#include <string_view>

#include "app/frame.hpp"
#include "i18n/catalog_format.hpp"
#include "primitives/ids.hpp"

namespace zintu {
struct Theme;
}  // namespace zintu

namespace tindral {

inline constexpr std::uint8_t kFindFilter = 0;
inline constexpr std::uint8_t kFindText = 1;
inline constexpr std::uint8_t kFindHex = 2;

zintu::WidgetId find_field_id();
zintu::WidgetId find_clear_id();
zintu::WidgetId find_mode_id();

// The bar in its frame (background fill, 10 px left and right, 6 px top and bottom).
void find_bar_frame(zintu::Ui& ui, const zintu::Theme& theme, EditorForm& form, const App& app,
                    UiActions& actions, const zintu::Catalog& catalog);

// Pushes the apply action of the draft's mode with its find text as typed.
void apply_find(const EditorForm& form, UiActions& actions);

// The find field's width: clamp(available - 230 in Filter mode or - 310 otherwise, 180, 440), at least 72;
// the replace field's: clamp(available - 252, 180, 420), at least 64. Pure.
float find_field_width(float available, std::uint8_t mode);
float replace_field_width(float available);

// The packet counter: the number alone when shown equals total, else "{shown} / {total}"; accent when shown is
// below total.
struct CounterText {
  std::string text;
  bool accent = false;
};
CounterText packet_counter_text(std::uint64_t shown, std::uint64_t total);

// Whether the clear button shows: a filter other than the empty one, an active search or a find text.
bool find_clear_shows(const App& app, const EditorForm& form);

}  // namespace tindral
