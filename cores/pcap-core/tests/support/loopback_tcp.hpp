// A TCP listener on 127.0.0.1 or ::1 with a free port, for tests that connect to themselves: it accepts one
// connection on a thread of its own and reads it to its end. Nothing leaves the machine.
#pragma once

#include <chrono>
#include <string>
#include <thread>

namespace pcaptest {

class LoopbackTcpListener {
 public:
  // Listens on ::1 with `v6`, else on 127.0.0.1, and starts waiting for one connection, at most
  // `accept_timeout`; a read that waits longer than `read_timeout` for more bytes ends the connection's read.
  // Fails the current test (ADD_FAILURE) when the socket cannot listen.
  explicit LoopbackTcpListener(bool v6 = false,
                               std::chrono::milliseconds accept_timeout = std::chrono::seconds(20),
                               std::chrono::milliseconds read_timeout = std::chrono::seconds(5));
  ~LoopbackTcpListener();
  LoopbackTcpListener(const LoopbackTcpListener&) = delete;
  LoopbackTcpListener& operator=(const LoopbackTcpListener&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:{port}" or "[::1]:{port}".
  std::string target() const;
  // Waits until the connection was read to its end (or none came in time) and returns what it sent.
  std::string finish();

 private:
  int fd_ = -1;
  int port_ = 0;
  bool v6_ = false;
  std::string received_;
  std::thread reader_;
};

// A TCP port on 127.0.0.1 or ::1 that is bound and never listens, so that a connection to it is refused
// (and no other program can take the port while it lives).
class RefusedTcpPort {
 public:
  explicit RefusedTcpPort(bool v6 = false);
  ~RefusedTcpPort();
  RefusedTcpPort(const RefusedTcpPort&) = delete;
  RefusedTcpPort& operator=(const RefusedTcpPort&) = delete;

  // "127.0.0.1:{port}" or "[::1]:{port}".
  std::string target() const;

 private:
  int fd_ = -1;
  int port_ = 0;
  bool v6_ = false;
};

}  // namespace pcaptest
