#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/fd.hpp"

namespace fd_test {

namespace {

void on_signal(int) {}

// The writer feeds the pipe in small pieces while the reader is hit by a signal whose handler has no
// SA_RESTART, so the reader sees both EINTR and short reads; it must still return the whole buffer.
TEST(ReadExact, SurvivesInterruptsAndShortReads) {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  tindral::Fd rd(fds[0]), wr(fds[1]);
  std::vector<std::byte> expected(4096);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = std::byte(i * 7 + 3);

  const pthread_t reader = pthread_self();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (size_t off = 0; off < expected.size(); off += 37) {
      const size_t n = std::min<size_t>(37, expected.size() - off);
      ASSERT_EQ(::write(wr.get(), expected.data() + off, n), static_cast<ssize_t>(n));
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    while (!done.load()) {
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::byte> got(expected.size());
  auto r = tindral::read_exact(rd.get(), got);
  done = true;
  writer.join();
  sigaction(SIGUSR1, &old, nullptr);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(got, expected);
}

TEST(ReadExact, EndOfFileAndMissingFiles) {
  char path[] = "/tmp/tindral-fd-XXXXXX";
  int raw = mkstemp(path);
  ASSERT_GE(raw, 0);
  tindral::Fd f(raw);
  ASSERT_EQ(::write(f.get(), "abcdef", 6), 6);
  std::vector<std::byte> buf(4);
  ASSERT_TRUE(tindral::read_exact_at(f.get(), 2, buf));
  EXPECT_EQ(std::memcmp(buf.data(), "cdef", 4), 0);
  auto past = tindral::read_exact_at(f.get(), 4, buf);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().text(), "failed to fill whole buffer");
  EXPECT_EQ(past.error().kind, tindral::ErrorKind::Io);
  ::lseek(f.get(), 3, SEEK_SET);
  auto eof = tindral::read_exact(f.get(), buf);
  ASSERT_FALSE(eof);
  EXPECT_EQ(eof.error().text(), "failed to fill whole buffer");
  ::unlink(path);

  auto missing = tindral::open_read_only("/nonexistent/tindral/none.pcap");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "No such file or directory");
}

// Only a regular file opens, and nothing that is not one makes the open wait: a FIFO with no writer, a folder
// and a pipe under /dev/fd are refused with the caller's text. The regular file's descriptor reads blocking.
TEST(OpenReadOnly, RefusesAnythingButARegularFileWithoutWaiting) {
  char folder[] = "/tmp/tindral-fd-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const tindral::Fd pipe_read(ends[0]), pipe_write(ends[1]);
  for (const std::string& path : {fifo, std::string(folder), "/dev/fd/" + std::to_string(ends[0])}) {
    SCOPED_TRACE(path);
    auto opened = tindral::open_read_only(path, "no capture: " + path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(), "no capture: " + path);
    EXPECT_EQ(opened.error().kind, tindral::ErrorKind::Io);
    auto plain = tindral::open_regular_file(path);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), 0);
  }
  EXPECT_EQ(tindral::open_regular_file(fifo + "-missing").error(), ENOENT);

  const std::string regular = std::string(folder) + "/file";
  {
    const tindral::Fd out(::open(regular.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::write(out.get(), "abc", 3), 3);
  }
  auto file = tindral::open_read_only(regular);
  ASSERT_TRUE(file);
  EXPECT_EQ(::fcntl(file->get(), F_GETFL) & O_NONBLOCK, 0);
  std::vector<std::byte> buf(3);
  EXPECT_TRUE(tindral::read_exact(file->get(), buf));
  ::unlink(regular.c_str());
  ::unlink(fifo.c_str());
  ::rmdir(folder);
}

}  // namespace

}  // namespace fd_test
