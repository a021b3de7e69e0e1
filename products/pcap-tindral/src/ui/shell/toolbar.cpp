#include "ui/shell/toolbar.hpp"

namespace tindral {

void render_toolbar(zintu::Ui&, const FrameView&, EditorForm&, UiActions&) {}

zintu::Response render_status_bar(zintu::Ui&, const FrameView&) { return {}; }

}  // namespace tindral
