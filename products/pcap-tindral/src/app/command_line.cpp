/*
 * Turns the argument list into one start mode and builds the usage, version and failure texts.
 */
#include "app/command_line.hpp"

#include <fmt/format.h>

#include "pcap/version.hpp"

namespace tindral {

std::string usage_text() {
  return "PCAP Tindral\n\nUsage: pcap-tindral [<file.pcap|.pcapng|.cap> | --acceptance-smoke --output-dir <dir> | "
         "--version | --help]\n";
}

std::string version_line() { return fmt::format("{} {}", pcap::kExecutableName, pcap::kProductVersion); }

StartMode choose_start_mode(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--version") return PrintVersion{};
  if (args.size() == 1 && args[0] == "--help") return PrintHelp{};
  // Tested before the fallback, so a malformed smoke call becomes a usage error and not a capture
  // path.
  if (!args.empty() && args[0] == "--acceptance-smoke") {
    if (args.size() == 3 && args[1] == "--output-dir") return RunAcceptance{args[2]};
    return AcceptanceUsageError{};
  }
  if (args.empty()) return OpenWindow{};
  // Later arguments are ignored; --help followed by another argument also lands here, as a path.
  return OpenWindow{args[0]};
}

std::string report_smoke_failure(const std::string& error_text) {
  return fmt::format("PCAP Tindral acceptance smoke failed: {}", error_text);
}

}  // namespace tindral
