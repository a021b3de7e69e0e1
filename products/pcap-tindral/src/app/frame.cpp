// The frame transaction and the services it relies on.
//
// Sections: Dialogs · Once-per-frame duties · Frame · Inspector form · Notices text.
#include "app/frame.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <utility>

#include "app/controller_requests.hpp"
#include "app/event_pump.hpp"
#include "app/pending_dialog.hpp"
#include "app/reducer.hpp"
#include "app/status_text.hpp"
#include "app/ui_action.hpp"
#include "app/worker_client.hpp"
#include "backend/live_refresh_rules.hpp"
#include "base/utf8.hpp"
#include "dialog/file_dialog.hpp"

namespace tindral {

// [SECTION] Dialogs

namespace {

// The portal names its parent as "x11:<hex id>". A Wayland surface would need an exported handle, which the
// shell does not give, so the dialog then opens without a parent.
std::string dialog_parent_window(const RawWindowHandle& window) {
  if (window.system == WindowSystem::X11 && window.x11_window != 0) return fmt::format("x11:{:x}", window.x11_window);
  return {};
}

// The folder a dialog starts in: the open capture's, unless that is one of the program's own (the example
// capture and live captures are written into the index folder); then the folder of the newest recent capture
// outside them that still exists; then the home folder.
std::optional<std::string> start_folder(const App& app) {
  namespace fs = std::filesystem;
  const auto usable = [&app](const fs::path& folder) {
    return !folder.empty() && !inside_app_folders(app.paths, folder);
  };
  if (app.source_text) {
    const fs::path parent = fs::path(*app.source_text).parent_path();
    if (usable(parent)) return parent.string();
  }
  for (const RecentCapture& recent : app.settings.recent_captures) {
    const fs::path parent = fs::path(recent.path).parent_path();
    std::error_code ec;
    if (usable(parent) && fs::is_directory(parent, ec)) return parent.string();
  }
  if (std::optional<fs::path> home = home_folder()) return home->string();
  return std::nullopt;
}

}  // namespace

platform::FileDialog dialog_template_for(const GuiContext& ctx) {
  platform::FileDialog dialog;
  dialog.parent_window = dialog_parent_window(ctx.window_handle());
  return dialog;
}

void open_native_dialog(App& app, DialogKind kind) {
  if (app.pending_dialog) return;
  // Proposed names come from the capture's title, never from the idle title shown without one.
  const DialogPick pick =
      dialog_request_for_kind(kind, start_folder(app), app.capture_info ? app.capture_title : std::string());
  platform::PendingResult<std::vector<std::string>> future =
      dialog_client_future(pick_one_async(*app.dialog_template, pick));
  app.pending_dialog.emplace(PendingDialog{std::move(future), dialog_waker(app.ctx), kind});
  if (app.ctx) app.ctx->request_repaint();
}

namespace {

// [SECTION] Once-per-frame duties

// Polls the pending dialog once. A poll that throws means the dialog facility broke down: the dialog is
// dropped and the error notice shows.
void poll_pending_dialog(App& app) {
  if (!app.pending_dialog) return;
  std::optional<std::vector<std::string>> paths;
  try {
    paths = app.pending_dialog->future.poll(app.pending_dialog->waker);
  } catch (const std::exception&) {
    app.pending_dialog.reset();
    app.notice = StatusNotice::error(kDialogUnavailableTitle, kDialogUnavailableDetail);
    return;
  }
  if (!paths) return;
  const DialogKind kind = app.pending_dialog->kind;
  app.pending_dialog.reset();
  if (paths->empty()) return;  // cancelled
  apply_dialog_result(app, kind, std::move(paths->front()));
}

// Asks for the packets a running live capture wrote since the last refresh, with at most one refresh in
// flight. A full queue is retried next frame, silently; a vanished worker is replaced.
void poll_live_capture(App& app) {
  if (!app.live.running || app.live_refresh_in_flight) return;
  const bool announced = app.worker->live_data && app.worker->live_data->exchange(false);
  app.live_refresh_pending = app.live_refresh_pending || announced;
  if (!app.live_refresh_pending) return;

  const RequestTicket ticket = take_ticket(app);
  const bool searching = app.search && search_is_active(*app.search);
  // The plain view follows the capture: only the rows after the last loaded one are asked for.
  const bool follows = live_refresh_appends(
      {.filter = app.filter, .searching = searching, .sort = app.sort_column, .descending = app.descending,
       .last_shown = std::uint64_t{0}});
  ViewParams view = view_params(app, true);
  std::optional<std::uint64_t> last_shown;
  if (follows) {
    view.search.reset();
    if (!app.page.rows.empty() && app.page.rows.back().packet_number >= 0) {
      last_shown = static_cast<std::uint64_t>(app.page.rows.back().packet_number);
    }
  }
  // A full queue is tried again next frame and a vanished worker replaced, both without a notice.
  switch (send_worker_request(app, requests::RefreshLiveCapture{ticket, std::move(view), last_shown},
                              SendFailureNotice::Quiet)) {
    case SendStatus::Sent:
      app.live_refresh_in_flight = true;
      app.live_refresh_pending = false;
      return;
    case SendStatus::Full:
      return;
    case SendStatus::Disconnected:
      app.live_refresh_in_flight = false;
      return;
  }
}

// Drags and drops, only while no dialog is pending: the first hovered file is shown, and the first dropped
// file is opened before the widgets run.
void take_dropped_files(App& app, const GuiContext& ctx) {
  if (app.pending_dialog) {
    app.hovered_file_text.reset();
    return;
  }
  const std::vector<std::string> hovered = ctx.hovered_files();
  if (hovered.empty()) {
    app.hovered_file_text.reset();
  } else {
    app.hovered_file_text = text::decode_utf8_lossy(hovered.front());
  }
  std::vector<std::string> dropped = ctx.dropped_files();
  if (dropped.empty()) return;
  app.hovered_file_text.reset();
  reduce(app, actions::OpenDroppedFile{std::move(dropped.front())});
}

[[noreturn]] void frame_invariant_broken(const char* what) {
  std::fprintf(stderr, "frame invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

// [SECTION] Frame

void update(App& app, GuiContext& ctx, zintu::Ui& ui, RenderShell render_shell) {
  const bool first_pass = ctx.pass_index() == 0;
  if (first_pass) {
    *app.dialog_template = dialog_template_for(ctx);
    poll_pending_dialog(app);
    apply_worker_events(app);
    poll_live_capture(app);
    if (app.replay_running) app.replay_progress = read_replay_progress(*app.worker);
    app.open_progress = read_open_progress(*app.worker);
    take_dropped_files(app, ctx);
  }
  if (first_pass || !app.draft) {
    // A draft left by a discarded last pass is dropped with its actions.
    app.draft = app.form;
    app.frame_actions.clear();
  }

  if (!app.draft) frame_invariant_broken("logical frame begins before rendering");
  const FrameView frame{.app = app,
                        .ctx = ctx,
                        .status_text = status_bar_text(ctx, app),
                        .status_counter = status_perf_text(ctx, app),
                        .notices_text = kThirdPartyNoticesText,
                        .hovered_file_text = app.hovered_file_text};
  // The first pass that pushed actions supplies them, so none is applied twice.
  const bool supplies = first_pass || app.frame_actions.empty();
  UiActions pushed;
  if (supplies) pushed = std::move(app.frame_actions);  // its storage, emptied above or by the last commit
  pushed.clear();
  render_shell(ui, frame, *app.draft, pushed);
  if (supplies) app.frame_actions = std::move(pushed);

  if (ctx.will_discard()) return;

  if (!app.draft) frame_invariant_broken("logical frame has a working draft");
  app.form = std::move(*app.draft);
  app.draft.reset();
  UiActions actions = std::move(app.frame_actions);
  app.frame_actions.clear();
  for (UiAction& action : actions) reduce(app, std::move(action));
  // The list's storage goes back for the next frame.
  actions.clear();
  app.frame_actions = std::move(actions);
}

// [SECTION] Inspector form

namespace {

std::string hex_text(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  if (bytes.empty()) return out;
  out.reserve(bytes.size() * 3 - 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out.push_back(' ');
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

template <class T>
std::string decimal_or_empty(const std::optional<T>& value) {
  return value ? std::to_string(static_cast<unsigned>(*value)) : std::string();
}

}  // namespace

void sync_inspector_form(EditorForm& form, std::uint64_t packet_number, std::span<const std::uint8_t> bytes,
                         const std::optional<std::string>& packet_text,
                         const std::optional<pcap::PacketFields>& fields) {
  if (form.hex_synced_for != packet_number) {
    form.hex_synced_for = packet_number;
    form.raw_hex_text = hex_text(bytes);
  }
  if (form.payload_synced_for != packet_number) {
    form.payload_synced_for = packet_number;
    form.payload_text = packet_text.value_or(std::string());
  }
  if (form.fields_synced_for != packet_number) {
    form.fields_synced_for = packet_number;
    form.selected_layer = 0;
    form.payload_dirty = false;
    FieldEditorTexts texts;
    std::uint8_t flags = 0;
    if (fields) {
      texts.src_mac = fields->src_mac.value_or(std::string());
      texts.dst_mac = fields->dst_mac.value_or(std::string());
      texts.src_ip = fields->src_ip.value_or(std::string());
      texts.dst_ip = fields->dst_ip.value_or(std::string());
      texts.ttl = decimal_or_empty(fields->ttl);
      texts.src_port = decimal_or_empty(fields->src_port);
      texts.dst_port = decimal_or_empty(fields->dst_port);
      texts.payload = fields->payload_text;
      flags = fields->tcp_flags.value_or(0);
    }
    form.field_editor_texts = std::move(texts);
    form.tcp_flags_draft = flags;
  }
}

// [SECTION] Notices text

// Each library is named with the file it ships as (libsqlite3, libGLX), so the list can be checked against the
// libraries the program actually loads.
const std::string_view kThirdPartyNoticesText =
    "PCAP Tindral — Third-Party Software Notices\n"
    "\n"
    "PCAP Tindral uses the following libraries and fonts. Each remains under its own licence; the licences are "
    "summarised here, and the full MIT licence text follows the list.\n"
    "\n"
    "Libraries\n"
    "\n"
    "SQLite 3.40 (libsqlite3)\n"
    "  Public domain. The authors disclaim copyright to the source code.\n"
    "\n"
    "JSON for Modern C++ 3.11 (nlohmann-json)\n"
    "  Copyright (c) 2013-2022 Niels Lohmann. MIT License.\n"
    "\n"
    "{fmt} 9.1 (libfmt)\n"
    "  Copyright (c) 2012 - present, Victor Zverovich and {fmt} contributors. MIT License.\n"
    "\n"
    "OpenSSL 3.0 (libcrypto, libssl)\n"
    "  Copyright (c) 1998-2024 The OpenSSL Project Authors. Apache License 2.0.\n"
    "\n"
    "libuuid from util-linux 2.38 (libuuid)\n"
    "  Copyright (c) 1996, 1997, 1998, 1999 Theodore Ts'o. BSD 3-Clause License.\n"
    "\n"
    "zlib 1.2.13 (libz)\n"
    "  Copyright (c) 1995-2022 Jean-loup Gailly and Mark Adler. zlib License.\n"
    "\n"
    "HarfBuzz 6.0 (libharfbuzz, libharfbuzz-subset)\n"
    "  Copyright (c) 2010-2022 Google, Inc., Red Hat, Inc., Behdad Esfahbod and others. Old MIT License.\n"
    "\n"
    "FreeType 2.12 (libfreetype)\n"
    "  Portions of this software are copyright (c) 2006-2022 The FreeType Project (www.freetype.org). All rights "
    "reserved. FreeType License (FTL).\n"
    "\n"
    "Dear ImGui 1.86 (libimgui)\n"
    "  Copyright (c) 2014-2021 Omar Cornut. MIT License.\n"
    "\n"
    "stb (libstb)\n"
    "  Copyright (c) 2017 Sean Barrett. MIT License, or public domain, at your choice.\n"
    "\n"
    "Simple DirectMedia Layer 2.26 (libSDL2)\n"
    "  Copyright (c) 1997-2023 Sam Lantinga. zlib License.\n"
    "\n"
    "libX11 1.8 (libX11)\n"
    "  Copyright (c) 1985-1998 The Open Group and others. MIT/X11 License.\n"
    "\n"
    "The OpenGL loader libglvnd 1.6 (libOpenGL, libGLX, libGL, libGLdispatch)\n"
    "  Copyright (c) 2013-2017 NVIDIA Corporation. MIT-style License.\n"
    "\n"
    "libsystemd 252 (libsystemd)\n"
    "  Copyright (c) systemd contributors. GNU Lesser General Public License 2.1 or later; linked dynamically, "
    "and the library may be replaced by any compatible version.\n"
    "\n"
    "Fonts\n"
    "\n"
    "Inter 4.001\n"
    "  Copyright (c) 2016 The Inter Project Authors. SIL Open Font License 1.1.\n"
    "\n"
    "Noto Sans CJK SC 2.004\n"
    "  Copyright (c) 2014-2021 Adobe (http://www.adobe.com/), with Reserved Font Name 'Source'; Google. SIL Open "
    "Font License 1.1.\n"
    "\n"
    "DejaVu Sans Mono 2.37\n"
    "  Copyright (c) 2003 Bitstream, Inc. (Bitstream Vera Fonts licence); DejaVu changes are in the public "
    "domain.\n"
    "\n"
    "The MIT License\n"
    "\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated "
    "documentation files (the \"Software\"), to deal in the Software without restriction, including without "
    "limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the "
    "Software, and to permit persons to whom the Software is furnished to do so, subject to the following "
    "conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in all copies or substantial "
    "portions of the Software.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT "
    "LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO "
    "EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN "
    "AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE "
    "OR OTHER DEALINGS IN THE SOFTWARE.\n";

}  // namespace tindral
