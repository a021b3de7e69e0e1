// Sections: Exit status · Child process · Runner · Helpers.
#include "platform/process/process_runner.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/atomic_file.hpp"

// POSIX leaves this declaration to the program. Passing it to the spawn call gives the child this
// process's environment.
extern char** environ;

namespace platform {

using namespace tindral;

// [SECTION] Exit status

ExitStatus ExitStatus::from_wait_status(int status) noexcept {
  // At most one field is set: a program that ends with exit(3) gives code 3, one ended by SIGKILL
  // gives signal 9 and no code.
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  return s;
}

std::string exit_status_text(const ExitStatus& status) {
  if (status.code) return "Some(" + std::to_string(*status.code) + ")";
  return "None";
}

std::string os_error_with_code(int errnum) { return IoError::os(errnum).message; }

// [SECTION] Child process

ChildProcess::ChildProcess(ChildProcess&& o) noexcept
    : stdin_pipe(std::move(o.stdin_pipe)),
      stdout_pipe(std::move(o.stdout_pipe)),
      stderr_pipe(std::move(o.stderr_pipe)),
      pid_(o.pid_),
      status_(o.status_) {
  // The moved-from object loses the pid, so two objects never wait for or signal the same child.
  o.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
  if (this != &o) {
    stdin_pipe = std::move(o.stdin_pipe);
    stdout_pipe = std::move(o.stdout_pipe);
    stderr_pipe = std::move(o.stderr_pipe);
    pid_ = o.pid_;
    status_ = o.status_;
    o.pid_ = -1;
  }
  return *this;
}

Result<std::optional<ExitStatus>> ChildProcess::try_wait() {
  // The system hands out an exit status once, and a second waitpid would fail. The kept status
  // makes repeated calls give the same answer.
  if (status_) return status_;
  if (pid_ <= 0) return fail("process has no id", ErrorKind::Io);
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return fail(os_error_with_code(errno), ErrorKind::Io);
  // With WNOHANG, 0 means the child is still running: a success with an empty value, not an error.
  if (r == 0) return std::optional<ExitStatus>{};
  status_ = ExitStatus::from_wait_status(status);
  return status_;
}

// Blocks until the child ends and does not read its pipes. Piped output must be drained first,
// since a child stuck on a full pipe never exits.
Result<ExitStatus> ChildProcess::wait() {
  if (status_) return *status_;
  if (pid_ <= 0) return fail("process has no id", ErrorKind::Io);
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return fail(os_error_with_code(errno), ErrorKind::Io);
  status_ = ExitStatus::from_wait_status(status);
  return *status_;
}

Result<void> ChildProcess::signal(int signo) {
  // A reaped pid may already belong to another process: never signal it.
  if (status_ || pid_ <= 0) return fail("process has already exited", ErrorKind::Io);
  // A child that has exited but was not waited for still holds its pid, so the number cannot have
  // passed to another process yet.
  if (::kill(pid_, signo) != 0) return fail(os_error_with_code(errno), ErrorKind::Io);
  return {};
}

// Only sends the signal; the child must still be waited for to collect its status.
Result<void> ChildProcess::kill() { return signal(SIGKILL); }

// [SECTION] Runner

namespace {

// Owns a posix_spawn_file_actions_t.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

// Sets up one standard stream of the child: /dev/null, a pipe (the parent's end goes to parent_end) or the
// parent's own stream. Returns the child's end, which the parent closes after the spawn.
Result<Fd> plan_stdio(FileActions& fa, int target, Stdio mode, Fd& parent_end) {
  // An empty Fd with no file action leaves the child on the parent's stream.
  if (mode == Stdio::Inherit) return Fd();
  if (mode == Stdio::Null) {
    const int flags = target == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    if (posix_spawn_file_actions_addopen(&fa.actions, target, "/dev/null", flags, 0) != 0) {
      return fail(os_error_with_code(errno), ErrorKind::Io);
    }
    return Fd();
  }
  int fds[2];
  // Close-on-exec on both ends, so that a program started by another thread never inherits them; the dup2
  // below gives the child its own end without the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_with_code(errno), ErrorKind::Io);
  // Both ends get owners at once, so every later return closes whatever was not handed on.
  Fd read_end(fds[0]);
  Fd write_end(fds[1]);
  Fd child_end;
  if (target == STDIN_FILENO) {
    parent_end = std::move(write_end);
    child_end = std::move(read_end);
  } else {
    parent_end = std::move(read_end);
    child_end = std::move(write_end);
  }
  // This only records the dup2, which runs in the child during the spawn. The returned descriptor
  // must therefore stay open until the spawn call is over.
  if (posix_spawn_file_actions_adddup2(&fa.actions, child_end.get(), target) != 0) {
    return fail(os_error_with_code(errno), ErrorKind::Io);
  }
  return child_end;
}

}  // namespace

// The child's pipe ends live in in, out and err and close when this returns. If the parent kept
// its copies of the write ends, reading the child's output would never reach end of file.
Result<ChildProcess> ProcessRunner::spawn(const SpawnRequest& request) {
  if (request.program.empty()) return fail(os_error_with_code(ENOENT), ErrorKind::Io);
  FileActions fa;
  // Holds the parent's pipe ends until a pid exists; a failed spawn closes them with it.
  ChildProcess child;
  auto in = plan_stdio(fa, STDIN_FILENO, request.in, child.stdin_pipe);
  if (!in) return fail(in.error());
  auto out = plan_stdio(fa, STDOUT_FILENO, request.out, child.stdout_pipe);
  if (!out) return fail(out.error());
  auto err = plan_stdio(fa, STDERR_FILENO, request.err, child.stderr_pipe);
  if (!err) return fail(err.error());

  std::vector<char*> argv;
  // Room for the program name and the closing null: two arguments make four entries. The pointers
  // refer to the request's strings, which outlive the call.
  argv.reserve(request.args.size() + 2);
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const auto& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child starts with default signal dispositions and an empty mask, whatever this thread blocks.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, unlike a handled one, so these are reset by name.
  // With SIGPIPE ignored, a child would get write errors instead of ending when its reader goes
  // away.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  // A bare "zenity" is looked up on PATH, while "./zenity" or an absolute path is used as it
  // stands.
  const bool bare = request.program.find('/') == std::string::npos;
  const int rc = bare ? ::posix_spawnp(&pid, request.program.c_str(), &fa.actions, &attr, argv.data(), environ)
                      : ::posix_spawn(&pid, request.program.c_str(), &fa.actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  // The spawn functions return the error number themselves, so rc is used and not errno.
  if (rc != 0) return fail(os_error_with_code(rc), ErrorKind::Io);
  ChildProcess started(pid);
  started.stdin_pipe = std::move(child.stdin_pipe);
  started.stdout_pipe = std::move(child.stdout_pipe);
  started.stderr_pipe = std::move(child.stderr_pipe);
  return started;
}

ProcessRunner& system_process_runner() {
  static ProcessRunner runner;
  return runner;
}

// [SECTION] Helpers

std::string read_pipe_to_end(Fd& pipe) {
  std::string text;
  if (!pipe) return text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(pipe.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both end the loop, and the text read so far is returned. The
    // pipe is then closed, so a second call gives an empty string.
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  pipe.reset();
  return text;
}

Result<ProgramOutput> run_program(ProcessRunner& runner, std::string program, std::vector<std::string> args,
                                  Stdio out, Stdio err) {
  // Standard input is /dev/null, so a program that reads it meets end of file at once and does not
  // wait for the user.
  auto child = runner.spawn({std::move(program), std::move(args), Stdio::Null, out, err});
  if (!child) return fail(child.error());
  ProgramOutput result;
  // Drain both pipes together: a program that fills one while we block on the other would never end.
  std::string* sinks[2] = {&result.out, &result.err};
  Fd* pipes[2] = {&child->stdout_pipe, &child->stderr_pipe};
  for (;;) {
    pollfd fds[2];
    int map[2];
    nfds_t n = 0;
    // The poll list is rebuilt each round from the pipes still open. With only stderr left, it
    // sits in slot 0 and map[0] is 1, which leads back to the right pipe and sink.
    for (int i = 0; i < 2; ++i) {
      if (*pipes[i]) {
        fds[n] = {pipes[i]->get(), POLLIN, 0};
        map[n++] = i;
      }
    }
    // Reached when both pipes have closed, or at once when neither stream was piped.
    if (n == 0) break;
    const int r = ::poll(fds, n, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t k = 0; k < n; ++k) {
      // A closed writer may be reported as POLLHUP without POLLIN. Any event therefore leads to a
      // read, whose 0 closes the pipe; testing for POLLIN alone could spin forever.
      if (fds[k].revents == 0) continue;
      char buf[4096];
      const ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        pipes[map[k]]->reset();
      } else {
        sinks[map[k]]->append(buf, static_cast<std::size_t>(got));
      }
    }
  }
  // Waiting comes after the draining, when the child can no longer block on a full pipe.
  auto status = child->wait();
  if (!status) return fail(status.error());
  result.status = *status;
  return result;
}

void set_current_thread_name(const std::string& name) {
  // Linux allows 16 bytes with the closing null and rejects a longer name outright, so it is cut
  // to 15. "desktop-scheme" has 14 and stays whole.
  const std::string cut = name.substr(0, 15);
  ::pthread_setname_np(::pthread_self(), cut.c_str());
}

}  // namespace platform
