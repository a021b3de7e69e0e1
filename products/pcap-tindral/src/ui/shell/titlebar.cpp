#include "ui/shell/titlebar.hpp"

namespace tindral {

bool render_menu_bar(zintu::Ui&, const FrameView&, EditorForm&, UiActions&) { return false; }

}  // namespace tindral
