// Sections: Counts · Quick filters · Lists · Rail.
#include "ui/workbench/rail.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "components/button.hpp"
#include "components/checkbox.hpp"
#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/scroll_area.hpp"
#include "components/tabs/tabs.hpp"
#include "components/tooltip.hpp"
#include "primitives/painter.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/common/drawing.hpp"
#include "ui/workbench/text_paint.hpp"
#include "ui/common/drawing.hpp"

namespace tindral {

// [SECTION] Counts

namespace {

// Draws the side rail: chips that filter by protocol or packet state, two tabs, and below them a
// scrolling list of edit rules or flows. rail_separator is the entry point; it calls rail_content,
// which lays the parts out from top to bottom. Everything shown is derived anew from App each
// frame, and clicks are queued as UiActions, so their effect is not visible while the same pass is
// still drawing. The exception is the sanitize overlay, which is opened directly in the
// EditorForm.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal reads as many characters from b as a has. "tls"
// equals "TLS"; bytes outside A to Z are compared as they are.
bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

// The position decides the chip id: entry i gets id i + 1, after chip 0 for all packets. Six
// entries fill 1 to 6, and quick_filters uses 7 and 8 as literals, so a longer list would collide
// with them.
constexpr std::array<std::string_view, 6> kQuickProtocols{"HTTP", "TCP", "TLS", "UDP", "DNS", "ARP"};

void line_across(zintu::Ui& ui, const zintu::Theme& theme) {
  const zintu::Response r = zintu::allocate(ui, {zintu::available_size(ui).x, 1.0f}, zintu::Sense::hover());
  const float y = r.rect.min.y + 0.5f;
  zintu::painter_add_shape(ui.painter,
                           zintu::LineSegmentShape{{r.rect.min.x, y}, {r.rect.max.x, y}, {1.0f, theme.border}});
}

// Moves the cursor so that the next item starts `height` below the last one.
void gap(zintu::Ui& ui, float height) { ui.cursor.y += height - ui.style->spacing.item_spacing.y; }

}  // namespace

// Returns the count of the first entry whose name matches, ignoring case. A protocol that is not
// listed and an overview that is not there both give 0, so the chip is still drawn.
std::uint64_t protocol_packet_count(const App& app, std::string_view protocol) {
  if (!app.overview) return 0;
  for (const pcap::ProtocolStat& stat : app.overview->analysis.protocols) {
    if (equals_ascii_nocase(stat.protocol, protocol)) return stat.packets;
  }
  return 0;
}

// A filter without a protocol matches no name, so no protocol chip is lit then.
bool protocol_filter_is(const pcap::PacketFilter& filter, std::string_view protocol) {
  return filter.protocol && equals_ascii_nocase(*filter.protocol, protocol);
}

std::size_t enabled_rule_count(const App& app) {
  return static_cast<std::size_t>(
      std::count_if(app.rules.begin(), app.rules.end(), [](const pcap::PcapEditRule& r) { return r.enabled; }));
}

zintu::WidgetId rail_chip_id(std::size_t index) { return zintu::id_of_text_and_index("pcap-rail-chip", index); }
zintu::WidgetId rail_flow_id(std::size_t index) { return zintu::id_of_text_and_index("pcap-rail-flow", index); }
// Rebuilds the id that a tab gets inside rail_tabs: the row's child id first, then the tab
// strip's. Both strings have to stay the same as there, or the result no longer points at a tab.
zintu::WidgetId rail_tab_id(std::size_t index) {
  const zintu::WidgetId strip =
      zintu::derive_child_id(zintu::hash_id_str("pcap-rail-tab-row"), zintu::hash_id_str("pcap-rail-tabs"));
  return zintu::tab_id(strip, index);
}

// [SECTION] Quick filters

bool rail_chip(zintu::Ui& ui, const zintu::Theme& theme, zintu::WidgetId id, zintu::Color dot,
               std::string_view label, std::uint64_t count, bool active) {
  // The space and the click are handled before the visibility test, so a hidden chip keeps its 24
  // px and the chips below do not move. The caller decides what a click means.
  const zintu::Response r =
      zintu::allocate_with_id(ui, id, {zintu::available_size(ui).x, 24.0f}, zintu::Sense::click_and_focus());
  if (r.visible) {
    const zintu::Rect& rect = r.rect;
    // An idle chip has no background. When a chip is both active and hovered, the active look
    // wins.
    if (active || r.hovered) {
      zintu::RectShape fill;
      fill.rect = rect;
      fill.corner_radius = zintu::CornerRadius::same(5);
      if (active) {
        fill.fill = zintu::color_scale(theme.accent, theme.dark ? 0.18f : 0.14f);
        fill.stroke = {1.0f, zintu::color_scale(theme.accent, 0.45f)};
      } else {
        fill.fill = theme.hover;
      }
      zintu::painter_add_shape(ui.painter, std::move(fill));
    }
    const float cy = rect.center().y;
    zintu::painter_add_shape(ui.painter, zintu::CircleShape{{rect.min.x + 10.0f, cy}, 3.0f, dot, {}});
    const std::string number = fmt::format("{}", count);
    const zintu::FontSelection count_font = workbench_font(ui, 10.5f, true);
    // The count is measured before the label is painted, because the label gets only what is left.
    const float count_width = text_width(ui, number, count_font);
    TextPlacement place;
    // Taken off are 20 px for the dot, 8 at the right edge, the count and a gap of 6. A 240 px
    // chip with a 20 px count leaves 186 for the label; a very narrow chip gives 0, not a negative
    // width.
    place.elide_width = std::max(rect.width() - 20.0f - 8.0f - count_width - 6.0f, 0.0f);
    // The label is muted only when the chip is inactive and its count is 0. An active filter
    // without packets stays readable.
    paint_text_at(ui, {rect.min.x + 20.0f, cy}, label, workbench_font(ui, 11.5f, false),
                  active || count > 0 ? theme.text : theme.text_muted, place);
    TextPlacement right;
    right.horizontal = TextAnchor::Right;
    paint_text_at(ui, {rect.max.x - 8.0f, cy}, number, count_font, active ? theme.accent_strong : theme.text_muted,
                  right);
  }
  return r.clicked;
}

namespace {

void quick_filters(zintu::Ui& ui, const App& app, const zintu::Theme& theme, const zintu::Catalog& catalog,
                   UiActions& actions) {
  // Lit only if every field of the filter has its default value and no search is set. A flow or
  // edited-only filter therefore switches it off although no protocol chip is lit.
  const bool all_active = app.filter == pcap::PacketFilter{} && !app.search;
  // Comes from the facts of the capture, so it does not shrink when a filter is active.
  const std::uint64_t total = app.capture_info ? app.capture_info->facts.packet_count : 0;
  if (rail_chip(ui, theme, rail_chip_id(0), theme.accent, catalog.tr(app_key("filter.all")), total, all_active)) {
    actions.push_back(actions::ResetFilter{});
  }
  for (std::size_t i = 0; i < kQuickProtocols.size(); ++i) {
    const std::string_view name = kQuickProtocols[i];
    // Decides both the look and what a click sends. With TCP active, a click on UDP sends "UDP"
    // and replaces it, while a click on TCP sends an empty string.
    const bool active = protocol_filter_is(app.filter, name);
    if (rail_chip(ui, theme, rail_chip_id(i + 1), tag_color(name, theme.dark), name,
                  protocol_packet_count(app, name), active)) {
      // An empty protocol clears the protocol filter.
      actions.push_back(actions::SetProtocolFilter{active ? std::string() : std::string(name)});
    }
  }
  // The summary's counts are signed. A negative one is shown as 0, since the plain cast would turn
  // it into a huge number.
  const auto summary_count = [](std::int64_t n) { return n < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(n); };
  const std::uint64_t edited = app.summary ? summary_count(app.summary->payload_edited_packets) : 0;
  const std::uint64_t dropped = app.summary ? summary_count(app.summary->dropped_packets) : 0;
  // The flag is optional in the filter; unset and false look the same. Unlike the protocol chips,
  // this one and the next send a toggle without a value.
  if (rail_chip(ui, theme, rail_chip_id(7), theme.accent_strong, catalog.tr(app_key("filter.edited")), edited,
                app.filter.editedOnly.value_or(false))) {
    actions.push_back(actions::ToggleEditedOnly{});
  }
  if (rail_chip(ui, theme, rail_chip_id(8), theme.danger, catalog.tr(app_key("filter.dropped")), dropped,
                app.filter.droppedOnly.value_or(false))) {
    actions.push_back(actions::ToggleDroppedOnly{});
  }
}

void rail_tabs(zintu::Ui& ui, const App& app, const zintu::Catalog& catalog, UiActions& actions) {
  const std::size_t enabled = enabled_rule_count(app);
  std::array<zintu::TabItem, 2> tabs;
  tabs[0].label = std::string(catalog.tr(app_key("rail.flows")));
  tabs[0].icon = zintu::Icon::Pulse;
  tabs[1].label = std::string(catalog.tr(app_key("rail.pipeline")));
  tabs[1].icon = zintu::Icon::SlidersVertical;
  // With no rule enabled the badge stays unset, so the tab does not show a 0.
  if (enabled > 0) tabs[1].badge = fmt::format("{}", enabled);
  std::size_t selected = app.rail_tab == RailTab::Pipeline ? 1 : 0;
  // Kept for comparison: tabs_show changes selected through the options, and only a difference
  // from this copy counts as a switch.
  const std::size_t before = selected;
  zintu::TabsOptions options{tabs, zintu::hash_id_str("pcap-rail-tabs"), selected};
  options.style = 1;
  options.fill = true;
  zintu::ChildSpec strip;
  // A fixed id instead of one derived from the layout, so that rail_tab_id can compute the tab ids
  // from outside.
  strip.id = zintu::hash_id_str("pcap-rail-tab-row");
  strip.layout = zintu::Layout::top_down();
  const zintu::Rect room = zintu::ui_remaining_rect(ui);
  strip.max_rect = room;
  zintu::ui_child(ui, std::move(strip), [&](zintu::Ui& s) { zintu::tabs_show(s, options); });
  // The switch is queued and app.rail_tab stays as it is, so rail_lists still draws the old list
  // in this frame.
  if (selected != before) {
    actions.push_back(actions::SetRailTab{selected == 1 ? RailTab::Pipeline : RailTab::Flows});
  }
}

}  // namespace

// [SECTION] Lists

namespace {

void muted_note(zintu::Ui& ui, const zintu::Theme& theme, std::string_view text) {
  zintu::LabelOptions note;
  note.font = workbench_font(ui, 11.0f, false);
  note.color = theme.text_muted;
  // Wraps at the remaining width, so a long translation grows downwards instead of running out of
  // the rail.
  note.wrap_width = zintu::available_size(ui).x;
  zintu::label(ui, text, note);
}

// Puts one button at each end of a 28 px row: the outer child runs from left to right, and a
// nested child runs from right to left over the room that remains.
void pipeline_header(zintu::Ui& ui, const App& app, const zintu::Catalog& catalog, EditorForm& form,
                     UiActions& actions) {
  zintu::ChildSpec row;
  row.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  const zintu::Rect room = zintu::ui_remaining_rect(ui);
  row.max_rect = zintu::Rect{room.min, {room.max.x, room.min.y + 28.0f}};
  zintu::ui_child(ui, std::move(row), [&](zintu::Ui& r) {
    zintu::Button add;
    add.label = catalog.tr(app_key("sanitize.apply_btn"));
    add.variant = zintu::ButtonVariant::Ghost;
    add.leading_icon = zintu::Icon::Plus;
    const zintu::Response added = zintu::button_show(r, add);
    zintu::kit_tooltip_show(r, added, "Ctrl+Shift+H");
    // Changes the form directly; the overlay belongs to the editor's own state, so no action is
    // queued.
    if (added.clicked) form.overlay = Overlay::Sanitize;
    zintu::ChildSpec end;
    end.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
    // Must be read after the add button has been placed, or the two children would overlap.
    end.max_rect = zintu::ui_remaining_rect(r);
    zintu::ui_child(r, std::move(end), [&](zintu::Ui& e) {
      // Without rules there is nothing to reset, so the button is left out and the rest of the row
      // stays empty.
      if (app.rules.empty()) return;
      zintu::Button reset;
      reset.label = catalog.tr(app_key("rail.reset_all"));
      reset.variant = zintu::ButtonVariant::Ghost;
      reset.leading_icon = zintu::Icon::Trash;
      if (zintu::button_show(e, reset).clicked) actions.push_back(actions::ResetRules{});
    });
  });
}

void rule_row(zintu::Ui& ui, const zintu::Theme& theme, const pcap::PcapEditRule& rule, std::size_t index,
              UiActions& actions) {
  const zintu::Rect room = zintu::ui_remaining_rect(ui);
  zintu::ChildSpec row;
  row.id = zintu::id_of_text_and_index("pcap-rail-rule", index);
  row.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  row.max_rect = zintu::Rect{room.min, {room.max.x, room.min.y + 26.0f}};
  zintu::ui_child_content(ui, std::move(row), [&](zintu::Ui& r) {
    // The checkbox needs a bool it can write to, but the rule is read-only here. It works on this
    // copy, and the new value travels in ToggleRule.
    bool enabled = rule.enabled;
    zintu::Checkbox box;
    box.value = &enabled;
    box.label = rule.label;
    // The label is painted further down instead, with its number and cut to the width.
    box.show_label = false;
    if (zintu::checkbox_show(r, box).changed || enabled != rule.enabled) {
      actions.push_back(actions::ToggleRule{enabled, rule.id});
    }
    // 66 px are kept for the checkbox, the spacing and the remove button: a 240 px row leaves 174
    // for the text. The floor of 50 keeps the label from vanishing in a narrow rail.
    const float label_width = std::max(room.width() - 66.0f, 50.0f);
    const zintu::Response text = zintu::allocate(r, {label_width, 24.0f}, zintu::Sense::hover());
    TextPlacement place;
    place.elide_width = label_width;
    // Rules are numbered from 1, so index 0 reads "1." before its label. The number follows the
    // position and shifts when an earlier rule is removed.
    paint_text_at(r, {text.rect.min.x, text.rect.center().y}, fmt::format("{}. {}", index + 1, rule.label),
                  workbench_font(r, 11.0f, false), rule.enabled ? theme.text : theme.text_muted, place);
    zintu::ChildSpec end;
    end.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
    end.max_rect = zintu::ui_remaining_rect(r);
    zintu::ui_child(r, std::move(end), [&](zintu::Ui& e) {
      zintu::IconButton remove;
      remove.tooltip = "Remove rule";
      remove.icon = zintu::Icon::Cross;
      remove.size = zintu::IconButtonSize::Medium;
      // The rule is named by its id, not its position, so the action still hits the right rule if
      // the list has changed by the time it is applied.
      if (zintu::icon_button_show(e, remove).clicked) actions.push_back(actions::RemoveRule{rule.id});
    });
  });
  // Claims the row's height in the parent by hand, to match the 26 px given to the child above.
  // Without it the next rule would be laid out over this one.
  zintu::allocate(ui, {room.width(), 26.0f}, zintu::Sense::hover());
}

// Adds a second row with the isolate and drop buttons, indented by 4 px. flow_row calls it for the
// selected flow only, directly below that flow.
void flow_actions(zintu::Ui& ui, const zintu::Catalog& catalog, const std::string& id, UiActions& actions) {
  const zintu::Rect room = zintu::ui_remaining_rect(ui);
  zintu::ChildSpec row;
  row.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  row.max_rect = zintu::Rect{{room.min.x + 4.0f, room.min.y}, {room.max.x, room.min.y + 28.0f}};
  zintu::ui_child(ui, std::move(row), [&](zintu::Ui& r) {
    zintu::ui_style_mut(r).spacing.item_spacing.x = 4.0f;
    zintu::Button isolate;
    isolate.label = catalog.tr(app_key("rail.isolate"));
    isolate.variant = zintu::ButtonVariant::Ghost;
    isolate.leading_icon = zintu::Icon::Funnel;
    if (zintu::button_show(r, isolate).clicked) actions.push_back(actions::IsolateFlow{id});
    zintu::Button drop;
    drop.label = catalog.tr(app_key("rail.drop"));
    drop.variant = zintu::ButtonVariant::Ghost;
    drop.leading_icon = zintu::Icon::Trash;
    if (zintu::button_show(r, drop).clicked) actions.push_back(actions::DropFlow{id});
  });
}

void flow_row(zintu::Ui& ui, const zintu::Theme& theme, const pcap::PacketFilter& filter,
              const pcap::ConversationSummary& flow, std::size_t index, const zintu::Catalog& catalog,
              UiActions& actions) {
  // Compares ids, so the mark stays on the same flow when the order of the list changes. Without a
  // conversation filter no flow is selected.
  const bool selected = filter.conversation && *filter.conversation == flow.id;
  const zintu::Response r = zintu::allocate_with_id(ui, rail_flow_id(index), {zintu::available_size(ui).x, 34.0f},
                                                    zintu::Sense::click_and_focus());
  if (r.visible) {
    const zintu::Rect& rect = r.rect;
    if (selected || r.hovered) {
      zintu::RectShape fill;
      fill.rect = rect;
      fill.corner_radius = zintu::CornerRadius::same(6);
      if (selected) {
        fill.fill = zintu::color_scale(theme.accent, theme.dark ? 0.16f : 0.12f);
        fill.stroke = {1.0f, zintu::color_scale(theme.accent, 0.5f)};
      } else {
        fill.fill = theme.hover;
      }
      zintu::painter_add_shape(ui.painter, std::move(fill));
    }
    const std::string count = fmt::format("{}", flow.packets);
    const zintu::FontSelection mono10 = workbench_font(ui, 10.0f, true);
    TextPlacement right;
    right.horizontal = TextAnchor::Right;
    // The count is painted first because the width returned limits the protocol on the same line.
    // A 240 px row with a 20 px count leaves 240 - 16 - 20 - 6 = 198.
    const float count_width =
        paint_text_at(ui, {rect.max.x - 8.0f, rect.min.y + 10.0f}, count, mono10, theme.text_muted, right);
    TextPlacement left;
    left.elide_width = std::max(rect.width() - 16.0f - count_width - 6.0f, 0.0f);
    paint_text_at(ui, {rect.min.x + 8.0f, rect.min.y + 10.0f}, flow.protocol, mono10,
                  tag_color(flow.protocol, theme.dark), left);
    TextPlacement ends;
    ends.elide_width = std::max(rect.width() - 16.0f, 0.0f);
    // Keeps the endpoints in the lower part of the row, between 16 and 32 of its 34 px, so they
    // cannot run into the line above. The text is placed at 25.
    ends.clip = zintu::Rect{{rect.min.x + 8.0f, rect.min.y + 16.0f}, {rect.max.x - 8.0f, rect.max.y - 2.0f}};
    paint_text_at(ui, {rect.min.x + 8.0f, rect.max.y - 9.0f},
                  fmt::format("{} → {}", flow.endpoint_a, flow.endpoint_b), workbench_font(ui, 9.8f, true),
                  zintu::color_scale(theme.text, 0.88f), ends);
  }
  // The same action selects and deselects. As selected was read before the click, the buttons
  // below follow the old filter for the rest of this frame.
  if (r.clicked) actions.push_back(actions::ToggleConversationFilter{flow.id});
  // Stands outside the visibility test on purpose: if the buttons vanished when the row scrolls
  // out of view, the flows below would jump up by their height.
  if (selected) flow_actions(ui, catalog, flow.id, actions);
}

void rail_lists(zintu::Ui& ui, const App& app, const zintu::Theme& theme, const zintu::Catalog& catalog,
                EditorForm& form, UiActions& actions) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 3.0f;
  if (app.rail_tab == RailTab::Pipeline) {
    pipeline_header(ui, app, catalog, form, actions);
    // Clicks only queue actions, so app.rules keeps its length while this loop walks through it,
    // even when a rule is being removed.
    for (std::size_t i = 0; i < app.rules.size(); ++i) rule_row(ui, theme, app.rules[i], i, actions);
    if (app.rules.empty()) muted_note(ui, theme, catalog.tr(app_key("rail.no_rules")));
    return;
  }
  // An overview that is not there yet and one without conversations get the same note.
  if (!app.overview || app.overview->analysis.conversations.empty()) {
    muted_note(ui, theme, catalog.tr(app_key("rail.empty_flows")));
    return;
  }
  const auto& flows = app.overview->analysis.conversations;
  // Each flow is laid out, including those out of view, because the selected one is taller than
  // the rest and a fixed row height would not fit.
  for (std::size_t i = 0; i < flows.size(); ++i) flow_row(ui, theme, app.filter, flows[i], i, catalog, actions);
}

}  // namespace

// [SECTION] Rail

namespace {

void rail_content(zintu::Ui& ui, const App& app, const zintu::Theme& theme, const zintu::Catalog& catalog,
                  EditorForm& form, UiActions& actions) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 6.0f;
  zintu::LabelOptions heading;
  heading.font = workbench_font(ui, 10.0f, false, true);
  heading.color = theme.text_muted;
  zintu::label(ui, catalog.tr(app_key("rail.quick_filters")), heading);
  quick_filters(ui, app, theme, catalog, actions);
  // gap replaces the normal spacing instead of adding to it: with the 6 px set above, a gap of 4
  // moves the cursor by 4 - 6 = -2.
  gap(ui, 4.0f);
  line_across(ui, theme);
  gap(ui, 2.0f);
  rail_tabs(ui, app, catalog, actions);
  zintu::ScrollAreaSettings scroll;
  scroll.id = zintu::salted_id(ui.id, "pcap-rail-scroll");
  // The list keeps its full room even with few entries, and the infinite height below lets it take
  // all that remains in the rail.
  scroll.shrink_to_content = false;
  scroll.max_size = {zintu::available_size(ui).x, INFINITY};
  scroll.bars = zintu::solid_scroll_bars();
  scroll.always_show_vertical_bar = true;
  scroll.vertical_only = true;
  // Only the list is inside the scroll area, so the chips and the tabs stay in place while it
  // moves.
  zintu::scroll_area_show(ui, scroll, [&](zintu::Ui& body) { rail_lists(body, app, theme, catalog, form, actions); });
}

}  // namespace

// Draws the complete rail and then the vertical line that closes it off. The content gets a margin
// of 10 px, while the line runs over the full height of the panel.
void rail_separator(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const App& app = frame.app;
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  const zintu::Rect panel = ui.max_rect;
  zintu::FrameSettings settings;
  settings.fill = theme.surface;
  settings.inner_margin = zintu::FrameMargin::same(10);
  zintu::frame_show(ui, settings, [&](zintu::Ui& inner) {
    rail_content(inner, app, theme, catalog, form, actions);
  });
  // Half a pixel inside the right edge: in a panel ending at 240, the 1 px line covers 239 to 240.
  // It is painted after the frame so that the fill does not hide it.
  const float x = panel.max.x - 0.5f;
  zintu::painter_add_shape(ui.painter, zintu::LineSegmentShape{{x, panel.min.y}, {x, panel.max.y}, {1.0f, theme.border}});
}

}  // namespace tindral
