#include "ui/startup/screen.hpp"

namespace tindral {

void render_startup_screen(zintu::Ui&, const FrameView&, EditorForm&, UiActions&) {}

std::string fit_text_with_ellipsis(zintu::KitContext&, std::string_view text, const zintu::FontSelection&, float) {
  return std::string(text);
}

}  // namespace tindral
