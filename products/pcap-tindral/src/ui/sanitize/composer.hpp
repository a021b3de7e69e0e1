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
// Ids, for tests: the select "pcap-rule-kind" (select_id), the fields by the kind's salts ("rule-from-p",
// "rule-vlan", ...) through text_field_id; the fields are labelled by their hints.
#pragma once

#include "app/frame.hpp"

namespace tindral {

// Draws the composer into the vertical region `ui` and leaves its vertical item spacing at 8 px. Edits the
// draft's kind, two texts and scope flag; reads App's filter, capture and last preview. UI thread only.
void render_rule_composer(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

}  // namespace tindral
