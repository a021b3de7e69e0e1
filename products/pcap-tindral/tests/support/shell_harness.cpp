/*
 * Runs App without a window or a worker thread: requests that App sends are taken from the link,
 * run on the calling thread and answered back over the same link, and a later `update` picks the
 * answers up. `frame` goes through the controller, while `panel` bypasses it and leaves App's
 * requests unserved. The multi-frame helpers are loops over these two, so calls must stay on one
 * thread and in order.
 */
#include "support/shell_harness.hpp"

#include <iterator>
#include <optional>
#include <utility>

#include "backend/worker.hpp"
#include "backend/worker_state.hpp"
#include "testing/temp_dir.hpp"
#include "ui/shell/shell.hpp"

namespace tindraltest {

// `state` is built from `dir`'s path, so `dir` must be declared first; reverse destruction then
// also keeps the folder until the state is gone.
struct ServedWorker {
  TempDir dir;
  tindral::WorkerState state = tindral::new_worker_state(dir.path() / "indexes");
};

// `make_kit_context` receives the address of `scheme`, which must stay declared before `ctx`:
// otherwise its null initializer would run afterwards and wipe a pointer stored there.
ShellHarness::ShellHarness() : ctx(make_kit_context(kit, &scheme)) {
  app.ctx = ctx;
  link = attach_worker_link(app);
  kit.set_accessibility(true);
}

// Delegation attaches the link before `app.worker` is read here.
ShellHarness::ShellHarness(RealWorker) : ShellHarness() {
  worker = std::make_unique<ServedWorker>();
  app.paths.index_dir = worker->state.index_dir;
  // The replay's stop flag and progress are the ones App's client holds, as in the real worker.
  worker->state.replay_stop = app.worker->replay_stop;
  worker->state.replay_progress = app.worker->replay_progress;
}

ShellHarness::~ShellHarness() {
  if (worker) tindral::release_worker_state(worker->state);
}

std::size_t ShellHarness::serve() {
  if (!worker) return 0;
  std::size_t served = 0;
  for (tindral::WorkerRequest& request : link.take_requests()) {
    // Read before the request is moved from, so the catch branch can still answer under the right
    // ticket.
    const tindral::RequestTicket ticket = tindral::request_ticket(request);
    tindral::WorkerEvent answer = [&] {
      try {
        return tindral::dispatch_request(worker->state, std::move(request));
      } catch (...) {
        return tindral::make_worker_error_event(ticket);
      }
    }();
    link.send(std::move(answer));
    ++served;
  }
  return served;
}

tindral::WorkerState* ShellHarness::worker_state() { return worker ? &worker->state : nullptr; }

bool ShellHarness::settle(int frames) {
  for (int i = 0; i < frames; ++i) {
    frame();
    // `frame` has already served older requests, so a zero here means this frame sent none. In the
    // link-only form only `pending_operation` decides.
    if (serve() == 0 && !app.pending_operation) return true;
  }
  return false;
}

tindral::UiActions ShellHarness::frame(const tindral::RenderShell* shell) {
  serve();
  tindral::UiActions seen;
  bool recorded = false;
  auto wrapped = [&](zintu::Ui& ui, const tindral::FrameView& view, tindral::EditorForm& form,
                     tindral::UiActions& actions) {
    if (shell != nullptr) {
      (*shell)(ui, view, form, actions);
    } else {
      tindral::render_shell(ui, view, form, actions);
    }
    // The first pass supplies the actions unless it pushed none; then a later one does (frame.cpp).
    if (!recorded || seen.empty()) {
      seen = actions;
      recorded = true;
    }
  };
  gui_frame(kit, [&](zintu::Ui& ui) { tindral::update(app, *ctx, ui, wrapped); });
  return seen;
}

tindral::UiActions ShellHarness::panel(tindral::RenderShell panel, std::string status_text,
                                       std::string status_counter) {
  tindral::UiActions pushed;
  gui_frame(kit, [&](zintu::Ui& ui) {
    const tindral::FrameView view{.app = app,
                                  .ctx = *ctx,
                                  .status_text = status_text,
                                  .status_counter = status_counter,
                                  .notices_text = tindral::kThirdPartyNoticesText,
                                  .hovered_file_text = app.hovered_file_text};
    // The kit may draw several passes per frame; clearing keeps the last pass's actions instead of
    // piling up duplicates.
    pushed.clear();
    panel(ui, view, draft, pushed);
  });
  return pushed;
}

tindral::UiActions ShellHarness::click(zintu::Vec2 at, const tindral::RenderShell* panel) {
  tindral::UiActions all;
  const auto step = [&] {
    tindral::UiActions pushed = panel != nullptr ? this->panel(*panel) : frame();
    all.insert(all.end(), std::make_move_iterator(pushed.begin()), std::make_move_iterator(pushed.end()));
  };
  kit.input().pointer_move(at);
  step();
  step();
  kit.input().press();
  step();
  kit.input().release();
  step();
  return all;
}

const zintu::A11yNode* ShellHarness::steady_node(zintu::WidgetId id, int frames) {
  std::optional<zintu::Rect> last;
  for (int i = 0; i < frames; ++i) {
    frame();
    const zintu::A11yNode* now = kit.node(id);
    if (now == nullptr) return nullptr;
    // At least two frames are needed: tops of 100, 120, 120 return on the third, and `frames` = 1
    // gives null.
    if (last && *last == now->bounds) return now;
    last = now->bounds;
  }
  return nullptr;
}

const zintu::A11yNode* ShellHarness::labelled(std::string_view label) {
  for (const zintu::A11yNode& node : kit.ctx().a11y.nodes) {
    const bool named =
        (node.label && *node.label == label) || (node.info && node.info->label && *node.info->label == label);
    if (named) return &node;
  }
  return nullptr;
}

}  // namespace tindraltest
