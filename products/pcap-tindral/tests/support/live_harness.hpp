// What the live capture tests share: stand-in programs, a runner that records what is started, waiting for a
// condition, a UDP sink on 127.0.0.1 that the test sends datagrams to, and capinfos' packet count.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "backend/live_capture.hpp"
#include "support/loopback_udp.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace livetest {

using namespace std::chrono_literals;

// Writes an executable shell script.
inline void write_script(const std::string& path, const std::string& body) {
  pcaptest::write_file(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

inline unsigned file_mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// Records every program started, then starts it for real.
struct RecordingRunner : tindral::ProcessRunner {
  std::mutex mutex;
  std::vector<std::vector<std::string>> calls;
  tindral::Result<tindral::ChildProcess> spawn(const tindral::SpawnRequest& r) override {
    {
      std::lock_guard lock(mutex);
      std::vector<std::string> call{r.program};
      call.insert(call.end(), r.args.begin(), r.args.end());
      calls.push_back(std::move(call));
    }
    return ProcessRunner::spawn(r);
  }
  std::vector<std::vector<std::string>> calls_of(const std::string& program) {
    std::lock_guard lock(mutex);
    std::vector<std::vector<std::string>> out;
    for (const auto& c : calls) {
      if (c[0] == program) out.push_back(c);
    }
    return out;
  }
};

// The sink of the datagrams a capture test sends: a UDP socket on 127.0.0.1.
using UdpSink = pcaptest::LoopbackUdpSocket;

// Real captures on lo need root and tcpdump; the fixture skips with the reason where either is missing.
class LoopbackCaptureTest : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "capturing on lo needs root";
    if (!std::filesystem::exists("/usr/bin/tcpdump") && !std::filesystem::exists("/usr/sbin/tcpdump")) {
      GTEST_SKIP() << "tcpdump is not installed";
    }
  }
};

// The "Number of packets" capinfos reads from a capture, or "" when it reads none.
inline std::string capinfos_packets(const std::string& path) {
  const auto out = pcaptest::run_checker({"capinfos", "-c", "-M", path});
  const auto at = out.find("Number of packets:");
  if (at == std::string::npos) return "";
  auto line = out.substr(at + 18, out.find('\n', at) - at - 18);
  line.erase(0, line.find_first_not_of(' '));
  return line;
}

}  // namespace livetest
