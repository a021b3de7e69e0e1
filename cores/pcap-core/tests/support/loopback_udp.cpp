/*
 * Sends datagrams to a bound loopback socket and reads them back. The kernel's receive queue holds
 * them between send_numbered and drain, so a test can do both on one thread, as long as the burst
 * fits the receive buffer.
 */
#include "support/loopback_udp.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/loopback_socket.hpp"

namespace pcaptest {

LoopbackUdpSocket::LoopbackUdpSocket(std::chrono::milliseconds receive_timeout, int receive_buffer, bool v6)
    : v6_(v6) {
  const BoundLoopback bound = bind_loopback(SOCK_DGRAM, v6);
  fd_ = bound.fd;
  port_ = bound.port;
  if (fd_ < 0) {
    ADD_FAILURE() << "cannot bind a UDP socket on " << (v6 ? "::1" : "127.0.0.1");
    return;
  }
  if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  // 200 ms gives 0 s and 200000 µs. A timeout of 0 would mean waiting without limit, and drain
  // relies on a timeout to end.
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(receive_timeout).count();
  timeval t{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

LoopbackUdpSocket::~LoopbackUdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

std::string LoopbackUdpSocket::target() const { return loopback_target(v6_, port_); }

void LoopbackUdpSocket::send_numbered(int count) const {
  // To the address this socket is bound to.
  sockaddr_storage st{};
  socklen_t len = sizeof st;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&st), &len) != 0) return;
  // The family is taken from the bound address, so the sender matches IPv4 or IPv6.
  const int s = ::socket(st.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  for (int i = 0; i < count; ++i) {
    const std::string payload = "datagram " + std::to_string(i);
    ::sendto(s, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&st), len);
  }
  ::close(s);
}

std::vector<std::string> LoopbackUdpSocket::drain() const {
  std::vector<std::string> out;
  // Larger than any UDP payload over IPv4 or IPv6 without jumbograms, so no datagram is cut short.
  std::string buf(70000, '\0');
  for (;;) {
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    // Only a negative result ends the loop; 0 is an empty datagram and is kept as an empty string.
    if (n < 0) break;
    out.emplace_back(buf.data(), static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace pcaptest
