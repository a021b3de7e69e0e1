// Sections: Apply · Find row · Replace row · Frame.
#include "ui/workbench/find_bar.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "components/badge.hpp"
#include "components/button.hpp"
#include "components/frame.hpp"
#include "components/search_field/search_field.hpp"
#include "components/segmented_control/segmented_control.hpp"
#include "components/tabs/segments.hpp"
#include "components/text_field.hpp"
#include "components/tooltip.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/keys.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/workbench/table_text.hpp"

namespace tindral {

// [SECTION] Apply

zintu::WidgetId find_field_id() {
  // Built from the names that find_bar_frame gives the row and render_find_bar gives the field, so
  // these must change together.
  return zintu::derive_child_id(zintu::hash_id_str("pcap-find-row"), zintu::hash_id_str("pcap-editor-find"));
}
// Index 0 holds because the clear button is the first and only widget in its own region.
zintu::WidgetId find_clear_id() { return zintu::auto_id_at(zintu::hash_id_str("pcap-find-clear"), 0); }
zintu::WidgetId find_mode_id() {
  return zintu::derive_child_id(zintu::hash_id_str("pcap-find-row"), zintu::hash_id_str("pcap-find-mode"));
}

void apply_find(const EditorForm& form, UiActions& actions) {
  // Text and hex replace the search, while the default case sends the same text as a filter query.
  // Hex passes false for case sensitivity whatever the draft says.
  switch (form.find_mode) {
    case kFindText: actions.push_back(actions::SetSearch{false, form.find_case_sensitive, form.find_text}); break;
    case kFindHex: actions.push_back(actions::SetSearch{true, false, form.find_text}); break;
    default: actions.push_back(actions::ApplyFilterQuery{form.find_text}); break;
  }
}

float find_field_width(float available, std::uint8_t mode) {
  // The amount taken off is room for the rest of the row, larger in the modes that add the match
  // badge and the stepper. With 700 available, filter mode gets 470 cut to 440 and text mode gets
  // 390; a width that is not finite gives 180.
  const float w = available - (mode == kFindFilter ? 230.0f : 310.0f);
  return std::max(std::isfinite(w) ? std::clamp(w, 180.0f, 440.0f) : 180.0f, 72.0f);
}

float replace_field_width(float available) {
  // With 600 available the field is 348 wide, with 800 it stops at 420, and with 300 it stays at
  // 180.
  const float w = available - 252.0f;
  return std::max(std::isfinite(w) ? std::clamp(w, 180.0f, 420.0f) : 180.0f, 64.0f);
}

CounterText packet_counter_text(std::uint64_t shown, std::uint64_t total) {
  // 200 of 200 reads "200" and 50 of 200 reads "50 / 200" with the accent. A shown count above the
  // total prints both numbers without the accent.
  if (shown == total) return {fmt::format("{}", total), false};
  return {fmt::format("{} / {}", shown, total), shown < total};
}

bool find_clear_shows(const App& app, const EditorForm& form) {
  // Any one of the three is enough: a filter that differs from the default, a running search, or
  // text that is typed but gives no filter or search.
  return app.filter != pcap::PacketFilter{} || app.search.has_value() || !form.find_text.empty();
}

// [SECTION] Find row

namespace {

void match_stepper(zintu::Ui& ui, bool any, UiActions& actions) {
  zintu::disabled_scope(ui, !any, [&](zintu::Ui& d) {
    zintu::IconButton prev;
    prev.tooltip = "Previous match (Shift+F3)";
    prev.icon = zintu::Icon::ChevronLeft;
    prev.size = zintu::IconButtonSize::Medium;
    if (zintu::icon_button_show(d, prev).clicked) actions.push_back(actions::StepMatch{-1});
    zintu::IconButton next;
    next.tooltip = "Next match (F3)";
    next.icon = zintu::Icon::ChevronRight;
    next.size = zintu::IconButtonSize::Medium;
    if (zintu::icon_button_show(d, next).clicked) actions.push_back(actions::StepMatch{1});
  });
}

void find_bar_live_badges(zintu::Ui& ui, const App& app) {
  const std::uint64_t total = app.capture_info ? app.capture_info->facts.packet_count : 0;
  // A negative total must become 0 before the cast, as -1 would wrap to a huge unsigned number.
  const std::uint64_t shown = app.page.total < 0 ? 0 : static_cast<std::uint64_t>(app.page.total);
  const CounterText counter = packet_counter_text(shown, total);
  zintu::badge_show(ui, {counter.text, counter.accent ? zintu::Tone::Accent : zintu::Tone::Neutral});
  if (app.live.running) zintu::badge_show(ui, {"● LIVE", zintu::Tone::Danger});
}

void render_find_bar(zintu::Ui& ui, EditorForm& form, const App& app, UiActions& actions,
                     const zintu::Catalog& catalog) {
  zintu::ui_style_mut(ui).spacing.item_spacing.x = 6.0f;
  // 1. The mode.
  const std::array<zintu::Segment, 3> segments{{
      {std::string(catalog.tr(app_key("find.mode_filter")))},
      {std::string(catalog.tr(app_key("find.mode_text")))},
      {"Hex"},
  }};
  // Clamped so that the index handed to the control names one of its three segments.
  const std::size_t shown_mode = std::min<std::size_t>(form.find_mode, 2);
  std::size_t mode = shown_mode;
  zintu::SegmentedControl control;
  control.id = zintu::hash_id_str("pcap-find-mode");
  zintu::segmented_control_show(ui, control, mode, segments);
  // A new mode applies the text already typed at once. The draft changes before the field is
  // built, so the hint, the width and the match controls below follow in the same frame.
  if (mode != shown_mode) {
    form.find_mode = mode == 1 ? kFindText : mode == 2 ? kFindHex : kFindFilter;
    apply_find(form, actions);
  }
  // 2-4. The field and its events.
  const std::string_view hint = form.find_mode == kFindText  ? catalog.tr(app_key("find.text_placeholder"))
                                : form.find_mode == kFindHex ? catalog.tr(app_key("find.hex_placeholder"))
                                                             : catalog.tr(app_key("filter.placeholder"));
  zintu::SearchField field;
  field.width = find_field_width(zintu::available_size(ui).x, form.find_mode);
  field.id = zintu::hash_id_str("pcap-editor-find");
  field.text = &form.find_text;
  field.hint = hint;
  field.clear_label = "Clear search";
  field.key_hint = "Ctrl+F";
  // The id is worked out ahead of the field so that a pending request can move the focus before
  // the field is shown. The flag is then cleared, or the focus would be pulled back on every
  // frame.
  const zintu::WidgetId edit = zintu::search_field_edit_id(zintu::search_field_id(ui, field.id));
  if (form.find_requested) {
    zintu::focus_request(*ui.ctx, edit);
    form.find_requested = false;
  }
  const zintu::SearchFieldResponse typed = zintu::search_field_show(ui, field);
  // The app is read only here and actions are merely queued, so these hits belong to the search
  // applied earlier, not to text typed in this frame.
  const bool matches = !app.search_hits.empty();
  // One chain, so that a frame's clearing, typing and Enter push a single action between them.
  // Clearing comes first because it must also drop the match highlight, which plain typing leaves
  // alone.
  if (typed.cleared) {
    form.match_highlight.reset();
    apply_find(form, actions);
  } else if (typed.response.changed) {
    apply_find(form, actions);
  } else if (zintu::focus_is_or_was(*ui.ctx, edit) && zintu::key_pressed(*ui.ctx, zintu::Key::Enter)) {
    // Typing has already applied the text, so Enter sends a filter query again, but in a search it
    // steps to the next match and repeats the search only when there are no hits.
    if (form.find_mode == kFindFilter) {
      actions.push_back(actions::ApplyFilterQuery{form.find_text});
    } else if (matches) {
      actions.push_back(actions::StepMatch{1});
    } else {
      apply_find(form, actions);
    }
  }
  // 5. Matches, Text and Hex only.
  if (form.find_mode != kFindFilter) {
    if (matches) {
      // The index counts from 0: index 0 of 12 matches reads "1 / 12".
      zintu::badge_show(ui, {fmt::format("{} / {}", app.match_index + 1, app.match_count), zintu::Tone::Accent});
    } else if (!trim_ascii(form.find_text).empty()) {
      zintu::badge_show(ui, {"0", zintu::Tone::Neutral});
    }
    match_stepper(ui, matches, actions);
  }
  // 6. The replace toggle.
  zintu::Button toggle;
  toggle.label = catalog.tr(app_key("find.replace_toggle"));
  toggle.variant = zintu::ButtonVariant::Ghost;
  toggle.leading_icon = zintu::Icon::Pencil;
  toggle.active = form.replace_row_open;
  if (zintu::button_show(ui, toggle).clicked) {
    form.replace_row_open = !form.replace_row_open;
    // Replacing needs a text or hex pattern, so opening the row in filter mode switches to text
    // and searches for what was typed. Closing the row leaves the mode as it is.
    if (form.replace_row_open && form.find_mode == kFindFilter) {
      form.find_mode = kFindText;
      apply_find(form, actions);
    }
  }
  // 7. The clear button.
  if (find_clear_shows(app, form)) {
    // The button gets a region of its own with a fixed id, so that find_clear_id stays right
    // however many widgets come before it.
    zintu::ChildSpec area;
    area.id = zintu::hash_id_str("pcap-find-clear");
    area.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
    area.max_rect = zintu::ui_remaining_rect(ui);
    zintu::ui_child(ui, std::move(area), [&](zintu::Ui& c) {
      zintu::IconButton clear;
      clear.tooltip = catalog.tr(app_key("filter.clear"));
      clear.icon = zintu::Icon::Cross;
      clear.size = zintu::IconButtonSize::Medium;
      if (zintu::icon_button_show(c, clear).clicked) {
        // Both drafts and the highlight are emptied here, and the queued action resets the app's
        // side. The mode and the open replace row stay.
        form.find_text.clear();
        form.replace_text.clear();
        form.match_highlight.reset();
        actions.push_back(actions::ResetFilter{});
      }
    });
  }
  // 8. The counter and the live badge at the right end.
  zintu::ChildSpec end;
  // Filled from the right, so the counter, shown first, sits at the edge and the live badge to its
  // left. This comes last because it takes the room that the other items left.
  end.layout = zintu::Layout::centered(zintu::LayoutDir::RightToLeft);
  end.max_rect = zintu::ui_remaining_rect(ui);
  zintu::ui_child(ui, std::move(end), [&](zintu::Ui& e) {
    zintu::ui_style_mut(e).spacing.item_spacing.x = 6.0f;
    find_bar_live_badges(e, app);
  });
}

// [SECTION] Replace row

void replace_row(zintu::Ui& ui, EditorForm& form, const App& app, UiActions& actions, const zintu::Catalog& catalog,
                 bool hex) {
  zintu::ui_style_mut(ui).spacing.item_spacing.x = 6.0f;
  zintu::TextField field;
  field.width = replace_field_width(zintu::available_size(ui).x);
  field.id = zintu::hash_id_str("pcap-editor-replace");
  field.text = &form.replace_text;
  field.monospace = hex;
  field.hint = hex ? catalog.tr(app_key("find.replace_hex_placeholder")) : catalog.tr(app_key("find.replace_placeholder"));
  field.reveal_label = "Show secret";
  field.hide_label = "Hide secret";
  zintu::text_field_show(ui, field);
  // Hex bytes have no case, so the toggle is left out there. A click applies the search again, as
  // the hits depend on the flag.
  if (!hex) {
    zintu::Button aa;
    aa.label = "Aa";
    aa.variant = zintu::ButtonVariant::Ghost;
    aa.active = form.find_case_sensitive;
    const zintu::Response r = zintu::button_show(ui, aa);
    zintu::kit_tooltip_show(ui, r, catalog.tr(app_key("sanitize.custom_case")));
    if (r.clicked) {
      form.find_case_sensitive = !form.find_case_sensitive;
      apply_find(form, actions);
    }
  }
  const bool has_text = !trim_ascii(form.find_text).empty();
  const bool open = app.capture_info.has_value();
  // Needs a search text, an open capture and a selected packet. The replacement is not checked, so
  // an empty one is passed on as it is.
  zintu::disabled_scope(ui, !(has_text && open && app.selected_packet), [&](zintu::Ui& d) {
    zintu::Button one;
    one.label = catalog.tr(app_key("find.replace_one"));
    one.variant = zintu::ButtonVariant::Secondary;
    // The packet is tested again because the optional is dereferenced just below, and this keeps
    // that valid without relying on the disabled scope.
    if (zintu::button_show(d, one).clicked && app.selected_packet) {
      actions.push_back(actions::ReplaceInPacket{hex, form.find_case_sensitive, form.auto_repair_draft,
                                                 *app.selected_packet, form.find_text, form.replace_text});
    }
  });
  // Works on the whole capture, so no packet has to be selected.
  zintu::disabled_scope(ui, !(has_text && open), [&](zintu::Ui& d) {
    zintu::Button all;
    all.label = catalog.tr(app_key("find.replace_all"));
    all.variant = zintu::ButtonVariant::Primary;
    if (zintu::button_show(d, all).clicked) {
      actions.push_back(actions::ReplaceAll{hex, form.find_case_sensitive, form.find_text, form.replace_text});
    }
  });
}

}  // namespace

// [SECTION] Frame

void find_bar_frame(zintu::Ui& ui, const zintu::Theme& theme, EditorForm& form, const App& app,
                    UiActions& actions, const zintu::Catalog& catalog) {
  zintu::FrameSettings settings;
  settings.fill = theme.background;
  settings.inner_margin = zintu::FrameMargin::symmetric(10, 6);
  zintu::frame_show(ui, settings, [&](zintu::Ui& inner) {
    zintu::ui_style_mut(inner).spacing.item_spacing.y = 6.0f;
    // Shows one row in a box 30 px high at the top of the remaining room, then claims the space in
    // the outer region so that the next row starts below it.
    const auto row = [&](zintu::WidgetId id, auto&& content) {
      zintu::ChildSpec spec;
      spec.id = id;
      spec.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
      const zintu::Rect room = zintu::ui_remaining_rect(inner);
      spec.max_rect = zintu::Rect{room.min, {room.max.x, room.min.y + 30.0f}};
      const std::optional<zintu::Rect> used = zintu::ui_child_content(inner, std::move(spec), content);
      // The height follows the content but is at least 28: content of 34 takes 34, and a row that
      // reports no content takes 28.
      zintu::allocate(inner, {room.width(), std::max(used ? used->height() : 0.0f, 28.0f)}, zintu::Sense::hover());
    };
    row(zintu::hash_id_str("pcap-find-row"), [&](zintu::Ui& r) { render_find_bar(r, form, app, actions, catalog); });
    // Read after the find row has run, so a click on the toggle or a change of mode there shows in
    // this row in the same frame.
    if (form.replace_row_open) {
      row(zintu::hash_id_str("pcap-replace-row"),
          [&](zintu::Ui& r) { replace_row(r, form, app, actions, catalog, form.find_mode == kFindHex); });
    }
  });
}

}  // namespace tindral
