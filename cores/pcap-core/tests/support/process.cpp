/*
 * Runs capture tools as child processes and turns their exit status and output into test results.
 * A failing run_checker command fails the test, while capinfos_file_type gives an empty text for
 * its caller to judge.
 */
#include "support/process.hpp"

#include <gtest/gtest.h>

namespace pcaptest {

std::string run_checker(const std::vector<std::string>& argv) {
  auto r = run_process(argv);
  if (r.status != 0) {
    std::string cmd;
    for (const auto& a : argv) cmd += a + " ";
    ADD_FAILURE() << cmd << "exited " << r.status << ": " << r.err;
  }
  return r.out;
}

std::string capinfos_file_type(const std::string& path) {
  auto r = run_process({"capinfos", "-t", path});
  const std::string key = "File type:";
  auto pos = r.out.find(key);
  if (r.status != 0 || pos == std::string::npos) return {};
  auto end = r.out.find('\n', pos);
  // Without a closing newline end is npos; the count is then huge and substr stops at the end of
  // the text.
  std::string value = r.out.substr(pos + key.size(), end - pos - key.size());
  value.erase(0, value.find_first_not_of(" \t"));
  return value;
}

void expect_capinfos_format(const std::string& path, const std::string& format) {
  const std::string type = capinfos_file_type(path);
  // The dash keeps "pcap" from matching a type that ends in "nanosecond pcap".
  const std::string suffix = " - " + format;
  EXPECT_TRUE(type.size() >= suffix.size() && type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0)
      << path << ": capinfos says \"" << type << "\", expected format " << format;
}

bool tshark_finds_no_bad_checksum(const std::string& path) {
  // Status 0 means a bad checksum, so the filter prints only bad frames and blank output means
  // none.
  const std::string out = run_checker(
      {"tshark", "-n", "-r", path, "-o", "ip.check_checksum:TRUE", "-o", "tcp.check_checksum:TRUE", "-o",
       "udp.check_checksum:TRUE", "-Y", "ip.checksum.status == 0 || tcp.checksum.status == 0 || udp.checksum.status == 0",
       "-T", "fields", "-e", "frame.number"});
  return out.find_first_not_of(" \n") == std::string::npos;
}

}  // namespace pcaptest
