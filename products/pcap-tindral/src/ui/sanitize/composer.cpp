// Call flow: render_rule_composer → kind select → the kind's fields (one field, or rule_field_pair) → the rule
// built from the draft → composer_action_row (switch, composer_button_area → composer_buttons) → the badge of
// the last dry run.
#include "ui/sanitize/composer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "components/badge.hpp"
#include "components/button.hpp"
#include "components/checkbox.hpp"
#include "components/label.hpp"
#include "components/select/select.hpp"
#include "components/text_field.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ids.hpp"
#include "primitives/style.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/sanitize/rows.hpp"
#include "ui/sanitize/rule_build.hpp"

namespace tindral {

namespace rule_composer {
namespace {

constexpr float kItemSpacing = 8.0f;
constexpr float kSelectMinWidth = 72.0f;
constexpr float kFieldMinWidth = 64.0f;
// Two fields at this least width and the 24 px reserve take 264 px, so in a narrower region the
// pair runs past the region's edge.
constexpr float kPairFieldMinWidth = 120.0f;
constexpr float kPairGap = 6.0f;
constexpr float kPairReserve = 24.0f;  // the arrow and the two gaps beside it
constexpr float kActionRowGap = 8.0f;
constexpr float kButtonGap = 6.0f;
// These four names are hashed both where the widgets are drawn and in the id functions at the end,
// so a changed name moves both together.
constexpr std::string_view kKindSelect = "pcap-rule-kind";
constexpr std::string_view kFieldAColumn = "pcap-rule-field-a";
constexpr std::string_view kFieldBColumn = "pcap-rule-field-b";
constexpr std::string_view kButtonRegion = "pcap-rule-buttons";

// Everything a closure of the composer reads: this frame's texts and rule.
struct Composer {
  // The references point at the caller's arguments and at locals of render_rule_composer, so a
  // Composer must not outlive that call. Only `built` is held by value; it is replaced as a whole
  // between the two builds, and closures that hold the Composer by reference see the newer one.
  const FrameView& frame;
  EditorForm& form;
  const zintu::Catalog& catalog;
  const zintu::Theme& theme;
  UiActions& actions;
  ComposerRule built;
};

// Built on the first call and kept for the whole run. The options stand in the order of
// rule_kind_specs(), because the index the select gives back is stored in the draft as the kind.
const std::vector<zintu::SelectOption>& kind_options() {
  static const std::vector<zintu::SelectOption> options = [] {
    std::vector<zintu::SelectOption> out;
    for (const RuleKindSpec& spec : rule_kind_specs()) {
      zintu::SelectOption option;
      option.label = std::string(spec.title);
      out.push_back(std::move(option));
    }
    return out;
  }();
  return options;
}

void kind_select(zintu::Ui& ui, EditorForm& form) {
  zintu::SelectConfig config;
  config.id = zintu::hash_id_str(kKindSelect);
  const float available = zintu::available_size(ui).x;
  // An unbounded region leaves the select at its default width. A finite one is filled, but never
  // with less than 72 px: 50 px available still gives 72.
  if (std::isfinite(available)) config.width = std::max(available, kSelectMinWidth);
  // A kind past the list shows the select's prompt until the user picks one.
  std::optional<std::size_t> selected =
      static_cast<std::size_t>(std::min<std::uint64_t>(form.rule_kind, kRuleKindCount));
  const zintu::Response r = zintu::select_show(ui, config, selected, kind_options());
  // The draft is written only on a pick, so the clamped index above never replaces a stored number
  // past the list.
  if (r.changed && selected) form.rule_kind = *selected;
}

// Turns an error key of the built rule into a translated message under the field. Without a key
// the status keeps its defaults and the field shows no error.
zintu::FieldStatus field_status(const Composer& c, const std::optional<std::string_view>& error_key) {
  zintu::FieldStatus status;
  if (error_key) {
    status.kind = zintu::FieldStatus::Kind::Error;
    status.message = std::string(c.catalog.tr(*error_key));
  }
  return status;
}

// The widget edits `text` in place through the pointer, so the draft already holds this frame's
// typing when the call returns. The second build in render_rule_composer relies on that.
void composer_field(zintu::Ui& ui, const RuleFieldSpec& spec, std::string& text, std::optional<float> width,
                    zintu::FieldStatus status) {
  zintu::TextField field;
  field.status = std::move(status);
  field.width = width;
  field.id = zintu::hash_id_str(spec.id);
  field.text = &text;
  field.hint = spec.hint;
  field.monospace = spec.monospace;
  zintu::text_field_show(ui, field);
}

// A field in a column of its own, so that its message line stays under it in the row.
void field_column(zintu::Ui& row, std::string_view id, const RuleFieldSpec& spec, std::string& text, float width,
                  zintu::FieldStatus status) {
  zintu::ChildSpec column;
  // This id is the parent from which rule_field_id derives the field's id, so the two must use the
  // same column name.
  column.id = zintu::hash_id_str(id);
  column.layout = zintu::Layout::top_down();
  // The column reaches down to the row's bottom edge, not just one field's height, which leaves
  // room for a message line.
  column.max_rect = zintu::Rect{row.cursor, {row.cursor.x + width, row.max_rect.max.y}};
  zintu::ui_child(row, std::move(column),
                  [&](zintu::Ui& col) { composer_field(col, spec, text, width, std::move(status)); });
}

void rule_field_pair(zintu::Ui& ui, Composer& c, const RuleFieldSpec& a, const RuleFieldSpec& b, float w) {
  // The first field takes the floored half and the second the rest, so an odd pixel goes to the
  // second. For 601 px that is 288 and 289 with 24 between them; for 200 px both stop at 120.
  const float w1 = std::max(std::floor((w - kPairReserve) / 2.0f), kPairFieldMinWidth);
  const float w2 = std::max(w - w1 - kPairReserve, kPairFieldMinWidth);
  const float field_height = zintu::text_field_metrics(zintu::ControlSize::Auto, c.theme.comfortable, {}, {}).height;
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::left_to_right();
  zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& row) {
    // One gap on each side of the arrow uses 12 px of the reserve and leaves 12 for the arrow
    // itself. A larger gap needs a larger kPairReserve.
    zintu::ui_style_mut(row).spacing.item_spacing.x = kPairGap;
    field_column(row, kFieldAColumn, a, c.form.rule_field_a, w1, field_status(c, c.built.field_a_error));
    // The arrow is centred on the fields' line, not on a field's message below it.
    sanitize_row(row, field_height, 0.0f, [&](zintu::Ui& arrow) {
      zintu::LabelOptions options;
      options.font = zintu::FontSelection{std::string(zintu::kProportional), 12.0f};
      options.color = c.theme.text_muted;
      zintu::label(arrow, "\u2192", options);
    }, 0.0f);
    field_column(row, kFieldBColumn, b, c.form.rule_field_b, w2, field_status(c, c.built.field_b_error));
  });
}

void kind_fields(zintu::Ui& ui, Composer& c, const RuleKindSpec& spec) {
  // A kind without a first field needs no text: its rule comes from the kind and the scope alone.
  if (!spec.field_a) return;
  const float w = zintu::available_size(ui).x;
  if (spec.field_b) {
    rule_field_pair(ui, c, *spec.field_a, *spec.field_b, w);
    return;
  }
  // A negative width means there is no usable measure, so the field chooses its own. From 0 up,
  // the field fills the region but keeps at least 64 px.
  const std::optional<float> width = w < 0.0f ? std::nullopt : std::optional<float>(std::max(w, kFieldMinWidth));
  composer_field(ui, *spec.field_a, c.form.rule_field_a, width, field_status(c, c.built.field_a_error));
}

zintu::Button composer_button(std::string_view label, zintu::Icon icon, zintu::ButtonVariant variant) {
  zintu::Button button;
  button.label = label;
  button.leading_icon = icon;
  button.variant = variant;
  return button;
}

void composer_buttons(zintu::Ui& area, Composer& c) {
  const zintu::Button add_button =
      composer_button(c.catalog.tr(app_key("sanitize.apply_btn")), zintu::Icon::Plus, zintu::ButtonVariant::Primary);
  const zintu::Button preview_button = composer_button(c.catalog.tr(app_key("sanitize.preview_btn")),
                                                       zintu::Icon::Eye, zintu::ButtonVariant::Secondary);
  // Both buttons are shown before either result is used, so they are drawn even without a rule.
  // Their order fixes their automatic ids, 0 for add and 1 for preview, which rule_button_id
  // counts on.
  const bool add = zintu::button_show(area, add_button).clicked;
  const bool preview = zintu::button_show(area, preview_button).clicked;
  // The test also guards the two dereferences below, since `rule` is empty whenever the texts do
  // not make one.
  if (!c.built.rule) return;  // greyed then: no click comes
  if (add) c.actions.push_back(actions::ApplyRule{.rule = *c.built.rule});
  if (preview) c.actions.push_back(actions::PreviewRule{.rule = *c.built.rule});
}

void composer_button_area(zintu::Ui& row, Composer& c) {
  // A valid rule is not enough: without an open capture the pair is greyed too, and this is the
  // only place in the composer that looks at the capture.
  const bool enabled = c.built.rule.has_value() && c.frame.app.capture_info.has_value();
  sanitize_row_end(row, kButtonGap, [&](zintu::Ui& end) {
    sanitize_region(end, kButtonRegion, !enabled, [&](zintu::Ui& scope) { composer_buttons(scope, c); });
  });
}

void composer_action_row(zintu::Ui& ui, Composer& c) {
  // The row is as high as a button, but at least 28 px in the comfortable theme and 24 px
  // otherwise.
  const float height = std::max(zintu::button_metrics(c.theme, zintu::ButtonSize::Auto).height,
                                c.theme.comfortable ? 28.0f : 24.0f);
  sanitize_row(ui, height, kActionRowGap, [&](zintu::Ui& row) {
    zintu::Checkbox scope;
    // The switch writes to the draft after this frame's rule was built, so a toggle reaches the
    // rule with the next frame's build.
    scope.value = &c.form.rule_scope_filtered;
    scope.label = c.catalog.tr(app_key("sanitize.scope_filtered"));
    zintu::checkbox_show(row, scope);
    composer_button_area(row, c);
  });
}

// The figures come from App's last dry run and are not compared with the draft, so the badge can
// describe an earlier rule while the user edits the next one.
void preview_badge(zintu::Ui& ui, const Composer& c) {
  const std::optional<pcap::PcapRulePreview>& preview = c.frame.app.rule_preview;
  if (!preview) return;
  const std::string text = fmt::format("{} \u00b7 {} pkts \u00b7 {} B \u00b7 {} checksums",
                                       c.catalog.tr(app_key("sanitize.preview_btn")), preview->packetsChanged,
                                       preview->bytesChanged, preview->checksumRepairs);
  zintu::badge_show(ui, zintu::Badge{.text = text, .tone = zintu::Tone::Accent});
}

}  // namespace
}  // namespace rule_composer

zintu::WidgetId rule_kind_select_id(zintu::WidgetId region) {
  return zintu::derive_child_id(region, zintu::hash_id_str(rule_composer::kKindSelect));
}

zintu::WidgetId rule_field_id(zintu::WidgetId region, RuleKind kind, bool second) {
  // The kind's number is the index into the specs, here and in render_rule_composer, so the table
  // must follow the enum's order.
  const RuleKindSpec& spec = rule_kind_specs()[static_cast<std::size_t>(kind)];
  const std::optional<RuleFieldSpec>& field = second ? spec.field_b : spec.field_a;
  if (!field) return 0;
  // A kind with two fields sets each in a column of its own id; a single field lies in the region itself.
  const zintu::WidgetId parent =
      spec.field_b ? zintu::hash_id_str(second ? rule_composer::kFieldBColumn : rule_composer::kFieldAColumn) : region;
  return zintu::derive_child_id(parent, zintu::hash_id_str(field->id));
}

zintu::WidgetId rule_button_id(bool add) {
  // The index is the order in which composer_buttons shows the two; swapping them there means
  // swapping 0 and 1 here.
  return zintu::auto_id_at(zintu::hash_id_str(rule_composer::kButtonRegion), add ? 0 : 1);
}

void render_rule_composer(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  using namespace rule_composer;
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  zintu::ui_style_mut(ui).spacing.item_spacing.y = kItemSpacing;
  // The select runs before the kind is read from the draft, so a new pick brings its own fields in
  // the same frame.
  kind_select(ui, form);
  const std::optional<RuleKind> kind = rule_kind_from_draft(form.rule_kind);
  // `built` starts empty. With no kind picked, `build` does nothing, so no fields are drawn and
  // the buttons stay greyed.
  Composer c{frame, form, catalog, theme, actions, {}};
  const auto build = [&] {
    if (kind) c.built = build_composer_rule(*kind, form.rule_field_a, form.rule_field_b, form.rule_scope_filtered,
                                            frame.app.filter);
  };
  // Built before the fields, for the message under a field, and again after them, so that the buttons push
  // what the fields hold once this frame's typing is in.
  build();
  // The messages under the fields come from the first build, so an error caused by this frame's
  // typing appears one frame later, while the buttons already follow the new text.
  if (kind) kind_fields(ui, c, rule_kind_specs()[static_cast<std::size_t>(*kind)]);
  build();
  composer_action_row(ui, c);
  preview_badge(ui, c);
}

}  // namespace tindral
