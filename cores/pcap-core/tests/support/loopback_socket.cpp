/*
 * Makes loopback sockets on ports the kernel picks, and the texts that address them.
 */
#include "support/loopback_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pcaptest {

BoundLoopback bind_loopback(int type, bool v6) {
  BoundLoopback out;
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return out;
  // The zeroed storage leaves the port at 0, which asks bind for a free one; getsockname then
  // overwrites it with the port chosen.
  sockaddr_storage st{};
  socklen_t len = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&st);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&st);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *a;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&st), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&st), &len) != 0) {
    ::close(fd);
    return out;
  }
  // Set only after both calls succeeded, so a caller that sees -1 has nothing to close.
  out.fd = fd;
  out.port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&st)->sin6_port : reinterpret_cast<sockaddr_in*>(&st)->sin_port);
  return out;
}

// The brackets keep the colons of ::1 apart from the one before the port.
std::string loopback_target(bool v6, int port) { return (v6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port); }

}  // namespace pcaptest
