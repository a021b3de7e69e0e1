// The two cards of the table area while no capture is open: the ready card (start a live capture or open a
// file) and the live-waiting card (a live capture runs but none of its packets is indexed yet), laid out top
// to bottom and centred in a region as high as the table area.
//
//   gesture                                 action
//   ready card "Start Live Capture"         StartLiveCapture (App's interface, the draft's capture filter)
//   ready card "Open Capture"               OpenCaptureDialog
//   live-waiting card "Stop Capture"        StopLiveCapture
#pragma once

#include "app/frame.hpp"
#include "i18n/catalog_format.hpp"

namespace zintu {
struct Theme;
}  // namespace zintu

namespace tindral {

// The space above the ready card: clamp(0.28 × h, 36, 140); above the live-waiting card clamp(0.3 × h, 40,
// 150); both rounded to 1/32 px (a NaN height gives the lower bound). Pure.
float ready_card_top_space(float available_height);
float live_waiting_top_space(float available_height);

// The ready card's button width from its two labels' widths: max(each + 48, 180); and the space before the
// button row: max((W - (2w + 12)) / 2, 0) rounded to 1/32 px. Pure.
float ready_button_width(float capture_label_width, float open_label_width);
float ready_buttons_lead(float available_width, float button_width);

// The cards' buttons give the commands of the command table (Start Capture, Open Capture, Stop Capture), so
// that they do what the toolbar and the menus do.
void ready_card(zintu::Ui& ui, float available_height, const zintu::Catalog& catalog, const zintu::Theme& theme,
                const App& app, EditorForm& form, UiActions& actions);

void live_waiting_card(zintu::Ui& ui, float available_height, const zintu::Catalog& catalog, const App& app,
                       const zintu::Theme& theme, EditorForm& form, UiActions& actions);

}  // namespace tindral
