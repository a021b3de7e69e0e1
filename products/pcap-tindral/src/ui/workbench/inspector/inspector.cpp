// The inspector panel: the prompt or the header, hairline and body; the Edit Fields tab; and the layout pieces
// the three tabs share (inspector_parts.hpp).
//
// Sections: Shared pieces · Header · Edit Fields · Panel.
#include "ui/workbench/inspector/inspector.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/ui_action.hpp"
#include "components/badge.hpp"
#include "components/button.hpp"
#include "components/card.hpp"
#include "components/checkbox.hpp"
#include "components/chip.hpp"
#include "components/code_editor.hpp"
#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/scroll_area.hpp"
#include "components/tabs/tabs.hpp"
#include "components/text_field.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/index/store/packet_detail.hpp"
#include "primitives/context.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "ui/common/layout.hpp"
#include "ui/workbench/inspector/inspector_parts.hpp"

namespace tindral {

// [SECTION] Shared pieces

namespace inspector {

using zintu::Rect;
using zintu::Ui;
using zintu::Vec2;

zintu::FontSelection proportional(float size) { return {std::string(zintu::kProportional), size}; }
zintu::FontSelection monospace(float size) { return {std::string(zintu::kMonospace), size}; }
zintu::FontSelection strong(const Ui& ui, float size) { return zintu::font_family_lookup(ui, size); }

void text_line(Ui& ui, std::string_view text, zintu::FontSelection font, zintu::Color color,
               std::optional<float> elide_width) {
  zintu::LabelOptions o;
  o.font = std::move(font);
  o.color = color;
  o.elide_width = elide_width.value_or(std::max(zintu::available_size(ui).x, 1.0f));
  zintu::label(ui, text, o);
}

void card_title(Ui& ui, std::string_view text, zintu::Color color) { text_line(ui, text, strong(ui, 11.5f), color); }

void card_columns(Ui& ui, std::span<const float> widths, float height, zintu::FnRef<void(Ui&, std::size_t)> content) {
  zintu::ChildSpec row;
  row.layout = zintu::Layout::left_to_right();
  row.max_rect = zintu::ui_remaining_rect(ui);
  zintu::ui_child(ui, std::move(row), [&](Ui& r) {
    zintu::ui_style_mut(r).spacing.item_spacing.x = 10.0f;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      zintu::ChildSpec column;
      column.layout = zintu::Layout::top_down();
      // The column's own width limits the card; the minimums let it run past the panel's edge.
      column.max_rect = zintu::rect_from_min_size(r.cursor, {widths[i], std::max(height, r.max_rect.height())});
      zintu::ui_child(r, std::move(column), [&](Ui& c) {
        zintu::CardOptions card;
        card.width = widths[i];
        card.min_height = height;
        card.border_always = true;
        card.radius = 10;
        zintu::card_show(c, card, std::nullopt, [&](Ui& inner) { content(inner, i); });
      });
    }
  });
}

void named_region(Ui& ui, zintu::WidgetId id, zintu::FnRef<void(Ui&)> content) {
  zintu::ChildSpec spec;
  spec.id = id;
  zintu::ui_child(ui, std::move(spec), content);
}

void named_region(Ui& ui, std::string_view salt, zintu::FnRef<void(Ui&)> content) {
  named_region(ui, zintu::hash_id_str(salt), content);
}

bool named_button(Ui& ui, std::string_view salt, std::string_view label, int variant, zintu::Icon icon,
                  bool disabled) {
  bool clicked = false;
  zintu::ChildSpec spec;
  spec.id = zintu::hash_id_str(salt);
  spec.disabled = disabled;
  zintu::ui_child(ui, std::move(spec), [&](Ui& scope) {
    zintu::Button b;
    b.label = label;
    b.variant = static_cast<zintu::ButtonVariant>(variant);
    b.leading_icon = icon;
    clicked = zintu::button_show(scope, b).clicked;
  });
  return clicked && !disabled;
}

void solid_scroll(Ui& ui, std::string_view salt, float max_height, zintu::FnRef<void(Ui&)> content, bool bar_always) {
  zintu::ScrollAreaSettings settings;
  settings.always_show_vertical_bar = bar_always;
  settings.id = zintu::hash_id_str(salt);
  settings.max_size = {INFINITY, max_height};
  settings.bars = zintu::solid_scroll_bars();
  zintu::scroll_area_show(ui, settings, content);
}

namespace {

// [SECTION] Header

constexpr zintu::Icon kIconEdit = zintu::Icon::Pencil;
constexpr zintu::Icon kIconHexDiff = zintu::Icon::Binary;
constexpr zintu::Icon kIconLayers = zintu::Icon::Layers;
constexpr zintu::Icon kIconApply = zintu::Icon::Check;
constexpr zintu::Icon kIconReplay = zintu::Icon::Play;
constexpr zintu::Icon kIconDrop = zintu::Icon::Trash;
constexpr zintu::Icon kIconRevert = zintu::Icon::Undo;
constexpr int kPrimary = static_cast<int>(zintu::ButtonVariant::Primary);
constexpr int kGhost = static_cast<int>(zintu::ButtonVariant::Ghost);

InspectorTab tab_from_index(std::size_t index) {
  return index == 1 ? InspectorTab::HexDiff : index == 2 ? InspectorTab::Layers : InspectorTab::Edit;
}

void inspector_actions(Ui& ui, const InspectorView& v, EditorForm& form, UiActions& actions) {
  zintu::ui_style_mut(ui).spacing.item_spacing.x = 6.0f;
  const App& app = v.app;
  const auto number = static_cast<std::uint64_t>(v.detail.row.packet_number);
  const zintu::Catalog& c = v.catalog;
  if (app.inspector_tab == InspectorTab::Edit &&
      named_button(ui, kApplyEditSalt, c.tr(app_key("inspector.apply_edit")), kPrimary, kIconApply)) {
    actions.push_back(actions::ApplyFieldEdits{.packet_number = number, .edits = build_field_edits(v.fields, form)});
  }
  // The reducer sends a replay without looking at the session: the button shows only with a capture open.
  if (app.capture_info && app.selected_packet &&
      named_button(ui, kReplaySalt, c.tr(app_key("inspector.replay_packet")), kGhost, kIconReplay)) {
    actions.push_back(actions::ReplayPacket{.packet_number = number, .options = form.replay});
  }
  const bool dropped = v.detail.row.dropped;
  if (named_button(ui, kMarkSalt,
                   dropped ? c.tr(app_key("inspector.keep_packet")) : c.tr(app_key("inspector.drop_packet")), kGhost,
                   dropped ? kIconApply : kIconDrop)) {
    actions.push_back(actions::ToggleMark{.packet_number = number});
  }
  if (named_button(ui, kRevertSalt, c.tr(app_key("inspector.reset_bytes")), kGhost, kIconRevert,
                   !v.detail.row.payload_edited)) {
    actions.push_back(actions::ResetPacketBytes{.packet_number = number});
  }
}

void inspector_header(Ui& ui, const InspectorView& v, EditorForm& form, UiActions& actions) {
  const float height =
      std::max(ui.style->spacing.interact_size.y, zintu::button_metrics(v.theme, zintu::ButtonSize::Auto).height);
  centred_row(ui, height, 8.0f, [&](Ui& row) {
    const zintu::Catalog& c = v.catalog;
    const std::array<zintu::TabItem, 3> tabs{
        zintu::TabItem{.badge = std::nullopt, .label = std::string(c.tr(app_key("inspector.edit"))), .icon = kIconEdit},
        zintu::TabItem{.badge = std::nullopt, .label = std::string(c.tr(app_key("inspector.hexdiff"))), .icon = kIconHexDiff},
        zintu::TabItem{.badge = std::nullopt, .label = std::string(c.tr(app_key("inspector.layers"))), .icon = kIconLayers}};
    std::size_t selected = static_cast<std::size_t>(v.app.inspector_tab);
    const zintu::WidgetId strip = zintu::hash_id_str("pcap-inspector-tabs");
    const zintu::TabsOptions options{.tabs = tabs, .id = strip, .selected = selected, .size = 0, .style = 1,
                                     .fill = false};
    bool changed = false;
    named_region(row, strip, [&](Ui& region) { changed = zintu::tabs_show(region, options).changed; });
    if (changed) actions.push_back(actions::SetInspectorTab{.tab = tab_from_index(selected)});
    const std::string badge = packet_badge_text(v.detail);
    zintu::badge_show(row, {badge, zintu::Tone::Accent});
    for (const ChecksumBadge& b : checksum_badges(v.detail)) {
      zintu::badge_show(row, {b.text, b.ok ? zintu::Tone::Success : zintu::Tone::Danger});
    }
    right_to_left_rest(row, [&](Ui& rest) { inspector_actions(rest, v, form, actions); });
  });
}

// [SECTION] Edit Fields

struct Presence {
  bool mac = false;
  bool ip = false;
  bool ports = false;
  bool tcp_flags = false;
  bool payload = false;
};

Presence presence(const std::optional<pcap::PacketFields>& f) {
  if (!f) return {};
  return {.mac = f->src_mac || f->dst_mac,
          .ip = f->src_ip || f->dst_ip,
          .ports = f->src_port || f->dst_port,
          .tcp_flags = f->tcp_flags.has_value(),
          .payload = f->payload_offset.has_value()};
}

// A group exactly `w` wide: the caption at 10 pt over the monospace text field.
void field_editor_row(Ui& ui, const zintu::Theme& t, std::string_view caption, std::string_view salt,
                      std::string& text, float w) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::top_down();
  spec.max_rect = Rect{ui.cursor, {ui.cursor.x + w, ui.max_rect.max.y}};
  zintu::ui_child(ui, std::move(spec), [&](Ui& group) {
    zintu::ui_style_mut(group).spacing.item_spacing.y = 3.0f;
    // The group is w wide whatever its caption and field measure.
    const Rect strip{group.cursor, {group.cursor.x + w, group.cursor.y}};
    group.used = group.has_used ? zintu::rect_union(group.used, strip) : strip;
    group.has_used = true;
    text_line(group, caption, proportional(10.0f), t.text_muted, w);
    zintu::TextField field;
    field.id = zintu::hash_id_str(salt);
    field.text = &text;
    field.monospace = true;
    field.label = caption;
    if (w >= 0.0f) field.width = std::max(w, 64.0f);
    named_region(group, field.id, [&](Ui& region) { zintu::text_field_show(region, field); });
  });
}

void editor_row(Ui& ui, zintu::FnRef<void(Ui&)> content) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::left_to_right();
  zintu::ui_child(ui, std::move(spec), [&](Ui& row) {
    zintu::ui_style_mut(row).spacing.item_spacing.x = 6.0f;
    content(row);
  });
}

void address_card(Ui& ui, const InspectorView& v, const Presence& has, EditorForm& form) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 7.0f;
  const zintu::Theme& t = v.theme;
  const zintu::Catalog& c = v.catalog;
  const bool ipv6 = v.fields && v.fields->is_ipv6;
  card_title(ui, ipv6 ? c.tr(app_key("fields.ipv6")) : c.tr(app_key("fields.ipv4")), t.accent_strong);
  const float w = zintu::available_size(ui).x;
  FieldEditorTexts& texts = form.field_editor_texts;
  if (has.ip) {
    const float ip_width = std::max((w - 54.0f - 12.0f) * 0.5f, 84.0f);
    editor_row(ui, [&](Ui& row) {
      field_editor_row(row, t, c.tr(app_key("fields.src_ip")), "fe-src-ip", texts.src_ip, ip_width);
      field_editor_row(row, t, c.tr(app_key("fields.dst_ip")), "fe-dst-ip", texts.dst_ip, ip_width);
      field_editor_row(row, t, ipv6 ? c.tr(app_key("fields.hop_limit")) : c.tr(app_key("fields.ttl")), "fe-ttl",
                       texts.ttl, 54.0f);
    });
  } else {
    text_line(ui, "—", proportional(11.0f), t.text_muted);
  }
  if (has.mac) {
    ui.cursor.y += 2.0f;
    const float mac_width = std::max((w - 6.0f) * 0.5f, 96.0f);
    editor_row(ui, [&](Ui& row) {
      field_editor_row(row, t, c.tr(app_key("fields.src_mac")), "fe-smac", texts.src_mac, mac_width);
      field_editor_row(row, t, c.tr(app_key("fields.dst_mac")), "fe-dmac", texts.dst_mac, mac_width);
    });
  }
}

struct FlagChip {
  const char* label;
  std::uint8_t bit;
};
constexpr std::array<FlagChip, 6> kFlagChips{{{"SYN", 0x02}, {"ACK", 0x10}, {"PSH", 0x08},
                                              {"FIN", 0x01}, {"RST", 0x04}, {"URG", 0x20}}};

// The chips in rows that wrap at the region's width; a click flips its bit in the draft only.
void tcp_flag_chips(Ui& ui, std::uint8_t& flags) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::top_down();
  zintu::ui_child(ui, std::move(spec), [&](Ui& rows) {
    zintu::ui_style_mut(rows).spacing.item_spacing = {4.0f, 4.0f};
    const float limit = rows.max_rect.max.x;
    std::size_t next = 0;
    while (next < kFlagChips.size()) {
      zintu::ChildSpec line;
      line.layout = zintu::Layout::left_to_right();
      zintu::ui_child(rows, std::move(line), [&](Ui& row) {
        bool first = true;
        while (next < kFlagChips.size()) {
          const FlagChip& chip = kFlagChips[next];
          // The chip's own width rule: its label at 12 pt plus 20.
          const float width = zintu::layout_text_galley(*row.ctx, chip.label, proportional(12.0f),
                                                        zintu::kPlaceholderColor)->width + 20.0f;
          if (!first && row.cursor.x + width > limit) break;
          first = false;
          zintu::Chip record;
          record.label = chip.label;
          record.selected = (flags & chip.bit) != 0;
          bool clicked = false;
          named_region(row, zintu::id_of_text_and_index("pcap-inspector-flag", chip.bit),
                       [&](Ui& region) { clicked = zintu::chip_show(region, record).response.clicked; });
          if (clicked) flags = static_cast<std::uint8_t>(flags ^ chip.bit);
          ++next;
        }
      });
    }
  });
}

void transport_card(Ui& ui, const InspectorView& v, const Presence& has, EditorForm& form) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 7.0f;
  const zintu::Theme& t = v.theme;
  const zintu::Catalog& c = v.catalog;
  const std::optional<pcap::PacketFields>& f = v.fields;
  const std::uint8_t protocol = f ? f->protocol.value_or(0) : 0;
  const std::string_view title = protocol == 17 ? c.tr(app_key("fields.udp"))
                                 : protocol == 6 ? c.tr(app_key("fields.tcp"))
                                                 : c.tr(app_key("fields.transport"));
  card_title(ui, title, t.accent_strong);
  if (has.ports) {
    const float w = std::max((zintu::available_size(ui).x - 6.0f) * 0.5f, 80.0f);
    editor_row(ui, [&](Ui& row) {
      field_editor_row(row, t, c.tr(app_key("fields.src_port")), "fe-sport", form.field_editor_texts.src_port, w);
      field_editor_row(row, t, c.tr(app_key("fields.dst_port")), "fe-dport", form.field_editor_texts.dst_port, w);
    });
  }
  if (has.tcp_flags) tcp_flag_chips(ui, form.tcp_flags_draft);
  ui.cursor.y += 2.0f;
  named_region(ui, kAutoRepairSalt, [&](Ui& region) {
    zintu::checkbox_show(region, {.value = &form.auto_repair_draft, .label = c.tr(app_key("inspector.auto_repair"))});
  });
}

void payload_editor(Ui& ui, const InspectorView& v, const Presence& has, float h, EditorForm& form) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 6.0f;
  const zintu::Theme& t = v.theme;
  const zintu::Catalog& c = v.catalog;
  const std::string bytes = std::to_string(v.fields ? v.fields->payload_len : 0);
  card_title(ui, c.tr_args(app_key("fields.payload_title"), {{"bytes", bytes}}), t.text);
  if (!has.payload) {
    text_line(ui, c.tr(app_key("fields.no_payload")), proportional(11.5f), t.text_muted);
    return;
  }
  const bool editable = payload_editable(v.detail, v.fields);
  solid_scroll(ui, "pcap-fe-payload-scroll", std::max(h - 46.0f, 72.0f), [&](Ui& area) {
    zintu::CodeEditor editor;
    editor.id = zintu::hash_id_str("pcap-fe-payload");
    editor.text = &form.field_editor_texts.payload;
    editor.monospace = true;
    editor.rows = 4;
    editor.hint = c.tr(app_key("inspector.payload_placeholder"));
    editor.read_only = !editable;
    editor.label = c.tr(app_key("inspector.payload_placeholder"));
    named_region(area, editor.id, [&](Ui& region) {
      if (zintu::code_editor_show(region, editor).changed && editable) form.payload_dirty = true;
    });
  });
  if (!editable) text_line(ui, c.tr(app_key("fields.payload_binary")), proportional(11.0f), t.text_muted);
}

void edit_tab(Ui& ui, const InspectorView& v, EditorForm& form) {
  const Vec2 room = zintu::available_size(ui);
  const float h = inspector_column_height(room.y);
  const EditColumns cols = edit_columns(room.x);
  const Presence has = presence(v.fields);
  const std::array<float, 3> widths{cols.address, cols.transport, cols.payload};
  card_columns(ui, widths, h, [&](Ui& card, std::size_t i) {
    if (i == 0) address_card(card, v, has, form);
    if (i == 1) transport_card(card, v, has, form);
    if (i == 2) payload_editor(card, v, has, h, form);
  });
}

void inspector_tab_body(Ui& ui, const InspectorView& v, EditorForm& form, UiActions& actions) {
  // The body fills the panel whatever its tab holds.
  const Rect fill{ui.cursor, {ui.cursor.x, ui.max_rect.max.y}};
  ui.used = ui.has_used ? zintu::rect_union(ui.used, fill) : fill;
  ui.has_used = true;
  switch (v.app.inspector_tab) {
    case InspectorTab::HexDiff: hex_tab(ui, v, form, actions); break;
    case InspectorTab::Layers: layers_tab(ui, v, form, actions); break;
    case InspectorTab::Edit: edit_tab(ui, v, form); break;
  }
}

void select_prompt(Ui& ui, const zintu::Catalog& c, const zintu::Theme& t) {
  const Rect room = zintu::ui_remaining_rect(ui);
  const zintu::Response r = zintu::allocate(ui, room.size(), zintu::Sense::hover());
  if (!r.visible) return;
  const auto layout = zintu::layout_text_galley(*ui.ctx, c.tr(app_key("inspector.select_prompt")), proportional(12.0f),
                                                t.text_muted);
  const Vec2 at{r.rect.center().x - layout->width * 0.5f, r.rect.center().y - layout->height * 0.5f};
  zintu::painter_add_shape(ui.painter, zintu::TextShape{at, layout, t.text_muted, std::nullopt});
}

}  // namespace
}  // namespace inspector

// [SECTION] Panel

void render_inspector(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  using namespace inspector;
  const App& app = frame.app;
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
  if (!app.selected_detail) {
    select_prompt(ui, catalog, theme);
    return;
  }
  const pcap::PacketDetail& detail = *app.selected_detail;
  sync_inspector_form(form, static_cast<std::uint64_t>(detail.row.packet_number), detail.effective_bytes,
                      std::nullopt, app.selected_fields);
  const InspectorView view{app, detail, app.selected_fields, catalog, theme};

  zintu::ChildSpec panel;
  panel.layout = zintu::Layout::top_down();
  zintu::ui_child(ui, std::move(panel), [&](Ui& p) {
    zintu::ui_style_mut(p).spacing.item_spacing.y = 0.0f;
    zintu::FrameSettings header;
    header.inner_margin = zintu::FrameMargin::symmetric(10, 5);
    header.fill = theme.surface_raised;
    zintu::frame_show(p, header, [&](Ui& h) { inspector_header(h, view, form, actions); });
    const zintu::Response line = zintu::allocate(p, {zintu::available_size(p).x, 1.0f}, zintu::Sense::hover());
    if (line.visible) {
      const float y = line.rect.center().y;
      zintu::painter_add_shape(p.painter, zintu::LineSegmentShape{{line.rect.min.x, y}, {line.rect.max.x, y},
                                                                  zintu::Stroke{1.0f, theme.border}});
    }
    zintu::FrameSettings body;
    body.inner_margin = zintu::FrameMargin::symmetric(10, 8);
    body.fill = theme.surface;
    zintu::frame_show(p, body, [&](Ui& b) {
      zintu::ui_style_mut(b).spacing.item_spacing.y = ui.style->spacing.item_spacing.y;
      inspector_tab_body(b, view, form, actions);
    });
  });
}

}  // namespace tindral
