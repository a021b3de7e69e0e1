// The Hex & Diff tab: the framed dump of the effective bytes (only the rows in view are laid out, so a jumbo
// frame costs what a short one does), the changed bytes green with their before and after, the highlighted
// range tinted; beside it the raw hex card whose text is sent back as a byte patch.
//
// Sections: Dump · Raw hex · Tab.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "app/app_catalog.hpp"
#include "app/ui_action.hpp"
#include "components/badge.hpp"
#include "components/button.hpp"
#include "components/checkbox.hpp"
#include "components/code_editor.hpp"
#include "components/frame.hpp"
#include "components/tooltip.hpp"
#include "pcap/index/store/packet_detail.hpp"
#include "primitives/color.hpp"
#include "primitives/context.hpp"
#include "primitives/painter.hpp"
#include "primitives/row_clipper.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "ui/common/layout.hpp"
#include "ui/workbench/inspector/inspector.hpp"
#include "ui/workbench/inspector/inspector_parts.hpp"

namespace tindral::inspector {

namespace {

using zintu::Color;
using zintu::Rect;
using zintu::Ui;
using zintu::Vec2;

// [SECTION] Dump

constexpr float kHexFontSize = 10.5f;

// The two lower-case hex digits of every byte, made once.
const std::array<std::string, 256>& byte_texts() {
  static const std::array<std::string, 256> texts = [] {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::array<std::string, 256> out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {kDigits[i >> 4], kDigits[i & 0x0F]};
    return out;
  }();
  return texts;
}

void paint_text(const zintu::Painter& p, Vec2 at, std::shared_ptr<const zintu::TextLayout> layout, Color color) {
  zintu::painter_add_shape(p, zintu::TextShape{at, std::move(layout), color, std::nullopt});
}

// One dump cell: the byte's digits on an optional tinted ground, its tooltip when changed.
void byte_cell(Ui& row, const InspectorView& v, std::size_t o, bool changed, bool highlighted) {
  const zintu::Theme& t = v.theme;
  const std::uint8_t effective = v.detail.effective_bytes[o];
  const Color text = changed ? t.success : highlighted ? t.accent_strong : t.text;
  const auto layout = zintu::layout_text_galley(*row.ctx, byte_texts()[effective], monospace(kHexFontSize), text);
  const zintu::Response r =
      zintu::allocate_with_id(row, hex_byte_id(o), {layout->width, layout->height}, zintu::Sense::hover());
  if (r.visible) {
    if (changed || highlighted) {
      const Color ground = changed ? zintu::color_scale(t.success, 0.18f) : zintu::color_scale(t.accent, 0.22f);
      zintu::painter_add_shape(row.painter, zintu::RectShape{zintu::Rect{{r.rect.min.x - 1.0f, r.rect.min.y - 1.0f}, {r.rect.max.x + 1.0f, r.rect.max.y + 1.0f}}, zintu::CornerRadius::same(2), ground,
                                                             {}, zintu::StrokeKind::Inside, 0.0f});
    }
    paint_text(row.painter, r.rect.min, layout, text);
  }
  if (changed) {
    zintu::kit_tooltip_show(row, r, hex_byte_tooltip(o, v.detail.captured_bytes[o], effective));
  }
}

void text_cell(Ui& row, std::string_view text, Color color, std::optional<zintu::WidgetId> id = std::nullopt) {
  const auto layout = zintu::layout_text_galley(*row.ctx, text, monospace(kHexFontSize), color);
  const zintu::Vec2 size{layout->width, layout->height};
  const zintu::Response r = id ? zintu::allocate_with_id(row, *id, size, zintu::Sense::hover())
                               : zintu::allocate(row, size, zintu::Sense::hover());
  if (r.visible) paint_text(row.painter, r.rect.min, layout, color);
}

void render_hex_diff(Ui& row, const InspectorView& v, const EditorForm& form, std::size_t start, std::size_t end,
                     std::size_t per_row) {
  const zintu::Theme& t = v.theme;
  zintu::ui_style_mut(row).spacing.item_spacing.x = 3.5f;
  text_cell(row, hex_row_offset(start), t.text_muted);
  row.cursor.x += 4.0f;
  for (std::size_t o = start; o < end; ++o) {
    if (per_row == 16 && o - start == 8) row.cursor.x += 4.0f;
    const bool changed = hex_byte_changed(v.detail, o, form.show_byte_diff);
    byte_cell(row, v, o, changed, !changed && hex_byte_highlighted(form.match_highlight, o));
  }
  const std::size_t held = end - start;
  if (held < per_row) row.cursor.x += std::round(static_cast<float>(per_row - held) * kHexRowHeight * 32.0f) / 32.0f;
  row.cursor.x += 6.0f;
  const std::span<const std::uint8_t> bytes(v.detail.effective_bytes.data() + start, held);
  text_cell(row, hex_ascii_column(bytes),
            hex_row_changed(v.detail, start, end, form.show_byte_diff) ? t.success : t.text_muted,
            hex_text_id(start / per_row));
}

}  // namespace

void hex_diff_panel(Ui& ui, float dump_width, float h, const InspectorView& v, const EditorForm& form) {
  const zintu::Theme& t = v.theme;
  zintu::FrameSettings frame;
  frame.stroke = {1.0f, t.border};
  frame.corner_radius = zintu::CornerRadius::same(8);
  frame.inner_margin = zintu::FrameMargin::same(8);
  frame.fill = zintu::rgb_hex(t.dark ? 0x0D0F14 : 0xF9FAFC);
  zintu::ChildSpec limit;
  limit.layout = zintu::Layout::top_down();
  limit.max_rect = Rect{ui.cursor, {ui.cursor.x + dump_width, ui.max_rect.max.y}};
  zintu::ui_child(ui, std::move(limit), [&](Ui& column) {
    zintu::frame_show(column, frame, [&](Ui& inner) {
      const float width = std::max(dump_width - 18.0f, 200.0f);
      const float min_height = std::max(h - 18.0f, 120.0f);
      // The frame wraps its content: the content claims the dump's width and least height.
      const Rect claim = zintu::rect_from_min_size(inner.cursor, {width, min_height});
      inner.used = inner.has_used ? zintu::rect_union(inner.used, claim) : claim;
      inner.has_used = true;
      inner.max_rect.max.x = inner.max_rect.min.x + width;
      const std::size_t per_row = hex_bytes_per_row(dump_width);
      const std::size_t length = v.detail.effective_bytes.size();
      const std::size_t rows = hex_row_count(length, per_row);
      solid_scroll(inner, "pcap-hex-diff-scroll", min_height, [&](Ui& content) {
        zintu::RowClipOptions options;
        options.margin_before = 0;
        options.margin_after = 1;
        options.keep_length_at_end = true;
        zintu::RowClipper clip(content, rows, kHexRowHeight, options);
        for (std::size_t i = clip.first(); i < clip.end(); ++i) {
          const zintu::Response slot =
              zintu::allocate(content, {zintu::available_size(content).x, kHexRowHeight}, zintu::Sense::hover());
          zintu::ChildSpec spec;
          spec.layout = zintu::Layout::centered(zintu::LayoutDir::LeftToRight);
          spec.max_rect = slot.rect;
          zintu::ui_child_content(content, std::move(spec), [&](Ui& row) {
            render_hex_diff(row, v, form, i * per_row, std::min((i + 1) * per_row, length), per_row);
          });
        }
        clip.finish();
      }, true);
    });
  });
}

namespace {

// [SECTION] Raw hex

void raw_hex_view(Ui& ui, float card_height, const InspectorView& v, EditorForm& form, UiActions& actions) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 6.0f;
  const zintu::Theme& t = v.theme;
  const zintu::Catalog& c = v.catalog;
  centred_row(ui, 0.0f, 8.0f, [&](Ui& row) {
    const std::string_view title = c.tr(app_key("inspector.raw_hex_title"));
    text_line(row, title, strong(row, 11.5f), t.text);
    if (!v.detail.changed_offsets.empty()) {
      const std::string count = std::to_string(v.detail.changed_offsets.size());
      const std::string badge = c.tr_args(app_key("inspector.changed_bytes"), {{"count", count}});
      right_to_left_rest(row, [&](Ui& rest) { zintu::badge_show(rest, {badge, zintu::Tone::Success}); });
    }
  });
  solid_scroll(ui, "pcap-raw-hex-scroll", std::max(card_height - 78.0f, 58.0f), [&](Ui& area) {
    zintu::CodeEditor editor;
    editor.id = zintu::hash_id_str("pcap-raw-hex-edit");
    editor.text = &form.raw_hex_text;
    editor.monospace = true;
    editor.rows = 3;
    editor.label = c.tr(app_key("inspector.raw_hex_title"));
    named_region(area, editor.id, [&](Ui& region) { zintu::code_editor_show(region, editor); });
  });
  const float actions_height =
      std::max(ui.style->spacing.interact_size.y, zintu::button_metrics(t, zintu::ButtonSize::Auto).height);
  centred_row(ui, actions_height, 6.0f, [&](Ui& row) {
    named_region(row, kShowDiffSalt, [&](Ui& region) {
      zintu::checkbox_show(region, {.value = &form.show_byte_diff, .label = c.tr(app_key("inspector.show_diff"))});
    });
    right_to_left_rest(row, [&](Ui& rest) {
      if (named_button(rest, kSaveBytesSalt, c.tr(app_key("inspector.save_bytes")),
                       static_cast<int>(zintu::ButtonVariant::Primary), zintu::Icon::Check)) {
        actions.push_back(actions::SavePacketBytes{.repair_checksums = form.auto_repair_draft,
                                                   .packet_number = static_cast<std::uint64_t>(v.detail.row.packet_number),
                                                   .hex_text = form.raw_hex_text});
      }
    });
  });
}

}  // namespace

// [SECTION] Tab

void hex_tab(Ui& ui, const InspectorView& v, EditorForm& form, UiActions& actions) {
  const Vec2 room = zintu::available_size(ui);
  const float h = inspector_column_height(room.y);
  const HexColumns cols = hex_columns(room.x);
  zintu::ChildSpec row;
  row.layout = zintu::Layout::left_to_right();
  row.max_rect = zintu::ui_remaining_rect(ui);
  zintu::ui_child(ui, std::move(row), [&](Ui& r) {
    zintu::ui_style_mut(r).spacing.item_spacing.x = 10.0f;
    zintu::ChildSpec left;
    left.layout = zintu::Layout::top_down();
    left.max_rect = zintu::rect_from_min_size(r.cursor, {cols.dump, std::max(h, r.max_rect.height())});
    zintu::ui_child(r, std::move(left), [&](Ui& column) { hex_diff_panel(column, cols.dump, h, v, form); });
    zintu::ChildSpec right;
    right.layout = zintu::Layout::top_down();
    right.max_rect = zintu::rect_from_min_size(r.cursor, {cols.raw, std::max(h, r.max_rect.height())});
    zintu::ui_child(r, std::move(right), [&](Ui& column) {
      const std::array<float, 1> width{cols.raw};
      card_columns(column, width, h, [&](Ui& card, std::size_t) { raw_hex_view(card, h, v, form, actions); });
    });
  });
}

}  // namespace tindral::inspector
