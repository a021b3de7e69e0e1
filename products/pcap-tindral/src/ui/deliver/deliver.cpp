// Sections: Ids · Replay card · Card hosts · Page.
#include "ui/deliver/deliver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/ui_action.hpp"
#include "backend/replay_speed.hpp"
#include "components/badge.hpp"
#include "components/button.hpp"
#include "components/card.hpp"
#include "components/chip.hpp"
#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/number_field.hpp"
#include "components/scroll_area.hpp"
#include "components/segmented_control/segmented_control.hpp"
#include "components/select/select.hpp"
#include "components/select/select_list.hpp"
#include "components/tabs/segments.hpp"
#include "components/text_field.hpp"
#include "components/tooltip.hpp"
#include "primitives/context.hpp"
#include "primitives/icons.hpp"
#include "primitives/style.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/deliver/draw.hpp"
#include "ui/deliver/export_panel.hpp"
#include "ui/deliver/fader.hpp"
#include "ui/deliver/feed.hpp"
#include "ui/deliver/scope.hpp"

namespace tindral {

// [SECTION] Ids

namespace deliver_ids {
namespace {
// These names are shared by the region functions and by the ids of the controls inside those
// regions. Both must hash the same string, or a lookup from outside the pass would miss the
// control.
constexpr std::string_view kStartRegion = "pcap-deliver-start";
constexpr std::string_view kTargetRegion = "pcap-deliver-target";
constexpr std::string_view kLoopsRegion = "pcap-deliver-loops";
constexpr std::string_view kFaderRegion = "pcap-deliver-fader";
constexpr std::string_view kChipRegion = "pcap-deliver-chip";
}  // namespace

// Region ids are hashes of fixed strings with no parent mixed in, so moving a region elsewhere on
// the page leaves its id unchanged.
zintu::WidgetId start_region() noexcept { return zintu::hash_id_str(kStartRegion); }
zintu::WidgetId target_region() noexcept { return zintu::hash_id_str(kTargetRegion); }
zintu::WidgetId loops_region() noexcept { return zintu::hash_id_str(kLoopsRegion); }
zintu::WidgetId fader_region() noexcept { return zintu::hash_id_str(kFaderRegion); }
zintu::WidgetId chip_region(std::size_t index) noexcept { return zintu::id_of_text_and_index(kChipRegion, index); }
zintu::WidgetId scroll() noexcept { return zintu::hash_id_str("pcap-deliver-scroll-region"); }
zintu::WidgetId replay_card_region() noexcept { return zintu::hash_id_str("pcap-deliver-replay-card"); }
zintu::WidgetId export_card_region() noexcept { return zintu::hash_id_str("pcap-deliver-export-card"); }
zintu::WidgetId replay_card() noexcept { return zintu::salted_id(replay_card_region(), "card"); }
zintu::WidgetId export_card() noexcept { return zintu::salted_id(export_card_region(), "card"); }
// Index 0 stands for the first automatically numbered widget in the region. Another such widget
// placed ahead of the button would take this id.
zintu::WidgetId start_button() noexcept { return zintu::auto_id_at(zintu::hash_id_str(kStartRegion), 0); }
// Rebuilds the id from the region and the field's own id. The string here must stay equal to the
// one replay_controls gives its target field.
zintu::WidgetId target_field() noexcept {
  return zintu::text_field_edit_id(zintu::derive_child_id(zintu::hash_id_str(kTargetRegion),
                                                          zintu::hash_id_str("pcap-replay-target")));
}
// As for the target, the string must match the id replay_controls gives the loops field; the last
// step then picks the "value" part of that field.
zintu::WidgetId loops_field() noexcept {
  return zintu::number_field_part(
      zintu::derive_child_id(zintu::hash_id_str(kLoopsRegion), zintu::hash_id_str("pcap-replay-loops")), "value");
}
// Must match the id in the FaderConfig of speed_fader_row. It is also the key under which that
// function keeps its SpeedFaderMemory.
zintu::WidgetId speed_fader() noexcept {
  return zintu::derive_child_id(zintu::hash_id_str(kFaderRegion), zintu::hash_id_str("pcap-replay-speed-fader"));
}
// The index follows the order of the presets array in start_row, so reordering that array changes
// which chip an index finds.
zintu::WidgetId speed_chip(std::size_t index) noexcept {
  return zintu::auto_id_at(zintu::id_of_text_and_index(kChipRegion, index), 0);
}
zintu::WidgetId export_pcap_button() noexcept { return zintu::auto_id_at(export_pcap_region(), 0); }
zintu::WidgetId export_pcapng_button() noexcept { return zintu::auto_id_at(export_pcapng_region(), 0); }
zintu::WidgetId manifest_checkbox() noexcept { return zintu::auto_id_at(manifest_region(), 0); }
zintu::WidgetId export_pcap_region() noexcept { return zintu::hash_id_str("pcap-deliver-export-pcap"); }
zintu::WidgetId export_pcapng_region() noexcept { return zintu::hash_id_str("pcap-deliver-export-pcapng"); }
zintu::WidgetId manifest_region() noexcept { return zintu::hash_id_str("pcap-deliver-manifest"); }
zintu::WidgetId verify_card() noexcept { return zintu::hash_id_str("pcap-deliver-verify"); }
zintu::WidgetId tx_feed() noexcept { return zintu::hash_id_str("pcap-deliver-feed"); }

}  // namespace deliver_ids

// [SECTION] Replay card

namespace {

namespace d = deliver_draw;

zintu::LabelOptions heading_style(const zintu::Theme& t) {
  zintu::LabelOptions o;
  o.font = d::strong(14.0f);
  o.color = t.text;
  return o;
}

// Within 1e-9 of the speed the fader itself stored: the draft still holds what the fader made of its position.
bool same_speed(double a, double b) { return std::fabs(a - b) <= 1e-9; }

// The fader's row. Its position runs on the unsnapped value it kept while the draft's speed is still the one
// that value produced (so fine steps add up); any other change of the speed makes it follow the speed.
void speed_fader_row(zintu::Ui& ui, const zintu::Catalog& cat, EditorForm& form, bool unpaced_at_start) {
  zintu::KitContext& ctx = *ui.ctx;
  d::named_region(ui, deliver_ids::fader_region(), [&](zintu::Ui& region) {
    // The memory is read before the fader is drawn and written after it moves, both times under
    // this one id.
    const zintu::WidgetId memory_id = deliver_ids::speed_fader();
    const std::optional<SpeedFaderMemory> kept = ctx.memory.read<SpeedFaderMemory>(memory_id);
    // The starting position comes from the draft; the kept one replaces it only if it is finite,
    // the replay is paced and the speed has not been changed elsewhere. If the fader stored speed
    // 3 and a chip then set 10, same_speed fails and the position is computed from 10.
    double t = replay_speed_position(form.replay.unpaced, form.replay.speed);
    if (kept && !form.replay.unpaced && same_speed(kept->speed, form.replay.speed) && std::isfinite(kept->position)) {
      t = kept->position;
    }
    // The text depends on the mode at the start of the pass, so it still reads "Max" during the
    // pass in which a drag leaves that mode, and shows the speed from the next pass on.
    const zintu::NumberFormatter formatter = [&form, unpaced_at_start](double position) {
      if (unpaced_at_start) return std::string("Max");
      return format_replay_speed(false, replay_snapped_speed(position));
    };
    // A finite width is raised to at least 160, so 120 becomes 160. An unbounded region gives no
    // usable width, and the fader is then left without one.
    const float avail = zintu::available_size(region).x;
    FaderConfig config{.reset_value = 1.0 / 3.0,
                       .width = std::isfinite(avail) ? std::optional<float>(std::max(avail, 160.0f)) : std::nullopt,
                       .min = 0.0,
                       .max = 1.0,
                       .is_signed = false,
                       .id = zintu::hash_id_str("pcap-replay-speed-fader"),
                       .value = t,
                       .label = cat.tr(app_key("replay.speed")),
                       .decimals = 1,
                       .suffix = {},
                       .formatter = formatter};
    const zintu::Response r = paint_speed_fader(config, region);
    zintu::kit_tooltip_show(region, r, cat.tr(app_key("replay.speed_hint")));
    // Any move of the fader switches to a paced replay. The snapped speed goes into the draft
    // first, because the memory must hold exactly that stored value for the next pass to recognise
    // it and resume from the unsnapped position.
    if (r.changed) {
      form.replay.unpaced = false;
      form.replay.speed = replay_snapped_speed(t);
      ctx.memory.write(memory_id, SpeedFaderMemory{t, form.replay.speed});
    }
  });
}

bool near_speed(const ReplayOptions& o, double preset, double within) {
  return !o.unpaced && std::fabs(std::clamp(std::isnan(o.speed) ? 1.0 : o.speed, 0.1, 100.0) - preset) < within;
}

// The last row of controls: Start or Stop on the left, the speed presets in the space to its
// right. Clicks on the presets edit the draft, while the button goes through run_command.
void start_row(zintu::Ui& ui, const zintu::Catalog& cat, const zintu::Theme& t, const App& app, EditorForm& form,
               UiActions& actions, bool unpaced_at_start) {
  const float height = std::max(zintu::button_metrics(t, zintu::ButtonSize::Auto).height, 28.0f);
  d::centred_row(ui, height, 8.0f, [&](zintu::Ui& row) {
    // Start greys out alone when no capture is open; Stop sits in the same (then enabled) scope, so that
    // the two share one id.
    zintu::disabled_scope(row, !app.replay_running && !app.capture_info.has_value(), [&](zintu::Ui& scope) {
      d::named_region(scope, deliver_ids::start_region(), [&](zintu::Ui& region) {
        zintu::Button button;
        // One flag picks the label, the colour, the icon and the command below, so a click does
        // what the button showed in this pass.
        button.label = cat.tr(app.replay_running ? app_key("replay.stop_cta") : app_key("replay.start_cta"));
        button.variant = app.replay_running ? zintu::ButtonVariant::SoftDanger : zintu::ButtonVariant::Primary;
        button.leading_icon = app.replay_running ? zintu::Icon::Stop : zintu::Icon::Play;
        if (!zintu::button_show(region, button).clicked) return;
        run_command(app.replay_running ? Command::StopReplay : Command::StartReplay, app, form, actions);
      });
    });
    // The remaining space fills from the right end, so the first preset, "Max", is the rightmost
    // chip and "0.5×" the leftmost.
    d::right_rest(row, 6.0f, [&](zintu::Ui& rest) {
      struct Preset {
        std::string_view label;
        bool selected;
        double speed;
      };
      const ReplayOptions& o = form.replay;
      // The selected states are worked out once, before a chip is drawn. A click in the loop
      // therefore changes the draft at once but the highlights only in the next pass.
      const std::array<Preset, 4> presets{Preset{"Max", o.unpaced, 1.0}, Preset{"10\u00d7", near_speed(o, 10.0, 0.05), 10.0},
                                          Preset{"1\u00d7", near_speed(o, 1.0, 0.02), 1.0},
                                          Preset{"0.5\u00d7", near_speed(o, 0.5, 0.02), 0.5}};
      for (std::size_t i = 0; i < presets.size(); ++i) {
        // Each chip gets a region of its own, which makes it the first widget there and lets
        // speed_chip find it by index.
        d::named_region(rest, deliver_ids::chip_region(i), [&](zintu::Ui& region) {
          zintu::Chip chip;
          chip.label = presets[i].label;
          chip.remove_label = "Remove";
          chip.selected = presets[i].selected;
          if (!zintu::chip_show(region, chip).response.clicked) return;
          // "Max" toggles and the other chips always choose a paced replay. The toggle works from
          // the mode at the start of the pass, since the fader drawn earlier may already have
          // cleared the flag. Its speed entry is 1.0, so going from 10× to "Max" and back ends at
          // 1×, not at 10×.
          form.replay.unpaced = i == 0 ? !unpaced_at_start : false;
          form.replay.speed = presets[i].speed;
        });
      }
    });
  });
}

}  // namespace

// Draws the rows from top to bottom and writes each edit straight into the draft, so a later row
// sees what an earlier one changed in the same pass.
void replay_controls(zintu::Ui& ui, const zintu::Catalog& cat, const zintu::Theme& t, const App& app, EditorForm& form,
                     UiActions& actions) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 7.0f;
  // Taken before a control can edit the draft; the fader's text and the "Max" chip both rely on
  // this value rather than on the live flag.
  const bool unpaced_at_start = form.replay.unpaced;
  d::centred_row(ui, 26.0f, 8.0f, [&](zintu::Ui& row) {
    zintu::label(row, cat.tr(app_key("replay.heading")), heading_style(t));
    d::right_rest(row, 8.0f, [&](zintu::Ui& rest) {
      zintu::Badge badge;
      badge.text = cat.tr(app.replay_running ? app_key("replay.running") : app_key("replay.ready"));
      badge.tone = app.replay_running ? zintu::Tone::Accent : zintu::Tone::Success;
      zintu::badge_show(rest, badge);
    });
  });
  // The same formula as in start_row, so the control rows and the button row share one height:
  // that of an automatic button, but at least 28.
  const float control_height = std::max(zintu::button_metrics(t, zintu::ButtonSize::Auto).height, 28.0f);
  d::centred_row(ui, control_height, 8.0f, [&](zintu::Ui& row) {
    const std::array<zintu::Segment, 2> modes{zintu::Segment{std::string(cat.tr(app_key("replay.mode_udp")))},
                                              zintu::Segment{std::string(cat.tr(app_key("replay.mode_tcp")))}};
    // The segment index stands for the mode: 0 is UDP and 1 is TCP, in the order of the array
    // above. The draft is written only when the control reports a change.
    std::size_t mode = form.replay.mode == ReplayMode::Tcp ? 1 : 0;
    zintu::SegmentedControl control;
    control.id = zintu::hash_id_str("pcap-replay-mode");
    if (zintu::segmented_control_show(row, control, mode, modes).changed) {
      form.replay.mode = mode == 1 ? ReplayMode::Tcp : ReplayMode::Udp;
    }
    d::named_region(row, deliver_ids::target_region(), [&](zintu::Ui& region) {
      zintu::TextField field;
      field.id = zintu::hash_id_str("pcap-replay-target");
      field.text = &form.replay.target;
      field.hint = "127.0.0.1:9999";
      // The field takes what the segmented control left of the row, but at least 140, so in a very
      // narrow card it may reach past the row's end.
      field.width = std::max(zintu::available_size(region).x, 140.0f);
      field.monospace = true;
      zintu::text_field_show(region, field);
    });
  });
  d::centred_row(ui, control_height, 8.0f, [&](zintu::Ui& row) {
    std::array<zintu::SelectOption, 4> scopes;
    // The position of a key is the numeric value of its ReplayScope, because the code below casts
    // between the two. The enumerators and this list must keep the same order.
    const std::array<std::string_view, 4> scope_keys{app_key("replay.scope_all"), app_key("replay.scope_filtered"),
                                                     app_key("replay.scope_modified"), app_key("replay.scope_selected")};
    for (std::size_t i = 0; i < scopes.size(); ++i) scopes[i].label = std::string(cat.tr(scope_keys[i]));
    std::optional<std::size_t> scope = static_cast<std::size_t>(form.replay.scope);
    zintu::SelectConfig select;
    select.id = zintu::hash_id_str("pcap-replay-scope");
    // Leaves 122 for the loops field: its width of 110, the gap of 8 and 4 to spare. A row of 400
    // gives the list 278; a row of 200 would give 78, so the minimum of 140 applies.
    select.width = std::max(zintu::available_size(row).x - 122.0f, 140.0f);
    // The index is checked for presence and range before the cast, so no value outside the four
    // scopes can reach the draft.
    if (zintu::select_show(row, select, scope, scopes).changed && scope && *scope < 4) {
      form.replay.scope = static_cast<ReplayScope>(*scope);
    }
    d::named_region(row, deliver_ids::loops_region(), [&](zintu::Ui& region) {
      // Capped before the cast, so a huge unsigned count cannot turn negative. A draft of 500 is
      // handed to the field as 100, yet the draft itself stays 500 until the field reports a
      // change, which stores a value from 1 to 100.
      std::int32_t loops = static_cast<std::int32_t>(std::min<std::uint32_t>(form.replay.loops, 100));
      zintu::NumberField field{.decimals = std::nullopt,
                               .id = zintu::hash_id_str("pcap-replay-loops"),
                               .value = loops,
                               .suffix = "\u00d7",
                               .prefix = {},
                               .labels = std::nullopt,
                               .hint = std::nullopt};
      field.min = 1;
      field.max = 100;
      field.width = 110.0f;
      if (zintu::number_field_show(region, field).changed) {
        form.replay.loops = static_cast<std::uint32_t>(std::clamp<std::int32_t>(loops, 1, 100));
      }
    });
  });
  // The fader comes before the start row, so the chips there are lit by the speed it has just set.
  speed_fader_row(ui, cat, form, unpaced_at_start);
  start_row(ui, cat, t, app, form, actions, unpaced_at_start);
  tx_feed(ui, t, app, form);
}

// [SECTION] Card hosts

namespace {

// Puts a body into an outlined card inside a region of fixed id, which keeps the ids in the card
// independent of the page's layout. With no minimum height given, the card is passed none.
template <class Body>
void card_host(zintu::Ui& ui, zintu::WidgetId region_id, std::optional<float> min_height, Body&& body) {
  d::named_region(ui, region_id, [&](zintu::Ui& region) {
    zintu::CardOptions options;
    options.border_always = true;
    options.radius = 10;
    options.min_height = min_height;
    zintu::card_show(region, options, std::nullopt, [&](zintu::Ui& inner) { body(inner); });
  });
}

zintu::Catalog catalog_of(const App& app) {
  // Without a context the catalog is built for the default Language, so the cards can still be
  // drawn.
  return app_catalog(app.ctx ? app.ctx->current_language() : zintu::Language{});
}

}  // namespace

void replay_card(zintu::Ui& ui, const App& app, EditorForm& form, UiActions& actions, std::optional<float> min_height) {
  const zintu::Theme t = zintu::theme_for_ui(ui);
  const zintu::Catalog cat = catalog_of(app);
  card_host(ui, deliver_ids::replay_card_region(), min_height,
            [&](zintu::Ui& inner) { replay_controls(inner, cat, t, app, form, actions); });
}

void export_card(zintu::Ui& ui, const App& app, EditorForm& form, UiActions& actions, std::optional<float> min_height) {
  const zintu::Theme t = zintu::theme_for_ui(ui);
  const zintu::Catalog cat = catalog_of(app);
  card_host(ui, deliver_ids::export_card_region(), min_height,
            [&](zintu::Ui& inner) { export_panel(inner, cat, t, app, form, actions); });
}

// [SECTION] Page

void render_deliver_workspace(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const App& app = frame.app;
  const zintu::Theme t = zintu::theme_for_ui(ui);
  zintu::ui_style_mut(ui).spacing.scroll = zintu::solid_scroll_bars();
  d::named_region(ui, deliver_ids::scroll(), [&](zintu::Ui& page) {
    zintu::ScrollAreaSettings scroll;
    // Salted from the page region, whose id is fixed, so the scroll area keeps the same id from
    // pass to pass.
    scroll.id = zintu::salted_id(page.id, "pcap-deliver-scroll");
    scroll.shrink_to_content = false;
    scroll.bars = zintu::solid_scroll_bars();
    zintu::scroll_area_show(page, scroll, [&](zintu::Ui& content) {
      zintu::FrameSettings f;
      f.fill = t.background;
      f.inner_margin = {14, 14, 12, 12};
      zintu::frame_show(content, f, [&](zintu::Ui& inner) {
        const float width = zintu::available_size(inner).x;
        // Marks a strip of full width and no height as used before anything is drawn, so the frame
        // spans the page even if its content is narrower.
        inner.used = {inner.cursor, {inner.cursor.x + width, inner.cursor.y}};
        inner.has_used = true;
        zintu::ui_style_mut(inner).spacing.item_spacing.y = 12.0f;
        render_replay_scope(inner, app, form);
        // This is the width inside the frame's margins, so the two columns need a page somewhat
        // wider than kDeliverTwoColumnWidth.
        const float w = zintu::available_size(inner).x;
        if (w < kDeliverTwoColumnWidth) {
          replay_card(inner, app, form, actions, std::nullopt);
          export_card(inner, app, form, actions, std::nullopt);
          return;
        }
        // Splits the width less the gap of 12 and rounds down to whole pixels. At 860 the left
        // column gets 424 and the right 848 - 424 - 2 = 422, which with the gap makes 858 and
        // stays inside the row.
        const float left = std::max(std::floor((w - 12.0f) * 0.5f), 340.0f);
        const float right = std::max(std::floor((w - 12.0f) - left - 2.0f), 340.0f);
        zintu::ChildSpec row;
        row.layout = zintu::Layout::left_to_right();
        zintu::ui_child(inner, std::move(row), [&](zintu::Ui& cols) {
          zintu::ui_style_mut(cols).spacing.item_spacing.x = 12.0f;
          // Opens a column at the row's current cursor, so the calls must run from left to right.
          // The column's used area starts at its full width, which keeps the next column in place
          // when a card is narrower.
          const auto column = [&](float cw, auto&& draw) {
            zintu::ChildSpec spec;
            spec.layout = zintu::Layout::top_down();
            spec.max_rect = zintu::Rect{cols.cursor, {cols.cursor.x + cw, cols.max_rect.max.y}};
            zintu::ui_child(cols, std::move(spec), [&](zintu::Ui& c) {
              c.used = {c.cursor, {c.cursor.x + cw, c.cursor.y}};
              c.has_used = true;
              draw(c);
            });
          };
          column(left, [&](zintu::Ui& c) { replay_card(c, app, form, actions, kDeliverCardMinHeight); });
          column(right, [&](zintu::Ui& c) { export_card(c, app, form, actions, kDeliverCardMinHeight); });
        });
      });
    });
  });
}

}  // namespace tindral
