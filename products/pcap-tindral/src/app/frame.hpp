// The per-frame controller. The window's shell calls update once for every layout pass of every frame, on the
// UI thread. One logical frame does the once-per-frame duties (native dialog results, worker events, live
// polling, replay progress, dropped files), opens a working draft of the form, renders the shell, and unless
// the toolkit will discard the pass, commits the draft and reduces the actions that the widgets pushed.
// Widgets never change App: they edit the draft and push actions. The frame never asks for a repaint itself.
//
// The panel seam. Every screen and panel of the application (src/ui/<screen>/) is one function of the form
//   void render_x(zintu::Ui& ui, const FrameView& frame, EditorForm& form, UiActions& actions);
// It draws into the pass's region `ui` with the kit, reads App and the frame's texts through `frame` (read
// only), edits the working draft `form` in place and appends what the user asked for to `actions`. It never
// calls the worker, the reducer or anything that changes App: the reducer alone turns the actions into state
// changes and requests, after the pass is committed. A panel that needs less takes less (a status line takes
// no form). The shells of the screens are written in four ways, all of them this one:
//   (GUI context, frame view, draft, action list)  -> the context is frame.ctx, the kit's through ui.ctx
//   (layout, App, draft, action list)              -> the layout is ui, App is frame.app
//   (..., the host's record, ...)                  -> the host's record is FrameView
//   (ui, app, form, actions)                       -> as above
//
// Sections: Frame · Dialogs · Inspector form · Notices text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor_form.hpp"
#include "app/gui_context.hpp"
#include "app/ui_action_fwd.hpp"
#include "primitives/fn_ref.hpp"

namespace zintu {
struct Ui;
}  // namespace zintu

namespace pcap {
struct PacketFields;  // pcap/editing/packet_fields.hpp
}  // namespace pcap

namespace platform {
struct FileDialog;  // dialog/file_dialog.hpp
}  // namespace platform

namespace tindral {

// Named here, defined in app/app_state.hpp: a panel that reads App includes that header, one that only edits the
// form does not.
struct App;
enum class DialogKind : std::uint8_t;  // platform/dialog_request.hpp

// [SECTION] Frame

// What a panel reads in one pass besides the draft: App (read only), the GUI context, this pass's two status
// texts, the notices window's text and the name of the file dragged over the window.
struct FrameView {
  const App& app;
  GuiContext& ctx;
  std::string status_text;
  std::string status_counter;
  std::string_view notices_text;
  const std::optional<std::string>& hovered_file_text;
};

// Draws the whole window for one pass: the panel form above, for the whole window.
using RenderShell = zintu::FnRef<void(zintu::Ui&, const FrameView&, EditorForm&, UiActions&)>;

// One call per layout pass, with the pass's root region. The first pass rebuilds the dialog template, polls the
// pending dialog, drains the worker events, polls the live capture, copies the replay and the open's progress,
// opens a dropped file and opens a fresh draft; a later pass goes on with the open draft (or opens one when the
// last pass committed). Only the first pass of a frame that pushed actions supplies them; a pass that will be discarded
// commits nothing.
void update(App& app, GuiContext& ctx, zintu::Ui& ui, RenderShell render_shell);

// [SECTION] Dialogs

// The one-off dialog base of this frame: no title, folder, name or filters; the main window as parent.
platform::FileDialog dialog_template_for(const GuiContext& ctx);

// Starts the native dialog of the kind unless one is pending (then the call is ignored): its request from
// the catalogue with the open capture's folder and the capture title, the template's parent, and a waker
// that asks the GUI context for the frame that polls it.
void open_native_dialog(App& app, DialogKind kind);

// The error notice of a dialog facility that broke down.
inline constexpr const char* kDialogUnavailableTitle = "File dialog unavailable";
inline constexpr const char* kDialogUnavailableDetail = "The native file chooser closed unexpectedly.";

// [SECTION] Inspector form

// Refills each group of the inspector's editable texts whose marker names another packet (or none), then sets
// the marker, so that the user's unsaved edits survive while the same packet stays selected: the raw hex text
// (two lower-case digits a byte, single spaces), the payload text (the given text or empty), and the field
// editors with the TCP flags (from the fields, or all empty; the layers row and the payload-edited flag reset).
void sync_inspector_form(EditorForm& form, std::uint64_t packet_number, std::span<const std::uint8_t> bytes,
                         const std::optional<std::string>& packet_text,
                         const std::optional<pcap::PacketFields>& fields);

// [SECTION] Notices text

// The notices window's text: its title line, then the libraries and fonts the program links with their
// licences.
extern const std::string_view kThirdPartyNoticesText;

}  // namespace tindral
