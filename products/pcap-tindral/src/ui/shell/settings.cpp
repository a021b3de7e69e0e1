/*
 * Draws the Preferences window and holds the two helpers that prepare the draft form for
 * Preferences and for the find bar. open_settings_window copies the current settings into the
 * draft, the body's field and checkboxes edit that draft over many passes, and the Save button
 * sends it off as one ApplySettings action. Theme and language bypass the draft: their controls
 * start from the live value on every pass and push an action when it changes. Nothing here writes
 * to App.
 */
#include "ui/shell/settings.hpp"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "components/button.hpp"
#include "components/checkbox.hpp"
#include "components/label.hpp"
#include "components/modal.hpp"
#include "components/segmented_control/segmented_control.hpp"
#include "components/select/select.hpp"
#include "components/separator.hpp"
#include "components/text_field.hpp"
#include "i18n/language.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ids.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/shell/info_windows.hpp"
#include "ui/shell/modal_footer.hpp"

namespace tindral {

namespace {

constexpr float kSettingsWidth = 480.0f;
constexpr float kSettingsFieldWidth = 260.0f;

void settings_section_label(zintu::Ui& ui, const zintu::Theme& theme, std::string_view text) {
  zintu::label(ui, text, overlay_text(zintu::kEmphasisFamily, 12.0f, theme.text));
}

// The segment positions double as ThemeSetting values, so their order must follow the enum:
// picking the second segment, Light, sends the value 1. `selected` is a local copy, so the control
// shows the new choice only once the settings themselves have changed.
void settings_theme_control(zintu::Ui& ui, const FrameView& frame, UiActions& actions) {
  static const std::array<zintu::Segment, 3> segments{
      {{"Dark", zintu::Icon::Moon}, {"Light", zintu::Icon::Sun}, {"System", zintu::Icon::Monitor}}};
  std::size_t selected = static_cast<std::size_t>(frame.app.settings.theme);
  zintu::SegmentedControl control;
  control.id = zintu::hash_id_str("pcap-settings-theme");
  const zintu::Response r = zintu::segmented_control_show(ui, control, selected, segments);
  // The range is checked before the cast, so an index past the three segments cannot become a
  // ThemeSetting.
  if (r.changed && selected < segments.size())
    actions.push_back(actions::SetTheme{static_cast<ThemeSetting>(selected)});
}

void settings_language_select(zintu::Ui& ui, const FrameView& frame, UiActions& actions) {
  // Built once and reused after a language change, which works because each name depends on its
  // own language and not on the current one.
  static const std::vector<zintu::SelectOption> options = [] {
    std::vector<zintu::SelectOption> out;
    for (std::size_t i = 0; i < zintu::kLanguageCount; ++i) {
      zintu::SelectOption option;
      option.label = std::string(zintu::language_name(zintu::language_at(i)));
      out.push_back(std::move(option));
    }
    return out;
  }();
  // The current language's enum value serves as its row, while the rows are filled through
  // language_at(i). The two numberings must match, or the select would show the wrong language as
  // chosen.
  std::optional<std::size_t> selected = static_cast<std::size_t>(frame.ctx.current_language());
  zintu::SelectConfig config;
  config.width = kSettingsFieldWidth;
  config.id = zintu::hash_id_str("pcap-settings-lang");
  config.fallback_icon = zintu::Icon::Globe;
  const zintu::Response r = zintu::select_show(ui, config, selected, options);
  if (r.changed && selected && *selected < zintu::kLanguageCount)
    actions.push_back(actions::SetLanguage{std::string(zintu::language_code(zintu::language_at(*selected)))});
}

// The checkbox gets the address of `value`, so a click changes the draft directly and pushes no
// action.
void settings_toggle(zintu::Ui& ui, bool& value, std::string_view label) {
  zintu::Checkbox checkbox;
  checkbox.value = &value;
  checkbox.label = label;
  zintu::checkbox_show(ui, checkbox);
}

}  // namespace

void settings_content(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  // Measured before the column is built; the separator and the wrapping of the error message both
  // use this width.
  const float width = zintu::available_size(ui).x;
  zintu::ui_child(ui, overlay_child(zintu::Layout::top_down()), [&](zintu::Ui& column) {
    zintu::ui_style_mut(column).spacing.item_spacing.y = 12.0f;
    settings_section_label(column, theme, catalog.tr("settings.theme"));
    settings_theme_control(column, frame, actions);
    settings_section_label(column, theme, catalog.tr("settings.language"));
    settings_language_select(column, frame, actions);
    zintu::horizontal_separator(column, width, theme.border);
    settings_section_label(column, theme, catalog.tr("settings.prefix"));
    zintu::TextField prefix;
    prefix.width = kSettingsFieldWidth;
    prefix.id = zintu::hash_id_str("pcap-settings-prefix");
    // Edited in place with no check on what is typed, so the draft may hold an incomplete prefix
    // until Save sends it.
    prefix.text = &form.anonymize_prefix_draft;
    prefix.hint = "10.77.0.0/16";
    prefix.label = catalog.tr("settings.prefix");
    zintu::text_field_ui(column, prefix);
    settings_toggle(column, form.auto_repair_draft, catalog.tr("settings.auto_repair"));
    settings_toggle(column, form.verify_draft, catalog.tr("settings.verify_export"));
    if (form.settings_error)
      zintu::label(column, *form.settings_error, overlay_text(zintu::kProportional, 11.5f, theme.danger, width));
  });
}

void render_settings_window(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  // Set inside the footer callback and read after modal_show returns, so the action and the
  // closing are handled once the whole modal has been drawn.
  bool save = false;
  const zintu::ModalOptions options =
      overlay_modal_options("pcap-tindral-settings", catalog.tr("settings.title"), kSettingsWidth);
  const zintu::ModalResponse shown = zintu::modal_show(
      ui, options, [&](zintu::Ui& body) { settings_content(body, frame, form, actions); },
      [&](zintu::Ui& footer) {
        modal_footer_row(footer, [&](zintu::Ui& row) {
          // Laying out from right to left puts the single button at the right end of the footer.
          zintu::ui_child(row, overlay_child(zintu::Layout::right_to_left()), [&](zintu::Ui& rtl) {
            zintu::Button button;
            button.label = catalog.tr("settings.apply");
            button.leading_icon = zintu::Icon::Check;
            button.variant = zintu::ButtonVariant::Primary;
            save = zintu::button_show(rtl, button).clicked;
          });
        });
      });
  if (save) {
    actions.push_back(actions::ApplySettings{form.auto_repair_draft, form.verify_draft, form.anonymize_prefix_draft});
  }
  // Closing without saving leaves the edited values in the draft; they do no harm, as
  // open_settings_window overwrites them at the next opening.
  if (save || shown.closed) form.overlay = Overlay::None;
}

// Go through this function to open the window. Setting the overlay alone would show the values
// left from the last visit, and Save would then apply them.
void open_settings_window(const App& app, EditorForm& form) {
  form.anonymize_prefix_draft = app.settings.anonymize_prefix;
  form.auto_repair_draft = app.settings.auto_repair_checksums;
  form.verify_draft = app.settings.verify_after_export;
  form.overlay = Overlay::Settings;
}

// A plain find leaves the replace row as it was, so a row already open stays open. A replace opens
// it and raises mode 0 to 1, while another mode the user had picked is kept.
void open_find_bar(EditorForm& form, UiActions& actions, bool replace) {
  form.find_requested = true;
  if (replace) {
    form.replace_row_open = true;
    if (form.find_mode == 0) form.find_mode = 1;
  }
  // Pushed even when the Workbench is already the current workspace, so callers need not check.
  actions.push_back(actions::SwitchWorkspace{Workspace::Workbench});
}

}  // namespace tindral
