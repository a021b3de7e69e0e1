// The socket that every loopback helper of the tests starts from: one of a given type bound to 127.0.0.1 or
// ::1 with a port the system chose, and the "host:port" text that names it as a replay target.
#pragma once

#include <string>

namespace pcaptest {

struct BoundLoopback {
  int fd = -1;   // -1 when the socket could not be made or bound
  int port = 0;
};

// A socket of `type` (SOCK_DGRAM, SOCK_STREAM) with SOCK_CLOEXEC, bound to ::1 with `v6`, else to 127.0.0.1;
// the caller owns the descriptor.
BoundLoopback bind_loopback(int type, bool v6);

// "127.0.0.1:{port}" or "[::1]:{port}".
std::string loopback_target(bool v6, int port);

}  // namespace pcaptest
