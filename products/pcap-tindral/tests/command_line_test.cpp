// Process-level checks of the built binary's command line: exact bytes on standard output and error, and
// the exit status.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "support/process.hpp"

namespace command_line_test {

namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status;
};

Outcome run_binary(const std::vector<std::string>& args) {
  std::vector<std::string> argv{TINDRAL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = pcaptest::run_process(argv);
  return {r.out, r.err, r.status};
}

TEST(CommandLine, VersionAndHelpPrintExactBytes) {
  auto v = run_binary({"--version"});
  EXPECT_EQ(v.out, "pcap-tindral 0.1.12\n");
  EXPECT_EQ(v.err, "");
  EXPECT_EQ(v.status, 0);

  auto h = run_binary({"--help"});
  EXPECT_EQ(h.out.size(), 122u);
  EXPECT_EQ(h.out,
            "PCAP Tindral\n\nUsage: pcap-tindral [<file.pcap|.pcapng|.cap> | --acceptance-smoke --output-dir <dir> | "
            "--version | --help]\n");
  EXPECT_EQ(h.status, 0);
}

TEST(CommandLine, MalformedAcceptanceFormsGiveTheUsageError) {
  const std::vector<std::vector<std::string>> forms = {
      {"--acceptance-smoke"},
      {"--acceptance-smoke", "--output-dir"},
      {"--acceptance-smoke", "--outdir", "x"},
      {"--acceptance-smoke", "--output-dir", "x", "extra"},
  };
  for (const auto& f : forms) {
    auto r = run_binary(f);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: \"Usage: pcap-tindral --acceptance-smoke --output-dir <existing-directory>\"\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(CommandLine, OtherFormsTakeTheWindowPath) {
  // Without a display the window forms end at once with the shell's start error, so no window opens on a
  // developer's desktop. Only this test's process sees the change.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  for (const auto& f : std::vector<std::vector<std::string>>{{"--version", "x"}, {"--help", "x"}, {}, {"a.pcap"}}) {
    auto r = run_binary(f);
    EXPECT_EQ(r.out, "");  // never the version or the usage
    EXPECT_EQ(r.err.rfind("Error: \"PCAP Tindral could not start: ", 0), 0u) << r.err;
    EXPECT_EQ(r.status, 1);
  }
}

}  // namespace

}  // namespace command_line_test
