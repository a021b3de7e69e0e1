// After a keyboard activation: a clickable kit widget that has the focus and was clicked removes this frame's
// Space and Enter presses from the input, so that no widget or shortcut handler drawn later in the frame acts
// on the key that activated it (buttons, the checkbox, cards and the other clickable kit widgets call it).
#pragma once

namespace zintu {

struct Ui;
struct Response;

// When the response has the keyboard focus and is a click (a primary click of the pointer, or Space or Enter,
// which the allocation reports as activated_by_key): consume_space_and_enter. Otherwise nothing. Also for a
// widget that is scrolled out of view (it paints nothing, but it took the key).
void consume_activation_keys(Ui& ui, const Response& response);

}  // namespace zintu
