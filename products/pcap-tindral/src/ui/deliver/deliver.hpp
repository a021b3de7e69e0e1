// The Deliver workspace ("Replay & Export"): a vertically scrolling page with the transmit scope at the top and
// the replay and export cards under it, side by side from 860 px of width or stacked below. The replay card's
// body holds the heading with its state badge, transport and target, scope and loops, the speed fader, Start
// or Stop with the speed presets, and the transmit feed.
//
// A panel of the form in app/frame.hpp: it reads App, edits the draft's replay options and write_manifest and
// pushes StartReplay, StopReplay and the export actions; it never calls the worker.
#pragma once

#include <optional>

#include "app/frame.hpp"
#include "primitives/ids.hpp"

namespace zintu {
struct Theme;
struct Ui;
struct Catalog;
}  // namespace zintu

namespace tindral {

// The page's narrowest two-column width and the cards' least height there.
inline constexpr float kDeliverTwoColumnWidth = 860.0f;
inline constexpr float kDeliverCardMinHeight = 446.0f;

void render_deliver_workspace(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);

// The two card hosts: a kit card (outlined, not interactive, radius 10, no header) around the body.
void replay_card(zintu::Ui& ui, const App& app, EditorForm& form, UiActions& actions, std::optional<float> min_height);
void export_card(zintu::Ui& ui, const App& app, EditorForm& form, UiActions& actions, std::optional<float> min_height);

// The replay card's body.
void replay_controls(zintu::Ui& ui, const zintu::Catalog& catalog, const zintu::Theme& theme, const App& app,
                     EditorForm& form, UiActions& actions);

// The fixed ids a caller (a test, the window suite) finds the page's controls by.
namespace deliver_ids {
zintu::WidgetId scroll() noexcept;          // the page's scroll area region
zintu::WidgetId replay_card() noexcept;     // the card hosts' regions
zintu::WidgetId export_card() noexcept;
zintu::WidgetId start_button() noexcept;    // Start Replay, or Stop Replay while a replay runs
zintu::WidgetId target_field() noexcept;    // the target's text edit
zintu::WidgetId loops_field() noexcept;     // the loops value
zintu::WidgetId speed_fader() noexcept;
zintu::WidgetId speed_chip(std::size_t index) noexcept;  // 0 "Max", 1 "10×", 2 "1×", 3 "0.5×"
zintu::WidgetId export_pcap_button() noexcept;
zintu::WidgetId export_pcapng_button() noexcept;
zintu::WidgetId manifest_checkbox() noexcept;
zintu::WidgetId verify_card() noexcept;     // the verification card's frame
zintu::WidgetId tx_feed() noexcept;         // the feed's frame
// The regions the page names so that the ids above hold.
zintu::WidgetId replay_card_region() noexcept;
zintu::WidgetId export_card_region() noexcept;
zintu::WidgetId start_region() noexcept;
zintu::WidgetId target_region() noexcept;
zintu::WidgetId loops_region() noexcept;
zintu::WidgetId fader_region() noexcept;
zintu::WidgetId chip_region(std::size_t index) noexcept;
zintu::WidgetId export_pcap_region() noexcept;
zintu::WidgetId export_pcapng_region() noexcept;
zintu::WidgetId manifest_region() noexcept;
}  // namespace deliver_ids

// The fader's memory of its unsnapped position and the speed that position gave.
struct SpeedFaderMemory {
  double position = 0;
  double speed = 0;
  friend bool operator==(const SpeedFaderMemory&, const SpeedFaderMemory&) = default;
};

}  // namespace tindral
