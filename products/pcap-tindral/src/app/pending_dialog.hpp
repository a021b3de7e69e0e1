// The native dialog that App waits for, and the waker that brings its answer to the UI thread.
#pragma once

#include <string>
#include <vector>

#include "app/gui_context.hpp"
#include "dialog/pending_result.hpp"
#include "platform/dialog_request.hpp"

namespace tindral {

// Wakes the UI when a native dialog answers: asks the GUI context for a repaint, from any thread. Copies share
// the one reference to the context; the last copy dropped releases it.
platform::Waker dialog_waker(GuiContextHandle ctx);

// The native dialog that is open, polled by the frame with its waker.
struct PendingDialog {
  platform::PendingResult<std::vector<std::string>> future;
  platform::Waker waker;
  DialogKind kind = DialogKind::OpenCapture;
};

}  // namespace tindral
