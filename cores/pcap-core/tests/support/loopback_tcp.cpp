/*
 * Provides the two ends a TCP test may connect to: a listener that collects one connection's bytes
 * on its own thread, and a port that is bound without listening. The thread fills received_
 * without a lock, so the text may be read only after the join that finish performs.
 */
#include "support/loopback_tcp.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/loopback_socket.hpp"

namespace pcaptest {

namespace {

timeval as_timeval(std::chrono::milliseconds t) {
  // 1500 ms becomes 1 s and 500000 µs.
  return timeval{static_cast<time_t>(t.count() / 1000), static_cast<suseconds_t>((t.count() % 1000) * 1000)};
}

}  // namespace

LoopbackTcpListener::LoopbackTcpListener(bool v6, std::chrono::milliseconds accept_timeout,
                                         std::chrono::milliseconds read_timeout)
    : v6_(v6) {
  const BoundLoopback bound = bind_loopback(SOCK_STREAM, v6);
  fd_ = bound.fd;
  port_ = bound.port;
  if (fd_ < 0 || ::listen(fd_, 1) != 0) {
    ADD_FAILURE() << "cannot listen on " << (v6 ? "::1" : "127.0.0.1");
    return;
  }
  reader_ = std::thread([this, accept_timeout, read_timeout] {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(accept_timeout.count())) != 1) return;
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A shutdown by the destructor also gets here: poll returns, then accept4 fails on the socket
    // that no longer listens.
    if (c < 0) return;
    const timeval t = as_timeval(read_timeout);
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    char buf[4096];
    // Ends at 0 when the peer closes, or at -1 on an error or a read timeout; bytes received
    // before that are kept.
    for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) received_.append(buf, static_cast<std::size_t>(n));
    ::close(c);
  });
}

LoopbackTcpListener::~LoopbackTcpListener() {
  // A reader still waiting for its connection is woken: shutdown ends the poll at once.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  // The join comes before the close, so the descriptor number cannot be reused while the reader
  // still holds it.
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) ::close(fd_);
}

std::string LoopbackTcpListener::target() const { return loopback_target(v6_, port_); }

std::string LoopbackTcpListener::finish() {
  // A second call finds nothing to join and returns the same text.
  if (reader_.joinable()) reader_.join();
  return received_;
}

}  // namespace pcaptest

namespace pcaptest {

RefusedTcpPort::RefusedTcpPort(bool v6) : v6_(v6) {
  const BoundLoopback bound = bind_loopback(SOCK_STREAM, v6);
  fd_ = bound.fd;
  port_ = bound.port;
  if (fd_ < 0) ADD_FAILURE() << "cannot bind a TCP socket on " << (v6 ? "::1" : "127.0.0.1");
}

RefusedTcpPort::~RefusedTcpPort() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RefusedTcpPort::target() const { return loopback_target(v6_, port_); }

}  // namespace pcaptest
