#include "ui/shell/palette_commands.hpp"

namespace tindral {

void render_command_palette(zintu::Ui&, const FrameView&, EditorForm&, UiActions&) {}

}  // namespace tindral
