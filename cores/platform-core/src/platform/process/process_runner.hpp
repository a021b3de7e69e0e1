// Outside programs: every program the application starts (the capture engine, pkexec, setcap, getcap,
// which, kill, the capture relay, the zenity file dialog) goes through one ProcessRunner. A program is always started from an
// argument vector with posix_spawn, never through a shell, so user text (an interface name, a capture
// filter) reaches it only as separate argv elements.
//
// Sections: Exit status · Child process · Runner · Helpers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/fd.hpp"
#include "base/result.hpp"

namespace platform {

// [SECTION] Exit status

// How a child ended: a normal exit with its code, or a signal (code absent).
struct ExitStatus {
  std::optional<int> code;  // exit code of a normal exit
  int signal = 0;           // the signal that ended it, 0 for a normal exit

  bool success() const noexcept { return code.has_value() && *code == 0; }
  static ExitStatus from_wait_status(int status) noexcept;
};

// The exit written as an optional value: "Some(1)" for exit code 1, "None" when a signal ended the process.
std::string exit_status_text(const ExitStatus& status);

// [SECTION] Child process

// One started program. Owns the parent's ends of its pipes. Dropping it closes the pipes but neither kills
// nor waits for the program (a capture engine handed to the reaper must outlive the handle that started it).
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(int pid) noexcept : pid_(pid) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& o) noexcept;
  ChildProcess& operator=(ChildProcess&& o) noexcept;
  ~ChildProcess() = default;

  int pid() const noexcept { return pid_; }
  // Asks without blocking whether the program has ended; the status once it has (and on every later call).
  // Fails with the OS text when waitpid fails.
  tindral::Result<std::optional<ExitStatus>> try_wait();
  // Waits until the program ends (retrying interrupted waits). Fails with the OS text.
  tindral::Result<ExitStatus> wait();
  // Sends SIGKILL. Fails (the OS text, or "process has already exited") after it was reaped or when the
  // signal is refused, for example by a program that now runs as root.
  tindral::Result<void> kill();
  // Sends any signal; the same failures as kill().
  tindral::Result<void> signal(int signo);

  tindral::Fd stdin_pipe;   // write end of its standard input, when piped
  tindral::Fd stdout_pipe;  // read end of its standard output, when piped
  tindral::Fd stderr_pipe;  // read end of its standard error, when piped

 private:
  int pid_ = -1;
  std::optional<ExitStatus> status_;
};

// [SECTION] Runner

enum class Stdio { Null, Pipe, Inherit };

struct SpawnRequest {
  std::string program;            // a path, or a bare name looked up on PATH
  std::vector<std::string> args;  // the arguments after argv[0]; argv[0] is the program
  Stdio in = Stdio::Null;
  Stdio out = Stdio::Null;
  Stdio err = Stdio::Null;
};

// Starts programs. The real runner uses posix_spawn (posix_spawnp for bare names); tests wrap it to record
// or redirect what is started.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts the program. Fails with the OS text followed by " (os error N)" when it cannot be started
  // (no such file, not executable, no pipes). Never waits for it.
  virtual tindral::Result<ChildProcess> spawn(const SpawnRequest& request);
};

// The process-wide real runner.
ProcessRunner& system_process_runner();

// [SECTION] Helpers

struct ProgramOutput {
  ExitStatus status;
  std::string out;  // standard output when it was piped
  std::string err;  // standard error when it was piped
};

// Starts the program with standard input null and the given output modes, reads its piped outputs to
// their ends (both at once, so neither pipe can fill up and stall it) and waits for it. Fails when it
// cannot be started or waited for.
tindral::Result<ProgramOutput> run_program(ProcessRunner& runner, std::string program, std::vector<std::string> args,
                                  Stdio out = Stdio::Pipe, Stdio err = Stdio::Pipe);

// Reads a pipe to its end (retrying interrupted reads) and closes it. A read error ends the text early.
std::string read_pipe_to_end(tindral::Fd& pipe);

// The system's message for errno followed by " (os error N)", the form in which system errors reach users.
std::string os_error_with_code(int errnum);

// Sets the calling thread's name, cut to the 15 bytes Linux keeps.
void set_current_thread_name(const std::string& name);

}  // namespace platform
