// The startup screen: the modal shown over the empty workbench when the program starts (and again from File >
// Recent Captures…): the hero with the product mark, two action cards, the recent captures and a footer. It
// never opens a file itself: each gesture pushes an action, hides the screen, or both.
//
//   gesture                               action                                    hides
//   "Start Live Capture" card             StartLiveCapture (interface, filter)      yes
//   "Open Capture" card                   OpenCaptureDialog                         no (the core hides it)
//   "Example Capture"                     OpenSampleIncident                        yes
//   a recent capture row                  OpenRecentCapture (its path)              yes
//   "Clear"                               ClearRecentCaptures                       no
//   "Open Editor", close, scrim, Escape   none                                      yes
//
// Ids, for tests that find the pieces in the allocations or the rectangle log: the modal "pcap-tindral-startup";
// the cards hash_id_str("pcap-tindral-startup-capture") and ("pcap-tindral-startup-open"); recent row i
// id_of_text_and_index("pcap-tindral-startup-recent", i); the buttons "Example Capture", "Open Editor" and
// "Clear" are the first automatic id of the regions hash_id_str("pcap-tindral-startup-sample"),
// ("pcap-tindral-startup-continue") and ("pcap-tindral-startup-clear") (startup_button_id).
#pragma once

#include <string>
#include <string_view>

#include "app/frame.hpp"
#include "primitives/ids.hpp"
#include "primitives/text_layout.hpp"

namespace tindral {

// Draws the screen's modal, then pushes what was asked (StartLiveCapture, OpenCaptureDialog,
// OpenSampleIncident in that order, each at most once; a recent row's OpenRecentCapture and Clear's
// ClearRecentCaptures when clicked) and clears `startup_visible` when asked to hide. Reads App's interface,
// the recent captures and the draft's capture filter; changes nothing else. UI thread only.
void render_startup_screen(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The text itself when its one-row layout in the font (line feeds read as spaces) is at most `max_width`
// wide; else its longest character prefix that fits when followed by "…", as the kit's elision finds it (the
// same prefix a binary search over the character count finds, since a prefix is never narrower than a shorter
// one); a lone "…" when no character fits, the width is below that of "…" itself, or is NaN or negative.
// Invalid UTF-8 counts as U+FFFD characters, as the kit draws it; a character is never split.
std::string fit_text_with_ellipsis(zintu::KitContext& ctx, std::string_view text, const zintu::FontSelection& font,
                                   float max_width);

// The id of the one button in the screen's region `region` (one of the three names above).
zintu::WidgetId startup_button_id(std::string_view region);

}  // namespace tindral
