#include "ui/shell/overlays.hpp"

#include "ui/startup/screen.hpp"

namespace tindral {

void render_overlays(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  if (form.overlay == Overlay::None && form.startup_visible && !form.palette_open)
    render_startup_screen(ui, frame, form, actions);
}

}  // namespace tindral
