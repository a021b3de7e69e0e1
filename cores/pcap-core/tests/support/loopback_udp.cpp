#include "support/loopback_udp.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pcaptest {

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

}  // namespace

LoopbackUdpSocket::LoopbackUdpSocket(std::chrono::milliseconds receive_timeout, int receive_buffer) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(0);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ADD_FAILURE() << "cannot bind a UDP socket on 127.0.0.1";
    return;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(receive_timeout).count();
  timeval t{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

LoopbackUdpSocket::~LoopbackUdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

std::string LoopbackUdpSocket::target() const { return "127.0.0.1:" + std::to_string(port_); }

void LoopbackUdpSocket::send_numbered(int count) const {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = loopback(port_);
  for (int i = 0; i < count; ++i) {
    const std::string payload = "datagram " + std::to_string(i);
    ::sendto(s, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  ::close(s);
}

std::vector<std::string> LoopbackUdpSocket::drain() const {
  std::vector<std::string> out;
  std::string buf(70000, '\0');
  for (;;) {
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n < 0) break;
    out.emplace_back(buf.data(), static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace pcaptest
