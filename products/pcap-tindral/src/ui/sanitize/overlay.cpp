// Call flow: render_batch_modal → modal_show(batch_body) → subtitle, render_rule_composer, separator,
// presets_heading_row (recipe_file_buttons → save_recipe_button), recipe_preset_cards and, with rules, a second
// separator and render_pipeline_list.
#include "ui/sanitize/overlay.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/status_text.hpp"
#include "app/ui_action.hpp"
#include "components/button.hpp"
#include "components/label.hpp"
#include "components/modal.hpp"
#include "components/separator.hpp"
#include "components/tooltip.hpp"
#include "primitives/fonts.hpp"
#include "primitives/style.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/sanitize/composer.hpp"
#include "ui/sanitize/pipeline_list.hpp"
#include "ui/sanitize/rows.hpp"
#include "ui/shell/info_windows.hpp"

namespace tindral {

namespace batch_modal {
namespace {

// Holds only from the subtitle to the composer, which then sets its own spacing on the same
// column.
constexpr float kBodySpacing = 10.0f;
constexpr float kTextSize = 11.5f;
constexpr float kFileButtonGap = 6.0f;
constexpr float kPresetGap = 8.0f;
constexpr float kPresetMinWidth = 110.0f;
constexpr std::string_view kBodyRegion = "pcap-tindral-batch-body";
constexpr std::string_view kSaveRegion = "pcap-batch-save";
constexpr std::string_view kLoadRegion = "pcap-batch-load";
constexpr std::string_view kPresetRegion = "pcap-batch-presets";
// Drawing order, left to right. batch_preset_button_id takes the enum's value as the button's
// index, so this list must keep the enum's order, starting from 0.
constexpr std::array<RecipePreset, 4> kPresets{RecipePreset::Vendor, RecipePreset::Ai, RecipePreset::Headers,
                                               RecipePreset::Lab};

// Holds references only, two of them to locals of batch_body, so it must not outlive that call.
struct Batch {
  const FrameView& frame;
  EditorForm& form;
  const zintu::Catalog& catalog;
  const zintu::Theme& theme;
  UiActions& actions;
};

zintu::Button file_button(std::string_view label, zintu::Icon icon) {
  zintu::Button button;
  button.label = label;
  button.leading_icon = icon;
  button.variant = zintu::ButtonVariant::Ghost;
  return button;
}

// Saving needs a pipeline to save.
void save_recipe_button(zintu::Ui& end, Batch& b) {
  sanitize_region(end, kSaveRegion, b.frame.app.rules.empty(), [&](zintu::Ui& scope) {
    const zintu::Button save = file_button(b.catalog.tr(app_key("sanitize.save_recipe")), zintu::Icon::Save);
    // button_show stands first in the condition so that the button is drawn even when there are no
    // rules. The second test keeps the action from being pushed for an empty pipeline.
    if (zintu::button_show(scope, save).clicked && !b.frame.app.rules.empty())
      b.actions.push_back(actions::SaveRecipeDialog{});
  });
}

void recipe_file_buttons(zintu::Ui& end, Batch& b) {
  save_recipe_button(end, b);
  // Loading needs no rules, so this region is never disabled. It exists for its id: with a region
  // each, "Save" and "Load" are both button 0 of their own and neither shifts the other's id.
  sanitize_region(end, kLoadRegion, false, [&](zintu::Ui& scope) {
    const zintu::Button load = file_button(b.catalog.tr(app_key("sanitize.load_recipe")), zintu::Icon::Import);
    if (zintu::button_show(scope, load).clicked) b.actions.push_back(actions::LoadRecipeDialog{});
  });
}

void presets_heading_row(zintu::Ui& ui, Batch& b) {
  sanitize_heading_row(ui, b.catalog.tr(app_key("batch.presets_title")), [&](zintu::Ui& row) {
    sanitize_row_end(row, kFileButtonGap, [&](zintu::Ui& end) { recipe_file_buttons(end, b); });
  });
}

// Four equal buttons and three gaps over the width, each at least 110 px (the row then runs past the width).
float preset_card_width(float available) {
  // For 600 px each card is (600 - 24) / 4 = 144. For 400 px the share would be 94, so the cards
  // stay at 110.
  return std::max(std::floor((available - 3.0f * kPresetGap) / 4.0f), kPresetMinWidth);
}

void recipe_preset_cards(zintu::Ui& ui, Batch& b) {
  const float card = preset_card_width(zintu::available_size(ui).x);
  const float height = zintu::button_metrics(b.theme, zintu::ButtonSize::Auto).height;
  // The cards' true extent, which can exceed the room: four cards of 110 and three gaps take 464
  // px in a 400 px body. The row below gets the larger of the two widths, so the last card still
  // lies inside it.
  const float row_width = 4.0f * card + 3.0f * kPresetGap;
  sanitize_row(ui, height, kPresetGap, [&](zintu::Ui& row) {
    row.id = zintu::hash_id_str(kPresetRegion);  // the buttons' automatic ids 0..3, in preset order
    for (const RecipePreset preset : kPresets) {
      // Kept in a local so that the text lives until the button has been shown.
      const std::string title = recipe_preset_title(b.catalog, preset);
      zintu::Button button;
      button.label = title;
      // An unbounded width sets no minimum, and the button then sizes itself.
      button.min_width = std::isfinite(card) && card > 0.0f ? card : 0.0f;
      button.variant = zintu::ButtonVariant::Secondary;
      const zintu::Response r = zintu::button_show(row, button);
      zintu::kit_tooltip_show(row, r, recipe_preset_desc(b.catalog, preset));
      if (r.clicked) b.actions.push_back(actions::ApplyRecipePreset{.preset = preset});
    }
  }, std::max(row_width, zintu::available_size(ui).x));
}

}  // namespace
}  // namespace batch_modal

void batch_body(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  using namespace batch_modal;
  // Theme and catalog are fetched here, not passed in, so the body also works in a host that does
  // not go through render_batch_modal.
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  Batch b{frame, form, catalog, theme, actions};
  // Measured once, before the column opens, so the subtitle and both separators share one width.
  const float width = zintu::available_size(ui).x;
  // The fixed id makes the ids inside independent of the host:
  // rule_kind_select_id(batch_body_id()) finds the composer's select in the modal and in a host's
  // own window alike.
  zintu::ui_child(ui, overlay_child(zintu::Layout::top_down(), zintu::hash_id_str(kBodyRegion)),
                  [&](zintu::Ui& column) {
    zintu::ui_style_mut(column).spacing.item_spacing.y = kBodySpacing;
    zintu::label(column, catalog.tr(app_key("batch.subtitle")),
                 overlay_text(zintu::kProportional, kTextSize, theme.text_muted, width));
    // The composer leaves the spacing at 8 px for the rest of the body.
    render_rule_composer(column, frame, form, actions);
    zintu::horizontal_separator(column, width, theme.border);
    presets_heading_row(column, b);
    recipe_preset_cards(column, b);
    // The separator belongs to the list, so an empty pipeline leaves out both and the body ends
    // with the preset cards.
    if (!frame.app.rules.empty()) {
      zintu::horizontal_separator(column, width, theme.border);
      render_pipeline_list(column, frame, actions);
    }
  });
}

zintu::WidgetId batch_body_id() { return zintu::hash_id_str(batch_modal::kBodyRegion); }

zintu::WidgetId batch_preset_button_id(RecipePreset preset) {
  // Counts from the id that recipe_preset_cards gives its row before it shows the first button.
  return zintu::auto_id_at(zintu::hash_id_str(batch_modal::kPresetRegion), static_cast<std::uint64_t>(preset));
}

zintu::WidgetId batch_recipe_button_id(bool save) {
  return zintu::auto_id_at(zintu::hash_id_str(save ? batch_modal::kSaveRegion : batch_modal::kLoadRegion), 0);
}

// Does not test `overlay` itself, so the caller decides in which frames the window is shown.
void render_batch_modal(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  const zintu::ModalOptions options =
      overlay_modal_options("pcap-tindral-batch-modal", catalog.tr(app_key("batch.title")), kBatchModalWidth);
  // The body runs inside modal_show and may push actions in the frame that closes the window.
  // Closing changes only `overlay`; the composer's kind, texts and scope flag stay in the draft.
  if (zintu::modal_show(ui, options, [&](zintu::Ui& body) { batch_body(body, frame, form, actions); }).closed)
    form.overlay = Overlay::None;
}

}  // namespace tindral
