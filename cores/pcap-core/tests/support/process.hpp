// Running external programs from tests: our own binary, and the independent checkers (capinfos, tshark,
// editcap, mergecap, qpdf, pdftotext, ...).
#pragma once

#include <string>
#include <vector>

namespace pcaptest {

struct ProcessOutput {
  std::string out;   // everything the program wrote on standard output
  std::string err;   // everything it wrote on standard error
  int status = -1;   // exit status, or 128 + signal number when a signal ended it
};

// Runs argv[0] (looked up on PATH when it has no slash) with the given arguments and standard input from
// /dev/null, and waits for it. stdin_text, when given, is written to its standard input instead.
ProcessOutput run_process(const std::vector<std::string>& argv, const std::string* stdin_text = nullptr);

// Runs an independent checker and fails the current test (ADD_FAILURE) when it exits non-zero.
// Returns its standard output.
std::string run_checker(const std::vector<std::string>& argv);

// The value of capinfos's "File type:" line for a file (for example "Wireshark/tcpdump/... - pcap"), or an
// empty text when capinfos does not recognise it. Checkers open non-capture files through other readers, so
// tests assert this line and not only the exit status.
std::string capinfos_file_type(const std::string& path);

// Asserts (EXPECT) that capinfos's "File type" line ends with " - <format>" for format "pcap", "nanosecond pcap"
// or "pcapng".
void expect_capinfos_format(const std::string& path, const std::string& format);

}  // namespace pcaptest
