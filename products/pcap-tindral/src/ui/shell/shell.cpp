#include "ui/shell/shell.hpp"

#include "app/ui_action.hpp"
#include "primitives/ui.hpp"
#include "ui/shell/overlays.hpp"
#include "ui/shell/palette_commands.hpp"
#include "ui/shell/titlebar.hpp"
#include "ui/shell/toolbar.hpp"

namespace tindral {

void render_shell(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  if (render_menu_bar(ui, frame, form, actions)) actions.push_back(tindral::actions::CloseWindow{});
  render_status_bar(ui, frame);
  render_toolbar(ui, frame, form, actions);
  render_overlays(ui, frame, form, actions);
  render_command_palette(ui, frame, form, actions);
}

zintu::Color tag_color(std::string_view, bool) { return zintu::Color{148, 163, 184, 255}; }

void section_header(zintu::Ui&, const zintu::Theme&, std::uint8_t, bool, std::string_view,
                    std::optional<std::string_view>, zintu::FnRef<void(zintu::Ui&)>*) {}

void paint_product_mark(const zintu::Painter&, const zintu::Rect&) {}

}  // namespace tindral
