// The controller's reducer: applies one UiAction to App after the frame that pushed it was committed. An
// action may change view state, edit the filter, push an undo snapshot, start a busy operation and send a
// worker request, open a native dialog, save the settings, put text on the clipboard or set the status notice.
// Requests are only sent, never awaited: their answers arrive in later frames through the event pump.
// UI thread only; the one cross-thread effect is StopReplay raising the shared replay stop flag.
#pragma once

#include "app/app_state.hpp"
#include "app/ui_action_fwd.hpp"
#include "platform/dialog_request.hpp"

namespace tindral {

// Applies the action; never fails. Every problem becomes a status notice, the settings window's validation
// text or no effect (the guards: StepMatch without hits, MoveSelection without rows, LoadMorePackets while a
// page is under way or with every row loaded, ReplaceAll with a blank find text, IsolateTopConversation
// without a conversation that has issues, Undo and Redo with nothing stored, SetLanguage with an unknown
// code). Deltas of StepMatch and MoveSelection are computed in 64 bits.
void reduce(App& app, UiAction action);

// What a native dialog's chosen path asks for, by the dialog's kind: opening a capture, the exports, the brief,
// saving or loading a recipe. The same request helpers as the actions' (a ticket, the busy text, the request).
void apply_dialog_result(App& app, DialogKind kind, std::string path);

// The saved recipe's description.
inline constexpr const char* kSavedRecipeDescription =
    "Reusable non-destructive sanitization recipe exported from PCAP Tindral";

// The notices of the AI brief's copy: not ready, copied with leaks, copied clean, and copied without leaks
// while some packets could not be inspected (so "clean" is not claimed).
inline constexpr const char* kBriefNotReadyTitle = "AI Brief not ready";
inline constexpr const char* kBriefNotReadyDetail = "Open a capture first.";
inline constexpr const char* kBriefUnscrubbedTitle = "AI Brief copied (unscrubbed)";
inline constexpr const char* kBriefCleanTitle = "Sanitized AI Brief copied";
inline constexpr const char* kBriefPartialTitle = "AI Brief copied (partially inspected)";
inline constexpr const char* kNoCaptureLoadedTitle = "No capture loaded";
inline constexpr const char* kNoCaptureLoadedDetail = "Capture traffic or open a .pcap/.pcapng file before replaying.";

}  // namespace tindral
