// A UDP socket bound to 127.0.0.1 (or ::1) with a free port, for tests and benchmarks that send datagrams to themselves:
// what is sent to it is received (so no ICMP comes back), and can be read back. Nothing leaves the machine.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace pcaptest {

class LoopbackUdpSocket {
 public:
  // receive_timeout: how long one receive waits; receive_buffer: the socket's receive buffer in bytes when
  // not 0; v6: bound to ::1 instead. Fails the current test (ADD_FAILURE) when the socket cannot be bound.
  explicit LoopbackUdpSocket(std::chrono::milliseconds receive_timeout = std::chrono::milliseconds(200),
                             int receive_buffer = 0, bool v6 = false);
  ~LoopbackUdpSocket();
  LoopbackUdpSocket(const LoopbackUdpSocket&) = delete;
  LoopbackUdpSocket& operator=(const LoopbackUdpSocket&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }
  // "127.0.0.1:{port}" or "[::1]:{port}".
  std::string target() const;
  // Sends `count` datagrams "datagram 0", "datagram 1", ... to this socket from a socket of its own.
  void send_numbered(int count) const;
  // Every datagram that arrives until one receive times out, in arrival order.
  std::vector<std::string> drain() const;

 private:
  int fd_ = -1;
  int port_ = 0;
  bool v6_ = false;
};

}  // namespace pcaptest
