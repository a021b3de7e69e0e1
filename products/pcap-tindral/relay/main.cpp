// pcap-tindral-capture-relay ENGINE [ARGS...]: run as root by pkexec for an elevated live capture.
#include <string>
#include <vector>

#include "backend/live_relay.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The relay trusts nothing but its fixed list of engines: the real system's, never a configured one.
  return tindral::run_capture_relay(args);
}
