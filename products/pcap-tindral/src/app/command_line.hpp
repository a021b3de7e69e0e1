// Start-up command line: which of the program's modes the arguments choose.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace tindral {

inline constexpr const char* kAcceptanceUsage =
    "Usage: pcap-tindral --acceptance-smoke --output-dir <existing-directory>";

// The 122-byte usage text of --help.
std::string usage_text();
// "pcap-tindral 0.1.12"
std::string version_line();

struct PrintVersion {};
struct PrintHelp {};
struct RunAcceptance {
  std::string output_dir;
};
struct AcceptanceUsageError {};
struct OpenWindow {
  std::optional<std::string> capture_path;  // the first argument, whatever it is
};
using StartMode = std::variant<PrintVersion, PrintHelp, RunAcceptance, AcceptanceUsageError, OpenWindow>;

// Chooses the mode from the arguments after the program name. Comparisons are exact and case-sensitive.
// Never fails: every command line has a mode.
StartMode choose_start_mode(const std::vector<std::string>& args);

// "PCAP Tindral acceptance smoke failed: {}"
std::string report_smoke_failure(const std::string& error_text);

}  // namespace tindral
