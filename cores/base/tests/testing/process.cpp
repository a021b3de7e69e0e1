/*
 * Runs a program over three pipes: its input is written first, then its output and error are
 * drained together until both end, and only then is it reaped. When the pipes cannot be made,
 * nothing runs and status stays -1.
 */
#include "testing/process.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tindraltest {

ProcessOutput run_process(const std::vector<std::string>& argv, const std::string* stdin_text) {
  ProcessOutput result;
  int out[2], err[2], in[2];
  // Close-on-exec drops the child's spare pipe ends; copies made by dup2 lack the flag, so 0, 1
  // and 2 survive.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    if (stdin_text) {
      dup2(in[0], 0);
    } else {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // If the parent kept these write ends, the reads below would never see end of file.
  close(out[1]);
  close(err[1]);
  close(in[0]);
  if (stdin_text) {
    // A child that stops reading early then causes EPIPE, which ends the loop, instead of a signal
    // that kills this process.
    signal(SIGPIPE, SIG_IGN);
    size_t off = 0;
    while (off < stdin_text->size()) {
      ssize_t n = write(in[1], stdin_text->data() + off, stdin_text->size() - off);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
  }
  close(in[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buf[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll ignores negative descriptors, so the other stream goes on alone.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace tindraltest
