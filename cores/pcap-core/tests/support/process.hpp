// Running external programs from tests: our own binary, and the independent checkers (capinfos, tshark,
// editcap, mergecap, qpdf, pdftotext, ...).
#pragma once

#include <string>
#include <vector>

#include "testing/process.hpp"

namespace pcaptest {

using tindraltest::ProcessOutput;
using tindraltest::run_process;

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

// tshark's verdict on a capture with IPv4, TCP and UDP checksum validation on: true when no packet has a bad one.
bool tshark_finds_no_bad_checksum(const std::string& path);

}  // namespace pcaptest
