#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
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

}  // namespace

}  // namespace fd_test
