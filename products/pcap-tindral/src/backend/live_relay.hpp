// The capture relay: the small program that pkexec runs as root for an elevated live capture. It runs one
// system capture engine with its standard output passed straight through to ours (the pcap stream), and ends
// it when its own standard input closes, which is how an unprivileged application stops a root engine.
#pragma once

#include <string>
#include <vector>

#include "backend/live_capture.hpp"

namespace tindral {

// Whether args is exactly a capture command line of capture_engine_args for this engine (any interface and
// filter, nothing else): the only arguments the relay passes on as root.
bool is_capture_command_line(const std::string& engine, const std::vector<std::string>& args);

// The relay's main. args: the engine path followed by the engine's arguments. Refuses (exit status 2, a line
// on standard error) an engine that is not, canonically, one of the system engines of sys, or arguments
// other than a capture command line, and runs the canonical path, never a name looked up on PATH. Ends the engine with SIGINT, then SIGKILL 120 ms later,
// when standard input reaches its end. Exits with the engine's exit code, or ends itself by the signal that
// ended the engine.
int run_capture_relay(const std::vector<std::string>& args,
                      const LiveCaptureSystem& sys = default_live_capture_system());

}  // namespace tindral
