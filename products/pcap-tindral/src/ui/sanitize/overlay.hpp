// The Batch Rules window: the modal in which the user builds the open capture's edit pipeline. Top to bottom:
// the subtitle, the rule composer (composer.hpp), the presets heading with Load and Save, the four one-click
// recipe presets and, once rules exist, the pipeline list (pipeline_list.hpp).
//
//   gesture                   action                        payload
//   a preset button           ApplyRecipePreset             the button's preset
//   "Load"                    LoadRecipeDialog              none
//   "Save" (rules only)       SaveRecipeDialog              none
//   close, scrim, Escape      none: `overlay` becomes None
//
// A preset without a capture and a failing load or save are the core's to report; the window adds nothing.
// The modal's id is "pcap-tindral-batch-modal", 648 px wide, with no header tile.
#pragma once

#include "app/frame.hpp"
#include "backend/recipe_presets.hpp"
#include "primitives/ids.hpp"

namespace tindral {

inline constexpr float kBatchModalWidth = 648.0f;

// Draws the window while the draft's `overlay` is Sanitize and sets it to None when the window is closed.
void render_batch_modal(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The window's body, for a host that draws it in a window of its own.
void batch_body(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// Ids, for tests: the body's region (the composer and the pipeline list draw into it), a preset's button, and
// "Save" (save) or "Load".
zintu::WidgetId batch_body_id();
zintu::WidgetId batch_preset_button_id(RecipePreset preset);
zintu::WidgetId batch_recipe_button_id(bool save);

}  // namespace tindral
