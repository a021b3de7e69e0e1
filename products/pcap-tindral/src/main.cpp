// Program entry: chooses the mode from the command line, runs it, and prints an error result as
// "Error: " and the error's debug form on standard error with exit status 1. Standard output carries
// only the version, the usage text and the acceptance run's report.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.hpp"
#include "backend/acceptance_smoke.hpp"
#include "backend/worker_protocol.hpp"
#include "base/result.hpp"

namespace {

using tindral::Result;

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

Result<void> run(const std::vector<std::string>& args) {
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
          [](const tindral::OpenWindow&) -> Result<void> {
            return tindral::fail("PCAP Tindral could not start: the window is not part of this build yet");
          },
      },
      tindral::choose_start_mode(args));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto result = run(args);
  if (!result) {
    const std::string line = "Error: " + tindral::debug_text(result.error().text()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
