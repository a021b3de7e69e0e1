// The benchmarks' way to open the example capture as the window does: the reducer sends the request, the
// worker's operation answers it, and the next frame applies the answer.
#pragma once

#include <filesystem>
#include <variant>

#include "app/reducer.hpp"
#include "backend/session_ops.hpp"
#include "backend/worker.hpp"
#include "support/shell_harness.hpp"

namespace tindralbench {

// False when the example did not open.
inline bool open_example(tindraltest::ShellHarness& h, const std::filesystem::path& index_dir) {
  using namespace tindral;
  reduce(h.app, actions::OpenSampleIncident{});
  WorkerState worker = new_worker_state(index_dir);
  bool served = false;
  for (WorkerRequest& request : h.link.take_requests()) {
    if (!std::holds_alternative<requests::OpenSampleIncident>(request)) continue;
    const auto& open = std::get<requests::OpenSampleIncident>(request);
    h.link.send(make_snapshot_event(open.ticket, "Could not open the example",
                                    handle_open_sample_incident(worker, open.brief)));
    served = true;
  }
  h.frame();
  h.link.take_requests();
  return served && h.app.capture_info.has_value();
}

}  // namespace tindralbench
