/*
 * Fills the table area when it has no rows to show, with a prompt to begin or with a waiting
 * notice. Both cards move the region's cursor down by a share of the height and then stack their
 * items from there, so the order of the calls is the order on screen. The size helpers are pure
 * arithmetic; a click goes through run_command, which gets the app, the draft and the action list.
 */
#include "ui/workbench/cards.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/ui_action.hpp"
#include "components/button.hpp"
#include "components/empty_state.hpp"
#include "components/label.hpp"
#include "components/spinner.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/workbench/text_paint.hpp"

namespace tindral {

namespace {

float round_32(float v) { return std::round(v * 32.0f) / 32.0f; }

float clamped_share(float height, float share, float lo, float hi) {
  const float v = share * height;
  // Tested before the clamp, because std::clamp would pass a NaN through. A height of 333.3 with a
  // share of 0.28 gives 93.324, which rounds to 93.3125.
  if (!std::isfinite(v)) return lo;
  return round_32(std::clamp(v, lo, hi));
}

// Moves the cursor so that the next item starts `height` below the last one (or below the region's top).
void space(zintu::Ui& ui, float height) { ui.cursor.y += height; }
// For use after an item, where the cursor already stands one item spacing below it: with a spacing
// of 8, a height of 10 moves it by 2 and a height of 4 moves it back by 4.
void gap(zintu::Ui& ui, float height) { ui.cursor.y += height - ui.style->spacing.item_spacing.y; }

}  // namespace

float ready_card_top_space(float available_height) { return clamped_share(available_height, 0.28f, 36.0f, 140.0f); }
float live_waiting_top_space(float available_height) {
  return clamped_share(available_height, 0.3f, 40.0f, 150.0f);
}

float ready_button_width(float capture_label_width, float open_label_width) {
  // Labels 100 and 140 wide give 188 for both buttons; 100 and 120 give the minimum of 180.
  return std::max({capture_label_width + 48.0f, open_label_width + 48.0f, 180.0f});
}

float ready_buttons_lead(float available_width, float button_width) {
  // The 12 is the space between the two buttons and must match the item spacing set in ready_card.
  // A room of 800 and buttons of 188 leave (800 - 388) / 2 = 206; a room too narrow for the pair
  // gives 0, so the row starts at the left edge.
  const float lead = (available_width - (2.0f * button_width + 12.0f)) / 2.0f;
  return std::isfinite(lead) ? round_32(std::max(lead, 0.0f)) : 0.0f;
}

void ready_card(zintu::Ui& ui, float available_height, const zintu::Catalog& catalog, const zintu::Theme& theme,
                const App& app, EditorForm& form, UiActions& actions) {
  (void)theme;
  space(ui, ready_card_top_space(available_height));
  zintu::EmptyState state;
  state.icon = zintu::Icon::Pulse;
  state.title = catalog.tr(app_key("table.ready_title"));
  state.description = catalog.tr(app_key("table.ready_desc"));
  zintu::empty_state_show(ui, state);
  const std::string_view capture = catalog.tr(app_key("startup.capture_title"));
  const std::string_view open = catalog.tr(app_key("startup.open_title"));
  const zintu::FontSelection font = workbench_font(ui, 12.5f, false);
  // Both labels are measured before either button is shown, so that the pair shares one width and
  // can be centred as a block.
  const float w = ready_button_width(text_width(ui, capture, font), text_width(ui, open, font));
  const zintu::Rect room = zintu::ui_remaining_rect(ui);
  const float lead = ready_buttons_lead(room.width(), w);
  zintu::ChildSpec row;
  row.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  // Only the left edge moves in; the row keeps the rest of the room to the right.
  row.max_rect = zintu::Rect{{room.min.x + lead, room.min.y}, room.max};
  zintu::ui_child(ui, std::move(row), [&](zintu::Ui& r) {
    zintu::ui_style_mut(r).spacing.item_spacing.x = 12.0f;
    zintu::Button start;
    start.label = capture;
    start.min_width = w;
    start.variant = zintu::ButtonVariant::Primary;
    start.leading_icon = zintu::Icon::Record;
    if (zintu::button_show(r, start).clicked) run_command(Command::StartLiveCapture, app, form, actions);
    zintu::Button file;
    file.label = open;
    file.min_width = w;
    file.variant = zintu::ButtonVariant::Secondary;
    file.leading_icon = zintu::Icon::FolderOpen;
    if (zintu::button_show(r, file).clicked) run_command(Command::OpenCapture, app, form, actions);
  });
}

void live_waiting_card(zintu::Ui& ui, float available_height, const zintu::Catalog& catalog, const App& app,
                       const zintu::Theme& theme, EditorForm& form, UiActions& actions) {
  space(ui, live_waiting_top_space(available_height));
  zintu::spinner_show(ui);
  gap(ui, 10.0f);
  zintu::LabelOptions title;
  title.font = workbench_font(ui, 15.0f, false, true);
  title.color = theme.text;
  // The title holds the interface name, which can be long, so it is held to one region's width,
  // while the description below wraps.
  title.elide_width = zintu::available_size(ui).x;
  zintu::label(ui, catalog.tr_args(app_key("table.live_waiting_title"), {{"iface", app.live.interface}}), title);
  gap(ui, 4.0f);
  zintu::LabelOptions desc;
  desc.font = workbench_font(ui, 12.5f, false);
  desc.color = theme.text_muted;
  desc.wrap_width = zintu::available_size(ui).x;
  zintu::label(ui, catalog.tr(app_key("table.live_waiting_desc")), desc);
  gap(ui, 14.0f);
  zintu::Button stop;
  stop.label = catalog.tr(app_key("toolbar.stop_capture"));
  stop.variant = zintu::ButtonVariant::SoftDanger;
  stop.leading_icon = zintu::Icon::Stop;
  if (zintu::button_show(ui, stop).clicked) run_command(Command::StopLiveCapture, app, form, actions);
}

}  // namespace tindral
