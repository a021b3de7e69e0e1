// Sections: Interface select · Toolbar · Status bar.
#include "ui/shell/toolbar.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/shortcuts.hpp"
#include "app/ui_action.hpp"
#include "base/utf8.hpp"
#include "components/badge.hpp"
#include "components/panel.hpp"
#include "components/select/select.hpp"
#include "components/status_bar/status_bar.hpp"
#include "components/tabs/tabs.hpp"
#include "components/tooltip.hpp"
#include "pcap/text/hex_pattern.hpp"
#include "primitives/ids.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/shell/open_progress.hpp"

namespace tindral {

// [SECTION] Interface select

namespace {

constexpr std::string_view kAnyInterface = "any";
constexpr float kInterfaceButtonWidth = 156.0f;
constexpr float kInterfacePopupWidth = 224.0f;

}  // namespace

// Builds both vectors through one lambda, so index i in names and index i in options describe the
// same interface; interface_select relies on that to turn a picked option back into a name. The
// names are views into app.interfaces, so the result must not be kept beyond a change to that
// list, while the option labels are copies.
InterfaceChoices interface_option_labels(const App& app, const zintu::Catalog& catalog) {
  InterfaceChoices choices;
  const auto add = [&](std::string_view name, std::string_view label) {
    choices.names.push_back(name);
    choices.options.push_back(
        zintu::SelectOption{.label = std::string(name == kAnyInterface ? catalog.tr(app_key("iface.any")) : label),
                            .secondary = std::nullopt,
                            .icon = zintu::kNoIcon,
                            .enabled = true});
  };
  // The empty label is never displayed, because add takes the catalog text for this name instead.
  // The entry also means the select has at least one option and index 0 exists.
  if (app.interfaces.empty()) add(kAnyInterface, {});
  for (const CaptureInterface& iface : app.interfaces) add(iface.name, iface.label);
  // With the names any, eth0, wlan0 and wlan0 as the selected interface, the distance is 2. A name
  // that is not in the list, such as an adapter that has gone away, gives 0; only the displayed
  // option falls back, as App is const here.
  const auto found = std::find(choices.names.begin(), choices.names.end(), app.capture_interface);
  choices.selected = found == choices.names.end() ? 0 : static_cast<std::size_t>(found - choices.names.begin());
  return choices;
}

namespace {

// The select over the capture interfaces; a pick pushes the chosen name. Greyed and inert while live.
void interface_select(zintu::Ui& ui, const FrameView& frame, const zintu::Catalog& catalog, UiActions& actions) {
  // Rebuilt from App in each pass, so the select shows App's current interface and nothing is
  // remembered here between passes.
  const InterfaceChoices choices = interface_option_labels(frame.app, catalog);
  zintu::disabled_scope(ui, frame.app.live.running, [&](zintu::Ui& scope) {
    zintu::SelectConfig config;
    config.width = kInterfaceButtonWidth;
    config.popup_width = kInterfacePopupWidth;
    config.id = zintu::hash_id_str("pcap-iface-select");
    std::optional<std::size_t> selected = choices.selected;
    const zintu::Response r = zintu::select_show(scope, config, selected, choices.options);
    // The range check guards the lookup in names, and the action gets a string of its own because
    // names only borrows from App, whose interface list may be replaced by the time the action is
    // handled.
    if (r.changed && selected && *selected < choices.names.size()) {
      actions.push_back(tindral::actions::SelectInterface{.name = std::string(choices.names[*selected])});
    }
  });
}

// [SECTION] Toolbar

constexpr float kToolbarHeight = 42.0f;
// Set on both the main row and the right-hand group, so the spacing is the same on either side of
// the toolbar.
constexpr float kToolbarGap = 6.0f;

// The label reaches the user only as the tooltip, so each caller passes a translated text;
// `selected` draws the button as active, which the two sidebar toggles use to show that their
// panel is open.
zintu::Response toolbar_icon(zintu::Ui& ui, zintu::Icon icon, std::string_view label, bool selected) {
  return zintu::icon_button_show(ui, zintu::IconButton{.tooltip = label,
                                                       .icon = icon,
                                                       .dot = zintu::Tone::None,
                                                       .variant = zintu::ButtonVariant::Ghost,
                                                       .size = zintu::IconButtonSize::Auto,
                                                       .active = selected});
}

zintu::Response toolbar_button(zintu::Ui& ui, std::string_view label, zintu::Icon icon, zintu::ButtonVariant variant,
                               bool selected = false) {
  zintu::Button button;
  button.label = label;
  button.leading_icon = icon;
  button.variant = variant;
  button.active = selected;
  return zintu::button_show(ui, button);
}

// An icon button that is greyed and inert while `enabled` is false.
bool history_button(zintu::Ui& ui, zintu::Icon icon, std::string_view label, bool enabled) {
  // The button is drawn inside the scope's callback, so its click is carried out through this
  // local; it stays false if the button reports nothing.
  bool clicked = false;
  zintu::disabled_scope(ui, !enabled,
                        [&](zintu::Ui& scope) { clicked = toolbar_icon(scope, icon, label, false).clicked; });
  return clicked;
}

// Asks command_enabled for the same command it then runs, so the greyed state follows the
// command's own rule and not a second copy of it here. redo_button mirrors this.
void undo_button(zintu::Ui& ui, const FrameView& frame, EditorForm& form, const zintu::Catalog& catalog,
                 UiActions& actions) {
  if (history_button(ui, zintu::Icon::Undo, catalog.tr(app_key("toolbar.undo")), command_enabled(Command::Undo, frame.app))) {
    run_command(Command::Undo, frame.app, form, actions);
  }
}

void redo_button(zintu::Ui& ui, const FrameView& frame, EditorForm& form, const zintu::Catalog& catalog,
                 UiActions& actions) {
  if (history_button(ui, zintu::Icon::Redo, catalog.tr(app_key("toolbar.redo")), command_enabled(Command::Redo, frame.app))) {
    run_command(Command::Redo, frame.app, form, actions);
  }
}

// The right end, laid out from the right edge inwards: Export…, the inspector toggle, the palette hint, a
// separator, Redo, Undo.
void toolbar_right(zintu::Ui& ui, const FrameView& frame, EditorForm& form, const zintu::Catalog& catalog,
                   UiActions& actions) {
  const App& app = frame.app;
  // The parent lays out from right to left, so the first button drawn is the rightmost one. A
  // button added at the end of this function would appear to the left of Undo.
  if (toolbar_button(ui, catalog.tr(app_key("toolbar.export")), zintu::Icon::Export, zintu::ButtonVariant::Secondary).clicked) {
    run_command(Command::GoToDeliver, app, form, actions);
  }
  if (toolbar_icon(ui, zintu::Icon::SidebarRight, catalog.tr(app_key("menu.toggle_right")), app.settings.right_inspector_open).clicked) {
    run_command(Command::ToggleRightInspector, app, form, actions);
  }
  if (toolbar_icon(ui, zintu::Icon::Command, catalog.tr(app_key("toolbar.palette_hint")), false).clicked) {
    run_command(Command::OpenPalette, app, form, actions);
  }
  zintu::toolbar_separator(ui);
  // Redo comes first in code so that the pair reads Undo, Redo from left to right on screen.
  redo_button(ui, frame, form, catalog, actions);
  undo_button(ui, frame, form, catalog, actions);
}

// Counts only rules that are switched on: five rules with two enabled give 2, and a list of
// disabled rules counts as none, which leaves the number off the Batch Rules button.
std::size_t enabled_rules(const App& app) {
  return static_cast<std::size_t>(
      std::count_if(app.rules.begin(), app.rules.end(), [](const pcap::PcapEditRule& rule) { return rule.enabled; }));
}

void workspace_tabs(zintu::Ui& ui, const App& app, EditorForm& form, const zintu::Catalog& catalog,
                    UiActions& actions) {
  const std::array<zintu::TabItem, 2> tabs{{
      {.badge = std::nullopt, .label = std::string(catalog.tr(app_key("tab.workbench"))), .icon = zintu::Icon::Pencil, .enabled = true},
      {.badge = std::nullopt, .label = std::string(catalog.tr(app_key("tab.deliver"))), .icon = zintu::Icon::Play, .enabled = true},
  }};
  // The index follows the order of the array above: 0 is the workbench, 1 is deliver. This line
  // and the command choice below both depend on that order, so inserting or swapping tabs means
  // changing all three together. Any workspace other than Deliver shows as tab 0.
  std::size_t selected = app.workspace == Workspace::Deliver ? 1 : 0;
  const zintu::Response r = zintu::tabs_show(ui, zintu::TabsOptions{.tabs = tabs,
                                                                    .id = zintu::hash_id_str("pcap-workspace-tabs"),
                                                                    .selected = selected,
                                                                    .size = 0,
                                                                    .style = 1,
                                                                    .fill = false});
  // The switch goes through a command instead of writing app.workspace, which is const here; the
  // tab index is derived afresh from App in the next pass.
  if (r.changed) {
    run_command(selected == 1 ? Command::GoToDeliver : Command::GoToWorkbench, app, form, actions);
  }
}

// The left group, then the right group in a right-to-left child over the rest of the row.
void toolbar_main(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const App& app = frame.app;
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  if (toolbar_icon(ui, zintu::Icon::SidebarLeft, catalog.tr(app_key("menu.toggle_left")), app.settings.left_rail_open).clicked) {
    run_command(Command::ToggleLeftRail, app, form, actions);
  }
  zintu::toolbar_separator(ui);
  interface_select(ui, frame, catalog, actions);
  // Stop and Capture share one place in the row, and exactly one of them is drawn in a pass, so
  // starting and stopping cannot both be requested from here at once.
  if (app.live.running) {
    const std::string_view stop = catalog.tr(app_key("toolbar.stop_capture"));
    if (toolbar_button(ui, stop, zintu::Icon::Stop, zintu::ButtonVariant::SoftDanger).clicked) {
      run_command(Command::StopLiveCapture, app, form, actions);
    }
  } else if (toolbar_button(ui, catalog.tr(app_key("toolbar.capture")), zintu::Icon::Record, zintu::ButtonVariant::Primary).clicked) {
    run_command(Command::StartLiveCapture, app, form, actions);
  }
  if (toolbar_icon(ui, zintu::Icon::FolderOpen, catalog.tr(app_key("menu.open_capture")), false).clicked) {
    run_command(Command::OpenCapture, app, form, actions);
  }
  zintu::toolbar_separator(ui);
  workspace_tabs(ui, app, form, catalog, actions);

  const std::string_view rules_label = catalog.tr(app_key("tab.sanitize"));
  const std::size_t rules = enabled_rules(app);
  // With three enabled rules the text is the label followed by " (3)"; with none it is the bare
  // label. The string is a named local because the button takes a view of it.
  const std::string rules_text = rules > 0 ? fmt::format("{} ({})", rules_label, rules) : std::string(rules_label);
  // In a region of its own, so that its id does not move with the buttons before it (the window tests find it).
  zintu::ChildSpec batch_region;
  batch_region.id = zintu::hash_id_str(kToolbarBatchRegion);
  zintu::ui_child(ui, std::move(batch_region), [&](zintu::Ui& scope) {
    const zintu::Response batch = toolbar_button(scope, rules_text, zintu::Icon::SlidersVertical,
                                                 zintu::ButtonVariant::Ghost, form.overlay == Overlay::Sanitize);
    // The tooltip shows the keyboard shortcut's label, as the button already carries its own text;
    // it needs the button's response and therefore comes after it.
    zintu::kit_tooltip_show(scope, batch, shortcut_for(ShortcutEffect::Sanitize).label);
    if (batch.clicked) run_command(Command::BatchRules, app, form, actions);
  });

  zintu::ChildSpec right;
  right.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
  // This has to be read after all the left-hand widgets have been placed, since it is whatever
  // room they leave. Anything added to the left group belongs above this point, or the right-hand
  // group would be given space that is then drawn over.
  right.max_rect = zintu::ui_remaining_rect(ui);
  zintu::ui_child(ui, std::move(right), [&](zintu::Ui& end) {
    zintu::ui_style_mut(end).spacing.item_spacing.x = kToolbarGap;
    toolbar_right(end, frame, form, catalog, actions);
  });
}

}  // namespace

// Index 0 stands for the first automatically numbered widget in the region, so the button must
// remain the first such widget that toolbar_main creates there. Placing another one before it
// would make this id refer to that widget instead.
zintu::WidgetId toolbar_batch_button_id() { return zintu::auto_id_at(zintu::hash_id_str(kToolbarBatchRegion), 0); }

void render_toolbar(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  zintu::PanelSettings settings;
  settings.id = zintu::hash_id_str("pcap-tindral-toolbar");
  settings.side = zintu::PanelSide::Top;
  settings.size = kToolbarHeight;
  settings.inner_margin = zintu::FrameMargin::symmetric(10, 0);
  settings.fill = theme.surface;
  // The style pointer may be null, in which case the separator setting keeps its default.
  if (ui.style) settings.separator = ui.style->visuals.noninteractive.bg_stroke;
  zintu::panel_show(ui, settings, [&](zintu::Ui& panel) {
    // The panel's content lies inside the side margins; the line spans the whole panel.
    const zintu::Rect& inner = panel.max_rect;
    // Half a pixel up centres the 1 px line on the last pixel row: with a bottom edge at 42 the
    // line is centred at 41.5 and covers 41 to 42, instead of straddling the edge. The vertical
    // margin is 0, so the inner bottom is the panel's own bottom.
    const float y = inner.max.y - 0.5f;
    // Added before the row's widgets, so they are painted over the line where they meet it. The 10
    // px margins are added back on each side: an inner span of 10 to 790 gives a line from 0 to
    // 800.
    zintu::painter_add_shape(panel.painter, zintu::LineSegmentShape{{inner.min.x - settings.inner_margin.left, y},
                                                                    {inner.max.x + settings.inner_margin.right, y},
                                                                    {1.0f, theme.border}});
    zintu::ChildSpec row;
    row.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
    row.max_rect = inner;
    zintu::ui_child(panel, std::move(row), [&](zintu::Ui& r) {
      zintu::ui_style_mut(r).spacing.item_spacing.x = kToolbarGap;
      toolbar_main(r, frame, form, actions);
    });
  });
}

// [SECTION] Status bar

zintu::Tone status_tone(const App& app) {
  // The checks run in order of priority and the first match wins, so an error notice hides a bad
  // hex pattern, and a bad pattern hides the running state. Every listed kind returns; a new
  // NoticeKind needs a case here, or it would drop through to the checks below.
  if (app.notice) {
    switch (app.notice->kind) {
      case NoticeKind::Info: return zintu::Tone::Accent;
      case NoticeKind::Success: return zintu::Tone::Success;
      case NoticeKind::Warning: return zintu::Tone::Warning;
      case NoticeKind::Error: return zintu::Tone::Danger;
    }
  }
  if (app.search && app.search->hex) {
    // Trimming first means that a field holding only spaces counts as empty and raises no warning,
    // as does a search the user has just opened and not typed into.
    const std::string_view pattern = text::trim_white_space(app.search->text);
    if (!pattern.empty() && !pcap::hex_pattern_is_valid(pattern)) return zintu::Tone::Warning;
  }
  if (app.live.running || app.replay_running) return zintu::Tone::Accent;
  return zintu::Tone::Neutral;
}

zintu::Response render_status_bar(zintu::Ui& ui, const FrameView& frame) {
  zintu::StatusBar bar;
  bar.message = frame.status_text;
  // An empty counter leaves the trailing part unset instead of passing an empty text.
  if (!frame.status_counter.empty()) bar.trailing = frame.status_counter;
  bar.id = zintu::hash_id_str("pcap-tindral-statusbar");
  bar.tone = status_tone(frame.app);
  bar.round_bottom = true;
  // The bar is drawn first because the message area's rectangle is known only from its response.
  // The progress is then painted over it along that rectangle, and the same response goes back to
  // the caller.
  const zintu::Response message = zintu::status_bar_show(ui, bar).content;
  // While a capture opens, its progress runs along the message's bottom edge; the busy text stays as it is.
  paint_open_progress(ui, frame, message.rect);
  return message;
}

}  // namespace tindral
