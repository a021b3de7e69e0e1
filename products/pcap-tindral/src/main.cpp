// Program entry: chooses the mode from the command line, runs it, and prints an error result as
// "Error: " and the error's debug form on standard error with exit status 1. Standard output carries
// only the version, the usage text and the acceptance run's report.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/command_line.hpp"
#include "app/window_launch.hpp"
#include "backend/acceptance_smoke.hpp"
#include "backend/worker_protocol.hpp"
#include "base/result.hpp"

namespace {

using tindral::Result;

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Spelled out for clang 14, which does not deduce an aggregate's template arguments by itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The window's outcome: it ran and closed (the shell has saved its state), or it could not start.
bool window_ran = false;

Result<void> run(const std::vector<std::string>& args, int argc, char** argv) {
  return std::visit(
      Overloaded{
          [](const tindral::PrintVersion&) -> Result<void> {
            std::fputs((tindral::version_line() + "\n").c_str(), stdout);
            return {};
          },
          [](const tindral::PrintHelp&) -> Result<void> {
            const std::string text = tindral::usage_text();
            std::fwrite(text.data(), 1, text.size(), stdout);
            return {};
          },
          [](const tindral::AcceptanceUsageError&) -> Result<void> { return tindral::fail(tindral::kAcceptanceUsage); },
          [](const tindral::RunAcceptance& run) -> Result<void> {
            // On this thread, with no window and no worker thread. The catch makes an escaping exception unwind
            // through the run, so its scratch owner still removes the temporary folder; the text is the worker
            // barrier's. Ctrl-C and SIGTERM stop the run between steps, for the same reason.
            const tindral::SmokeInterrupts interrupts;
            tindral::Result<std::string> report;
            try {
              report = tindral::run_acceptance_smoke(run.output_dir, nullptr, &interrupts.flag());
            } catch (...) {
              report = tindral::fail(tindral::kWorkerErrorDetail);
            }
            if (!report) return tindral::fail(tindral::report_smoke_failure(report.error().text()));
            const std::string line = *report + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
            return {};
          },
          [&](const tindral::OpenWindow&) -> Result<void> {
            auto ran = tindral::run_app(argc, argv);
            if (!ran) return tindral::fail("PCAP Tindral could not start: " + ran.error().text());
            window_ran = true;
            return {};
          },
      },
      tindral::choose_start_mode(args));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto result = run(args, argc, argv);
  if (!result) {
    const std::string line = "Error: " + tindral::debug_text(result.error().text()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 1;
  }
  const int status = std::fflush(stdout) == 0 ? 0 : 1;
  if (window_ran) {
    // The worker client may have left a detached worker that is still cleaning up; static destructors must
    // not run under it. Everything worth keeping is saved by now.
    std::fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
    // quick_exit skips the exit handler in which LeakSanitizer reports, so the sanitizer build asks for it here.
    __lsan_do_leak_check();
#endif
    std::quick_exit(status);
  }
  return status;
}
