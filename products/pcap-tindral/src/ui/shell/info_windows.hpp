// The overlays' shared window options and the bodies of the three windows that only inform: the about box,
// the keyboard shortcuts and the third-party notices.
#pragma once

#include <string_view>

#include <optional>

#include "components/label.hpp"
#include "components/modal.hpp"
#include "primitives/color.hpp"
#include "primitives/ui.hpp"

namespace zintu {
struct Ui;
}  // namespace zintu

namespace tindral {

// The modal of every overlay window: no header tile, the close button ("Close"), no height limit and no
// subtitle, closed by Escape and by a click on the scrim, shown without a measuring pass.
zintu::ModalOptions overlay_modal_options(std::string_view id, std::string_view title, float width);

// A label in the family at the size and colour, wrapped to `wrap_width` when given.
zintu::LabelOptions overlay_text(std::string_view family, float size, zintu::Color color,
                                 std::optional<float> wrap_width = std::nullopt);

// A child region laid out in `layout`, under `id` when it is not 0.
zintu::ChildSpec overlay_child(zintu::Layout layout, zintu::WidgetId id = 0);

// The product mark beside the name and version, then the product description wrapped to the width.
void about_content(zintu::Ui& ui);

// The shortcut list as two columns, keys (strong, accent) and what they do, 20 px apart, 8 px between rows.
void shortcuts_grid(zintu::Ui& ui);

// The notices text in a scroll area at most 320 px high.
void notices_content(zintu::Ui& ui, std::string_view text);

}  // namespace tindral
