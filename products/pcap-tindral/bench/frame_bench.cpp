// The frame's own cost on the UI thread, rendering excluded.
//   BM_frame_update_idle  one logical frame of update on the headless kit: an idle worker, a stand-in shell that
//                         pushes nothing, and a form holding the hex text of a 64 KiB packet (the draft copy is
//                         the frame's largest cost); items = frames; target under 0.5 ms per frame
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/worker_client.hpp"
#include "support/headless_gui.hpp"
#include "support/headless_kit.hpp"

namespace frame_bench {

namespace {

using namespace tindral;

void BM_frame_update_idle(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  auto ctx = tindraltest::make_kit_context(kit);
  App app;
  app.ctx = ctx;
  // An idle worker: both channels open, nothing on them.
  auto [request_tx, request_rx] = make_channel<WorkerRequest>(kWorkerChannelCapacity);
  auto [event_tx, event_rx] = make_channel<WorkerEvent>(kWorkerChannelCapacity);
  app.worker->requests = std::move(request_tx);
  app.worker->events = std::move(event_rx);
  app.worker->live_data = std::make_shared<std::atomic<bool>>(false);

  const std::vector<std::uint8_t> packet(64 * 1024, 0xA5);
  sync_inspector_form(app.form, 1, packet, std::nullopt, std::nullopt);

  std::uint64_t frames = 0;
  auto shell = [](zintu::Ui&, const FrameView& frame, EditorForm& draft, UiActions&) {
    benchmark::DoNotOptimize(frame.status_text.data());
    benchmark::DoNotOptimize(draft.raw_hex_text.data());
  };
  auto draw = [&](zintu::Ui& ui) { update(app, *ctx, ui, shell); };
  for (auto _ : state) {
    tindraltest::gui_frame(kit, draw);
    ++frames;
  }
  if (app.form.raw_hex_text.size() != packet.size() * 3 - 1) state.SkipWithError("the form lost its hex text");
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}

BENCHMARK(BM_frame_update_idle);

}  // namespace

}  // namespace frame_bench
