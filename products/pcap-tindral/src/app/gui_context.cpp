/*
 * Turns a context handle, even a null one, into a repaint callback.
 */
#include "app/gui_context.hpp"

#include <utility>

namespace tindral {

std::function<void()> repaint_callback(GuiContextHandle ctx) {
  if (!ctx) return [] {};
  return [ctx = std::move(ctx)] { ctx->request_repaint(); };
}

}  // namespace tindral
