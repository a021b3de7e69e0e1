// The rule composer, the upper half of the Batch Rules window: the kind select, the kind's one or two text
// fields, the "Apply only to current filter" switch, "Dry-Run Preview" and "Add Rule", and the badge of the
// last dry run. It keeps no rule of its own: every frame it builds the rule from the draft (rule_build.hpp)
// and pushes it when a button is clicked.
//
//   gesture              action        payload
//   "Add Rule"           ApplyRule     a copy of this frame's rule
//   "Dry-Run Preview"    PreviewRule   this frame's rule
//
// Both buttons are greyed and inert unless the texts make a valid rule and a capture is open. A VLAN id,
// priority or DSCP past its range shows the range under its field.
//
// The fields are labelled by their hints; their ids and the others' below, for tests.
#pragma once

#include "app/frame.hpp"
#include "primitives/ids.hpp"
#include "ui/sanitize/rule_build.hpp"

namespace tindral {

// Draws the composer into the vertical region `ui` and leaves its vertical item spacing at 8 px. Edits the
// draft's kind, two texts and scope flag; reads App's filter, capture and last preview. UI thread only.
void render_rule_composer(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The kind select's id when the composer draws into the region `region`.
zintu::WidgetId rule_kind_select_id(zintu::WidgetId region);
// The text field (its frame; text_field_edit_id gives its edit) of the kind's field A or B in that region; 0
// when the kind has no such field.
zintu::WidgetId rule_field_id(zintu::WidgetId region, RuleKind kind, bool second);
// "Add Rule" (add) or "Dry-Run Preview".
zintu::WidgetId rule_button_id(bool add);

}  // namespace tindral
