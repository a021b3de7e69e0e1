#include "ui/shell/shell.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/app_theme.hpp"
#include "app/shortcuts.hpp"
#include "app/ui_action.hpp"
#include "components/activation.hpp"
#include "components/drop_overlay.hpp"
#include "components/label.hpp"
#include "components/layer_area.hpp"
#include "components/panel.hpp"
#include "components/status_bar/timeout.hpp"
#include "primitives/color.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/icons.hpp"
#include "primitives/layers.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/window_chrome.hpp"
#include "ui/deliver/deliver.hpp"
#include "ui/shell/overlays.hpp"
#include "ui/shell/palette_commands.hpp"
#include "ui/shell/titlebar.hpp"
#include "ui/shell/toolbar.hpp"
#include "ui/workbench/workbench.hpp"

namespace tindral {

namespace {

// The status notice while it may dismiss itself (Info and Success); Warning and Error notices stay.
std::optional<zintu::StatusMessage> self_dismissing_notice(const App& app) {
  if (!app.notice || (app.notice->kind != NoticeKind::Info && app.notice->kind != NoticeKind::Success)) {
    return std::nullopt;
  }
  return zintu::StatusMessage{app.notice->title, app.notice->detail};
}

// The kit's timeout over the draft's timer, which carries it from pass to pass; true once the notice expired.
bool notice_expired(zintu::KitContext& ctx, const App& app, EditorForm& form) {
  zintu::StatusTimeout timeout;
  if (form.notice_timer) {
    timeout.last_text = std::move(form.notice_timer->title);
    timeout.last_detail = std::move(form.notice_timer->detail);
    timeout.deadline = form.notice_timer->deadline;
  }
  const bool expired = zintu::status_timeout_check(timeout, ctx, self_dismissing_notice(app));
  if (timeout.last_text) {
    form.notice_timer = NoticeTimer{std::move(*timeout.last_text), std::move(timeout.last_detail), timeout.deadline};
  } else {
    form.notice_timer.reset();
  }
  return expired;
}

// Step 4: the status message becomes a button that dismisses the notice, only while there is one.
void status_dismiss_area(zintu::Ui& ui, const App& app, const zintu::Response& message, UiActions& actions) {
  if (!app.notice) return;
  const zintu::Response r = zintu::allocate_rect(ui, zintu::hash_id_str("pcap-tindral-status-dismiss"), message.rect,
                                                 zintu::Sense::click_and_focus());
  zintu::consume_activation_keys(ui, r);
  if (r.clicked) actions.push_back(tindral::actions::DismissNotice{});
}

}  // namespace

zintu::Rect workspace_panel(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  zintu::PanelSettings settings;
  settings.id = zintu::hash_id_str("pcap-tindral-workspace");
  settings.side = zintu::PanelSide::Central;
  settings.fill = zintu::theme_for_ui(ui).background;
  const zintu::PanelResult panel = zintu::panel_show(ui, settings, [&](zintu::Ui& page) {
    switch (frame.app.workspace) {
      case Workspace::Deliver: render_deliver_workspace(page, frame, form, actions); break;
      case Workspace::Workbench: render_workbench(page, frame, form, actions); break;
    }
  });
  return panel.rect;
}

namespace {

// The name the overlay shows: the last part of the dragged path (the whole text when that part is empty).
std::string_view dragged_file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.empty() ? path : name;
}

// Step 11: over the workspace while a file is dragged over the window, unless a modal window or the palette
// is up (the startup screen does not hide it: dropping the file there opens it). It is moved above the other
// foreground layers in every pass it shows, so the startup screen's scrim and dialog, raised when they appeared,
// never cover its text.
void drop_overlay(zintu::Ui& ui, const FrameView& frame, const EditorForm& form, const zintu::Theme& theme,
                  const zintu::Rect& workspace) {
  if (!frame.hovered_file_text || form.overlay != Overlay::None || form.palette_open) return;
  const std::string message =
      app_catalog(frame.ctx.current_language())
          .tr_args(app_key("drop.overlay"), {{"file", dragged_file_name(*frame.hovered_file_text)}});
  zintu::LayerSettings layer;
  layer.id = zintu::hash_id_str("pcap-tindral-drop-overlay");
  zintu::layer_move_to_top(*ui.ctx, layer.id);
  layer.order = zintu::LayerOrder::Foreground;
  layer.interactable = false;
  layer.pos = workspace.min;
  zintu::layer_area_show(ui, layer, [&](zintu::Ui& area) {
    zintu::paint_drop_overlay(area.painter, workspace, zintu::CornerRadius::same(10), theme.dark, theme.accent,
                              message);
  });
}

}  // namespace

void render_shell(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions) {
  const App& app = frame.app;
  // 1. The theme of the settings, asked again every pass so that System follows the desktop.
  const zintu::Theme theme = apply_theme(frame.ctx, app.settings.theme);
  ui.style = zintu::current_style(*ui.ctx);
  // 2-6. Titlebar, status bar with its dismissal, toolbar.
  if (render_menu_bar(ui, frame, form, actions)) actions.push_back(tindral::actions::CloseWindow{});
  const zintu::Response message = render_status_bar(ui, frame);
  status_dismiss_area(ui, app, message, actions);
  if (notice_expired(*ui.ctx, app, form)) actions.push_back(tindral::actions::DismissNotice{});
  render_toolbar(ui, frame, form, actions);
  // 7. The keyboard shortcuts, silent while something modal is up.
  const bool blocked = form.overlay != Overlay::None || form.palette_open || form.startup_visible;
  handle_shortcuts(frame.ctx, app, form, blocked, actions);
  // 8-11. Workspace, modal layers, palette, drop overlay.
  const zintu::Rect workspace = workspace_panel(ui, frame, form, actions);
  render_overlays(ui, frame, form, actions);
  render_command_palette(ui, frame, form, actions);
  drop_overlay(ui, frame, form, theme, workspace);
  // 12. The borderless window's edges.
  zintu::handle_window_resize_edges(*ui.ctx);
  zintu::paint_root_hairline(ui);
}

}  // namespace tindral
