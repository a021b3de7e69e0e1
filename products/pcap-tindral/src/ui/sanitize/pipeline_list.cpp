// Call flow: render_pipeline_list → pipeline_heading_row (reset_all_rules_button) → the scroll area →
// pipeline_rows (RowClipper) → pipeline_row → pipeline_row_label, pipeline_row_actions.
#include "ui/sanitize/pipeline_list.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "components/badge.hpp"
#include "components/button.hpp"
#include "components/checkbox.hpp"
#include "components/label.hpp"
#include "components/scroll_area.hpp"
#include "components/tooltip.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ids.hpp"
#include "primitives/row_clipper.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/sanitize/rows.hpp"

namespace tindral {

namespace pipeline_list {
namespace {

constexpr float kLabelAreaReserve = 136.0f;  // the switch, the count badge and the delete button
constexpr float kLabelAreaMinWidth = 120.0f;
constexpr float kLabelAreaHeight = 24.0f;
constexpr float kRowSpacing = 4.0f;
constexpr float kTextSize = 11.5f;

struct Pipeline {
  const App& app;
  const zintu::Catalog& catalog;
  const zintu::Theme& theme;
  UiActions& actions;
};

void reset_all_rules_button(zintu::Ui& end, Pipeline& p) {
  zintu::Button button;
  button.label = p.catalog.tr(app_key("rail.reset_all"));
  button.leading_icon = zintu::Icon::Trash;
  button.variant = zintu::ButtonVariant::Ghost;
  if (zintu::button_show(end, button).clicked) p.actions.push_back(actions::ResetRules{});
}

void pipeline_heading_row(zintu::Ui& ui, Pipeline& p) {
  sanitize_heading_row(ui, p.catalog.tr(app_key("sanitize.pipeline_heading")), [&](zintu::Ui& row) {
    const std::string count = fmt::format("{}", p.app.rules.size());
    zintu::badge_show(row, zintu::Badge{.text = count, .tone = zintu::Tone::Neutral});
    sanitize_row_end(row, row.style->spacing.item_spacing.x,
                     [&](zintu::Ui& end) { reset_all_rules_button(end, p); });
  });
}

// "n. label" on one line in the area's width: cut with "…" where it does not fit, the whole text then shown
// as the tooltip.
void pipeline_row_label(zintu::Ui& row, const Pipeline& p, const pcap::PcapEditRule& rule, std::size_t index,
                        float width) {
  const std::string text = fmt::format("{}. {}", index + 1, rule.label);
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
  spec.max_rect = zintu::rect_from_min_size(
      {row.cursor.x, row.max_rect.center().y - kLabelAreaHeight * 0.5f}, {width, kLabelAreaHeight});
  const zintu::Rect used = zintu::ui_child(row, std::move(spec), [&](zintu::Ui& area) {
    zintu::LabelOptions options;
    options.font = zintu::FontSelection{std::string(zintu::kProportional), kTextSize};
    options.color = rule.enabled ? p.theme.text : p.theme.text_muted;
    options.elide_width = width;
    const zintu::Response shown = zintu::label(area, text, options);
    if (!shown.visible) return;
    const zintu::TextRun run{text, zintu::kPlaceholderColor};
    zintu::TextWrap wrap;
    wrap.elide_width = width;
    if (zintu::layout_text_runs(*area.ctx, {&run, 1}, *options.font, wrap)->elided)
      zintu::kit_tooltip_show(area, shown, text);
  });
  // The area keeps its width in the row whatever the label's, so the actions line up row under row.
  if (used.width() < width) {
    row.cursor.x += width - used.width();
  }
}

void pipeline_row_actions(zintu::Ui& row, Pipeline& p, const pcap::PcapEditRule& rule) {
  sanitize_row_end(row, row.style->spacing.item_spacing.x, [&](zintu::Ui& end) {
    zintu::IconButton remove;
    remove.tooltip = "Delete rule";
    remove.icon = zintu::Icon::Cross;
    remove.variant = zintu::ButtonVariant::Ghost;
    if (zintu::icon_button_show(end, remove).clicked) p.actions.push_back(actions::RemoveRule{.rule_id = rule.id});
    if (rule.preview) {
      const std::string count = p.catalog.tr_args(app_key("rail.pkts_count"),
                                                  {{"count", fmt::format("{}", rule.preview->packetsChanged)}});
      zintu::badge_show(end, zintu::Badge{.text = count, .tone = zintu::Tone::Neutral});
    }
  });
}

void pipeline_row(zintu::Ui& row, Pipeline& p, const pcap::PcapEditRule& rule, std::size_t index, float width) {
  bool enabled = rule.enabled;
  zintu::Checkbox toggle;
  toggle.value = &enabled;
  toggle.show_label = false;
  if (zintu::checkbox_show(row, toggle).changed)
    p.actions.push_back(actions::ToggleRule{.enabled = enabled, .rule_id = rule.id});
  pipeline_row_label(row, p, rule, index, std::max(width - kLabelAreaReserve, kLabelAreaMinWidth));
  pipeline_row_actions(row, p, rule);
}

void pipeline_rows(zintu::Ui& ui, Pipeline& p) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = kRowSpacing;
  const float width = zintu::available_size(ui).x;
  const float row_width = std::isfinite(width) ? std::max(width, 0.0f) : 0.0f;
  zintu::RowClipper rows(ui, p.app.rules.size(), kPipelineRowHeight);
  for (std::size_t i = rows.first(); i < rows.end(); ++i) {
    // Each row takes exactly its 26 px, whatever its widgets' heights: the clipper places the rows.
    zintu::ChildSpec spec;
    spec.id = pipeline_row_id(i);
    spec.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
    spec.max_rect = zintu::rect_from_min_size({ui.cursor.x, rows.row_top(i)}, {row_width, kPipelineRowHeight});
    zintu::ui_child_content(ui, std::move(spec),
                            [&](zintu::Ui& row) { pipeline_row(row, p, p.app.rules[i], i, width); });
  }
  rows.finish();
}

}  // namespace
}  // namespace pipeline_list

zintu::WidgetId pipeline_row_id(std::size_t index) {
  return zintu::id_of_text_and_index("pcap-pipeline-row", index);
}

zintu::WidgetId pipeline_row_switch_id(std::size_t index) { return zintu::auto_id_at(pipeline_row_id(index), 0); }

void render_pipeline_list(zintu::Ui& ui, const FrameView& frame, UiActions& actions) {
  using namespace pipeline_list;
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  Pipeline p{frame.app, catalog, theme, actions};
  pipeline_heading_row(ui, p);
  zintu::ScrollAreaSettings area;
  area.id = zintu::id_of_parent_and_text(ui.id, "pcap-modal-pipeline-scroll");
  area.max_size = {INFINITY, kPipelineScrollMaxHeight};
  // The list keeps its whole height (or its rows' when fewer) whatever room the window left it: the window
  // is sized from its last pass, so a list that took only the room left would stay at a scroll area's least
  // height after a preset filled the pipeline of a window measured without it.
  area.min_scrolled_size = {64.0f, kPipelineScrollMaxHeight};
  area.bars = zintu::solid_scroll_bars();
  area.vertical_only = true;
  zintu::scroll_area_show(ui, area, [&](zintu::Ui& content) { pipeline_rows(content, p); });
}

}  // namespace tindral
