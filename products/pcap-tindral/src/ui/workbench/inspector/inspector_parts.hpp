// What the inspector's three tabs share: the pass's view of the packet and the texts, the cards and columns
// they are laid out in, the solid scroll areas and the text styles. Internal to the inspector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/app_state.hpp"
#include "i18n/catalog_format.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/fonts.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icons.hpp"
#include "primitives/ids.hpp"
#include "primitives/theme.hpp"

namespace zintu {
struct Ui;
struct LabelOptions;
}  // namespace zintu

namespace tindral::inspector {

// The pass's view: the selected packet, its fields (none when they could not be read), the catalog and theme.
struct InspectorView {
  const App& app;
  const pcap::PacketDetail& detail;
  const std::optional<pcap::PacketFields>& fields;
  const zintu::Catalog& catalog;
  const zintu::Theme& theme;
};

zintu::FontSelection proportional(float size);
zintu::FontSelection monospace(float size);
// The emphasised family at `size` (titles).
zintu::FontSelection strong(const zintu::Ui& ui, float size);

// A one-line label in the font and colour, elided at `elide_width` when given.
void text_line(zintu::Ui& ui, std::string_view text, zintu::FontSelection font, zintu::Color color,
               std::optional<float> elide_width = std::nullopt);

// A title at 11.5 pt in the emphasised family, cut at the region's width.
void card_title(zintu::Ui& ui, std::string_view text, zintu::Color color);

// `count` columns side by side over the region's remaining room, 10 apart, each `widths[i]` × `height`, each
// holding an outlined card (radius 10, at least `height` tall, no header) whose content is `content(i)`.
void card_columns(zintu::Ui& ui, std::span<const float> widths, float height, zintu::FnRef<void(zintu::Ui&, std::size_t)> content);

// `content` in a child region whose id is hash_id_str(salt) (or `id`), so what it holds has ids of its own.
void named_region(zintu::Ui& ui, std::string_view salt, zintu::FnRef<void(zintu::Ui&)> content);
void named_region(zintu::Ui& ui, zintu::WidgetId id, zintu::FnRef<void(zintu::Ui&)> content);

// A kit button in the region `salt`, disabled when asked; true on a click.
bool named_button(zintu::Ui& ui, std::string_view salt, std::string_view label, int variant, zintu::Icon icon,
                  bool disabled = false);

// A vertical scroll area with the solid bars, at most `max_height` tall; its bar shown only when needed unless
// `bar_always`.
void solid_scroll(zintu::Ui& ui, std::string_view salt, float max_height, zintu::FnRef<void(zintu::Ui&)> content,
                  bool bar_always = false);

// The framed, scrolling dump in a column `dump_width` wide and `h` high (only the rows in view are laid out).
void hex_diff_panel(zintu::Ui& ui, float dump_width, float h, const InspectorView& view, const EditorForm& form);

// The bodies of the Hex & Diff and Layers tabs.
void hex_tab(zintu::Ui& ui, const InspectorView& view, EditorForm& form, UiActions& actions);
void layers_tab(zintu::Ui& ui, const InspectorView& view, EditorForm& form, UiActions& actions);

}  // namespace tindral::inspector
