// The Layers tab: the decoded layers as a list of two-line rows (name over summary) and the fields of the
// picked layer; a field that knows its bytes highlights them and turns to the Hex & Diff tab.
//
// Sections: Tree · Fields · Tab.
#include <algorithm>
#include <array>
#include <string>

#include "app/ui_action.hpp"
#include "components/activation.hpp"
#include "components/key_value_row.hpp"
#include "pcap/index/store/packet_detail.hpp"
#include "primitives/a11y.hpp"
#include "primitives/color.hpp"
#include "primitives/context.hpp"
#include "primitives/painter.hpp"
#include "primitives/painting.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "ui/workbench/inspector/inspector.hpp"
#include "ui/workbench/inspector/inspector_parts.hpp"

namespace tindral::inspector {

namespace {

using zintu::Color;
using zintu::Rect;
using zintu::Ui;
using zintu::Vec2;

// [SECTION] Tree

constexpr float kLayerRowHeight = 34.0f;

// One line of text, its left edge at `left` and centred on `centre_y`, clipped to `clip`: control characters
// and line feeds stay on the line, a long text ends at the clip.
void row_text(const Ui& ui, std::string_view text, zintu::FontSelection font, Color color, float left, float centre_y,
              const Rect& clip) {
  zintu::TextWrap wrap;
  // The floor of 1 keeps the width positive when the text would start at or beyond the clip's
  // right edge.
  wrap.elide_width = std::max(clip.max.x - left, 1.0f);
  const zintu::TextRun run{text, color};
  const auto layout = zintu::layout_text_runs(*ui.ctx, {&run, 1}, font, wrap);
  // Narrowing the clip on a copy leaves ui.painter as it was for whatever is drawn next.
  // Intersecting, instead of replacing, keeps the text inside the clip already in force, such as
  // that of the scroll area.
  zintu::Painter p = ui.painter;
  p.clip_rect = zintu::rect_intersection(p.clip_rect, clip);
  zintu::painter_add_shape(p, zintu::TextShape{{left, centre_y - layout->height * 0.5f}, layout, color, std::nullopt});
}

void layer_row(Ui& ui, const InspectorView& v, const pcap::DecodedLayer& layer, std::size_t i, EditorForm& form) {
  const zintu::Theme& t = v.theme;
  // Space is taken before the visibility test, so rows scrolled out of view still count towards
  // the list's height and keep their ids.
  const zintu::Response r = zintu::allocate_with_id(ui, layer_row_id(i), {zintu::available_size(ui).x, kLayerRowHeight},
                                                    zintu::Sense::click_and_focus());
  zintu::publish_widget_info(*ui.ctx, r,
                             [&] { return zintu::labelled_info(zintu::WidgetKind::Button, r.enabled, layer.name); });
  const bool selected = form.selected_layer == i;
  // Only the painting is skipped for a row out of view; its widget info and click handling stay
  // outside this test.
  if (r.visible) {
    const Rect& row = r.rect;
    const zintu::CornerRadius radius = zintu::CornerRadius::same(5);
    if (selected) {
      // Selection wins over hover, so the picked row does not change its fill under the pointer.
      zintu::painter_add_shape(ui.painter,
                               zintu::RectShape{row, radius, zintu::color_scale(t.accent, t.dark ? 0.18f : 0.12f),
                                                {1.0f, zintu::color_scale(t.accent, 0.5f)}, zintu::StrokeKind::Inside,
                                                0.0f});
    } else if (r.hovered) {
      zintu::painter_add_shape(ui.painter, zintu::RectShape{row, radius, t.hover, {}, zintu::StrokeKind::Inside, 0.0f});
    }
    const Rect name_clip{{row.min.x + 8.0f, row.min.y}, {row.max.x - 8.0f, row.max.y}};
    row_text(ui, layer.name, proportional(11.5f), selected ? t.accent_strong : t.text, row.min.x + 8.0f,
             row.min.y + 10.0f, name_clip);
    // In the 34 tall row the name is centred at 10 and the summary at 25, with the summary's clip
    // running from 16 to 32. Changing kLayerRowHeight moves the summary, which is placed from the
    // bottom edge, but not the name.
    const Rect summary_clip{{row.min.x + 8.0f, row.min.y + 16.0f}, {row.max.x - 8.0f, row.max.y - 2.0f}};
    row_text(ui, layer.summary, monospace(9.8f), t.text_muted, row.min.x + 8.0f, row.max.y - 9.0f, summary_clip);
    if (r.has_focus) zintu::paint_focus_ring(ui.painter, row, radius, t.accent);
  }
  // The colours above were already chosen from the old selection, so this row shows as picked from
  // the next pass on.
  if (r.clicked) form.selected_layer = i;
  zintu::consume_activation_keys(ui, r);
}

void layers_tree(Ui& ui, float h, const InspectorView& v, EditorForm& form) {
  // layers_tab passes a height of at least 132, so the area gets 110 or more, and the floor of 80
  // would matter only for a caller passing less than 102.
  solid_scroll(ui, "pcap-layers-tree", std::max(h - 22.0f, 80.0f), [&](Ui& list) {
    zintu::ui_style_mut(list).spacing.item_spacing.y = 3.0f;
    for (std::size_t i = 0; i < v.detail.layers.size(); ++i) layer_row(list, v, v.detail.layers[i], i, form);
  });
}

// [SECTION] Fields

void layer_fields(Ui& ui, float h, const InspectorView& v, EditorForm& form, UiActions& actions) {
  // Protects the index below. layers_tab resets a stale selection to 0, but for a packet without
  // layers 0 is out of range as well, and the card then stays empty.
  if (form.selected_layer >= v.detail.layers.size()) return;
  const pcap::DecodedLayer& layer = v.detail.layers[form.selected_layer];
  solid_scroll(ui, "pcap-layers-fields", std::max(h - 22.0f, 80.0f), [&](Ui& list) {
    zintu::ui_style_mut(list).spacing.item_spacing.y = 2.0f;
    for (std::size_t i = 0; i < layer.fields.size(); ++i) {
      const pcap::DecodedField& field = layer.fields[i];
      const bool last = i + 1 == layer.fields.size();
      bool clicked = false;
      // Each field gets a region of its own, with an id built from its index that layer_field_id
      // repeats. The click is carried out through a captured variable and handled once the region
      // has closed.
      named_region(list, zintu::id_of_text_and_index("pcap-layers-field", i), [&](Ui& region) {
        clicked = zintu::key_value_row_show(region, field.name, field.value, true, !last).clicked;
      });
      // A field lacking either its offset or its length ignores the click: the highlight and the
      // current tab stay as they are.
      if (clicked && field.offset && field.length) {
        // The highlight is written straight into the draft, while the tab belongs to App and can
        // only be requested as an action. The dump then tests each byte against this range with
        // hex_byte_highlighted.
        form.match_highlight = ByteRange{.offset = *field.offset, .length = *field.length};
        actions.push_back(actions::SetInspectorTab{.tab = InspectorTab::HexDiff});
      }
    }
  }, true);
}

}  // namespace

// [SECTION] Tab

void layers_tab(Ui& ui, const InspectorView& v, EditorForm& form, UiActions& actions) {
  const Vec2 room = zintu::available_size(ui);
  const float h = layer_column_height(room.y);
  const LayerColumns cols = layer_columns(room.x);
  // The picked index can outlast the layers it was chosen from: index 3 with only two layers falls
  // back to the first. This runs before the cards, so the tree and the fields start from the same
  // selection.
  if (form.selected_layer >= v.detail.layers.size()) form.selected_layer = 0;
  const std::array<float, 2> widths{cols.tree, cols.fields};
  // Both cards share the height h, which is also what their scroll areas are sized from, so pass
  // the same value to all three.
  card_columns(ui, widths, h, [&](Ui& card, std::size_t i) {
    if (i == 0) layers_tree(card, h, v, form);
    if (i == 1) layer_fields(card, h, v, form, actions);
  });
}

}  // namespace tindral::inspector
