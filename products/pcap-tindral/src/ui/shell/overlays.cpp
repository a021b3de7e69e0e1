/*
 * Draws at most one overlay window per pass, chosen by the form's overlay value, and falls back to
 * the startup screen when none is set. The info windows share one helper that clears the value on
 * close; the sanitise and settings windows receive the form and handle their own state.
 */
#include "ui/shell/overlays.hpp"

#include "app/app_catalog.hpp"
#include "components/modal.hpp"
#include "primitives/ui.hpp"
#include "ui/sanitize/overlay.hpp"
#include "ui/shell/info_windows.hpp"
#include "ui/shell/settings.hpp"
#include "ui/startup/screen.hpp"

namespace tindral {

namespace {

// One of the windows that only inform: drawn while open, and the overlay is gone once it reports a close.
void overlay_info_window(zintu::Ui& ui, EditorForm& form, const zintu::ModalOptions& options,
                        zintu::FnRef<void(zintu::Ui&)> body) {
  // The window is still drawn in the pass that reports the close; the next pass finds None.
  if (zintu::modal_show(ui, options, body).closed) form.overlay = Overlay::None;
}

}  // namespace

void render_overlays(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  switch (form.overlay) {
    case Overlay::Sanitize:
      render_batch_modal(ui, frame, form, actions);
      return;
    case Overlay::Settings:
      render_settings_window(ui, frame, form, actions);
      return;
    case Overlay::Shortcuts: {
      const zintu::Catalog catalog = app_catalog(frame.ctx.current_language());
      overlay_info_window(ui, form, overlay_modal_options("pcap-tindral-shortcuts", catalog.tr("menu.shortcuts"), 460.0f),
                         [](zintu::Ui& body) { shortcuts_grid(body); });
      return;
    }
    case Overlay::About:
      overlay_info_window(ui, form, overlay_modal_options("pcap-tindral-about", "About PCAP Tindral", 420.0f),
                         [](zintu::Ui& body) { about_content(body); });
      return;
    case Overlay::Notices:
      overlay_info_window(ui, form, overlay_modal_options("pcap-tindral-notices", "Third-Party Notices", 500.0f),
                         [&](zintu::Ui& body) { notices_content(body, frame.notices_text); });
      return;
    case Overlay::None:
      // An open palette only holds the startup screen back: startup_visible is left set, so the
      // screen returns once the palette closes.
      if (form.startup_visible && !form.palette_open) render_startup_screen(ui, frame, form, actions);
      return;
  }
}

}  // namespace tindral
