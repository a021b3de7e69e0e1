// A headless window for the screens' tests and benchmarks: the kit's harness, the application's real GUI
// context over it (with a scripted desktop colour scheme), and App with a worker link in place of the worker.
// In the real-worker form (ShellHarness(kRealWorker)) the link is served by the worker's real operations
// (dispatch_request over a worker state of a temporary index folder) on the test's thread: every frame first
// serves the requests App sent so far, so the frame applies their answers, as the window would a moment later.
// `frame` runs one frame of the real controller (app/frame.hpp `update`) with the given shell, the real
// `render_shell` by default, and returns what the shell pushed in the pass that supplied the actions; the
// reducer has applied them by then. `panel` draws one panel function alone over a frame view of App and the
// harness's own draft, which the test can set up and read back, without committing or reducing anything.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/kit_gui_context.hpp"
#include "app/ui_action.hpp"
#include "primitives/a11y.hpp"
#include "support/app_harness.hpp"
#include "support/headless_gui.hpp"
#include "support/headless_kit.hpp"

namespace tindral {
struct WorkerState;
}  // namespace tindral

namespace tindraltest {

// The harness's real worker: its state and its temporary index folder (shell_harness.cpp).
struct ServedWorker;

// Asks for the real-worker form.
struct RealWorker {};
inline constexpr RealWorker kRealWorker{};

struct ShellHarness {
  ShellHarness();
  explicit ShellHarness(RealWorker);
  ShellHarness(const ShellHarness&) = delete;
  ShellHarness& operator=(const ShellHarness&) = delete;
  ~ShellHarness();

  // One frame of `update` with `shell` (the real shell when null); the actions its supplying pass pushed. In
  // the real-worker form the requests sent so far are served first.
  tindral::UiActions frame(const tindral::RenderShell* shell = nullptr);

  // The real-worker form: serves every request App sent so far, in order, one answer each (an operation that
  // throws is answered as the worker answers it); the answers wait on App's event channel for the next frame.
  // The number served; 0 in the link-only form.
  std::size_t serve();

  // The real-worker form: frames of the real shell, each followed by serve(), until a frame sent no request
  // and left no operation pending, at most `frames`; true when it came to rest.
  bool settle(int frames = 50);

  // The real worker's state (backend/worker_state.hpp); null in the link-only form.
  tindral::WorkerState* worker_state();

  // One kit frame that draws `panel` alone with the draft `draft` and the given status texts; the actions it
  // pushed.
  tindral::UiActions panel(tindral::RenderShell panel, std::string status_text = {}, std::string status_counter = {});

  // A primary click at `at` as the kit's harness clicks (the pointer moves, then the button goes down and up),
  // through frames of the real shell, or of `panel` alone as `panel` draws it; every action pushed, in order.
  tindral::UiActions click(zintu::Vec2 at, const tindral::RenderShell* panel = nullptr);

  // The node of `id` once two frames in a row laid it out at the same place, after at most `frames` frames;
  // null when it was not drawn or never stood still. A window whose content changed height is centred anew
  // only in the frame after (the real window draws that frame at once, since the kit asks for it; the harness
  // draws frames only when told), so a point read from the frame before can miss the widget.
  const zintu::A11yNode* steady_node(zintu::WidgetId id, int frames = 10);

  // The first accessibility node labelled `label` in the last frame (the harness switches the tree on); null
  // when no node has that label. Valid until the next frame.
  const zintu::A11yNode* labelled(std::string_view label);

  zintutest::HeadlessKit kit;
  tindral::ScriptedColorScheme* scheme = nullptr;  // owned by ctx
  std::shared_ptr<tindral::KitGuiContext> ctx;
  tindral::App app;
  WorkerLink link;
  tindral::EditorForm draft = tindral::editor_form_default();
  std::unique_ptr<ServedWorker> worker;  // the real worker; null in the link-only form
};

}  // namespace tindraltest
