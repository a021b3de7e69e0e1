// Running an outside program from a test: our own binaries and the independent checkers (capinfos, tshark,
// editcap, qpdf, pdftotext, ...), always from an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace tindraltest {

struct ProcessOutput {
  std::string out;   // everything the program wrote on standard output
  std::string err;   // everything it wrote on standard error
  int status = -1;   // exit status, or 128 + signal number when a signal ended it
};

// Runs argv[0] (looked up on PATH when it has no slash) with the given arguments and standard input from
// /dev/null, and waits for it. stdin_text, when given, is written to its standard input instead.
ProcessOutput run_process(const std::vector<std::string>& argv, const std::string* stdin_text = nullptr);

}  // namespace tindraltest
