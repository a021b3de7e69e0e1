/*
 * Prepares the options shared by overlay windows and draws three window bodies: the product
 * details, the shortcut table and the scrolling notices. Each body reads the theme and the
 * available width from the region it is given, then draws into it from top to bottom. overlay_text
 * styles the labels of all three, so a change there reaches each of them.
 */
#include "ui/shell/info_windows.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/shortcuts.hpp"
#include "components/label.hpp"
#include "components/scroll_area.hpp"
#include "pcap/version.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ids.hpp"
#include "primitives/response.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/common/drawing.hpp"

namespace tindral {

namespace {

constexpr std::string_view kAboutProductName = "PCAP Tindral";
constexpr std::string_view kAboutDescription =
    "Native offline PCAP/PCAPNG packet capture, editor-grade Find & Replace, structured header/payload editing, "
    "auto checksum repair, and live UDP/TCP packet replay.";

}  // namespace

// The widget id comes from `id` alone, so the title can change without changing it. The window can
// be closed by its button, by a click on the scrim or with Escape.
zintu::ModalOptions overlay_modal_options(std::string_view id, std::string_view title, float width) {
  zintu::ModalOptions options;
  options.max_height = std::nullopt;
  options.id = zintu::hash_id_str(id);
  options.title = title;
  options.close_label = "Close";
  options.subtitle = std::nullopt;
  options.width = width;
  options.icon_tone = zintu::Tone::None;
  options.show_close = true;
  options.close_on_scrim_click = true;
  options.close_on_escape = true;
  options.measure_first = false;
  return options;
}

zintu::LabelOptions overlay_text(std::string_view family, float size, zintu::Color color,
                                 std::optional<float> wrap_width) {
  zintu::LabelOptions options;
  options.font = zintu::FontSelection{std::string(family), size};
  options.color = color;
  options.wrap_width = wrap_width;
  return options;
}

zintu::ChildSpec overlay_child(zintu::Layout layout, zintu::WidgetId id) {
  zintu::ChildSpec spec;
  // Zero means that no id was asked for, and the spec then keeps its default.
  if (id != 0) spec.id = id;
  spec.layout = layout;
  return spec;
}

void about_content(zintu::Ui& ui) {
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  // Measured before the first row is drawn; the description at the end wraps to it.
  const float width = zintu::available_size(ui).x;
  zintu::ui_child(ui, overlay_child(zintu::Layout::left_to_right()), [&](zintu::Ui& row) {
    const zintu::Response mark = zintu::allocate(row, {20.0f, 20.0f}, zintu::Sense::hover());
    // The space is allocated even when the mark is out of view, so skipping the paint does not
    // move the names.
    if (mark.visible) paint_product_mark(row.painter, mark.rect);
    zintu::ui_child(row, overlay_child(zintu::Layout::top_down()), [&](zintu::Ui& names) {
      zintu::label(names, kAboutProductName, overlay_text(zintu::kEmphasisFamily, 16.0f, theme.text));
      const std::string version = std::string("Version ") + pcap::kProductVersion;
      zintu::label(names, version, overlay_text(zintu::kProportional, 12.0f, theme.text_muted));
    });
  });
  // An empty allocation serves as a vertical gap; its zero width adds nothing to the content's
  // width.
  zintu::allocate(ui, {0.0f, 10.0f}, zintu::Sense::hover());
  zintu::label(ui, kAboutDescription,
               overlay_text(zintu::kProportional, 12.5f, theme.text, width));
}

void shortcuts_grid(zintu::Ui& ui) {
  constexpr float kColumnGap = 20.0f;
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const zintu::LabelOptions key_style = overlay_text(zintu::kEmphasisFamily, 12.0f, theme.accent_strong);
  const std::vector<ShortcutRow> rows = shortcut_rows();
  // A first pass finds the widest key text, so that the descriptions can start in one column. It
  // must measure with the same font as the labels below, or the padding would not fit them.
  float key_width = 0.0f;
  for (const ShortcutRow& row : rows)
    key_width = std::max(key_width, zintu::layout_text_galley(*ui.ctx, row.keys, *key_style.font, theme.accent_strong)->width);
  const float width = zintu::available_size(ui).x;
  zintu::ui_child(ui, overlay_child(zintu::Layout::top_down(), zintu::hash_id_str("pcap-shortcuts-grid")),
                  [&](zintu::Ui& grid) {
                    zintu::ui_style_mut(grid).spacing.item_spacing.y = 8.0f;
                    for (const ShortcutRow& row : rows) {
                      zintu::ui_child(grid, overlay_child(zintu::Layout::left_to_right()), [&](zintu::Ui& line) {
                        // The gap between the columns is added by hand below, so automatic spacing
                        // would shift the descriptions and take width not counted in their wrap
                        // width.
                        zintu::ui_style_mut(line).spacing.item_spacing.x = 0.0f;
                        const zintu::Response key =
                            zintu::label(line, row.keys, key_style);
                        // Pads each key to the widest one plus the gap. With a widest key of 90
                        // and this one at 60, the spacer is 90 - 60 + 20 = 50, so the description
                        // starts at 110, as in the other rows.
                        zintu::allocate(line, {key_width - key.rect.width() + kColumnGap, 0.0f}, zintu::Sense::hover());
                        // The description wraps in the width that is left, but at no less than 40:
                        // a width of 120 with keys of 90 leaves 10, which becomes 40.
                        zintu::label(line, row.description,
                                     overlay_text(zintu::kProportional, 12.0f, theme.text,
                                                  std::max(width - key_width - kColumnGap, 40.0f)));
                      });
                    }
                  });
}

void notices_content(zintu::Ui& ui, std::string_view text) {
  const zintu::Theme theme = zintu::theme_for_ui(ui);
  const float width = zintu::available_size(ui).x;
  zintu::ScrollAreaSettings area;
  area.id = zintu::id_of_parent_and_text(ui.id, "pcap-notices-scroll");
  area.max_size = {width, 320.0f};
  zintu::scroll_area_show(ui, area, [&](zintu::Ui& inner) {
    // The wrap width is taken from the inner region rather than from `width`, so the text follows
    // the space the scroll area gives its content.
    zintu::label(inner, text, overlay_text(zintu::kProportional, 11.5f, theme.text, zintu::available_size(inner).x));
  });
}

}  // namespace tindral
