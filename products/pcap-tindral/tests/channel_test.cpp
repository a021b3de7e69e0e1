/*
 * Exercises a bounded channel from both ends: a full queue refuses try_send and holds back send,
 * while a closed receiver fails both. Values queued before the senders close are still received in
 * order, and only then does recv return nullopt.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "backend/channel.hpp"

namespace channel_test {

namespace {

using tindral::make_channel;
using tindral::SendStatus;

TEST(Channel, TrySendTellsFullFromDisconnected) {
  auto [tx, rx] = make_channel<int>(2);
  int v = 1;
  EXPECT_EQ(tx.try_send(v), SendStatus::Sent);
  v = 2;
  EXPECT_EQ(tx.try_send(v), SendStatus::Sent);
  v = 3;
  EXPECT_EQ(tx.try_send(v), SendStatus::Full);
  EXPECT_EQ(v, 3);  // handed back untouched
  EXPECT_EQ(rx.try_recv(), 1);
  rx.close();
  EXPECT_EQ(tx.try_send(v), SendStatus::Disconnected);
  EXPECT_FALSE(tx.send(4));
}

TEST(Channel, ReceiverDrainsQueuedValuesAfterTheSendersAreGone) {
  auto [tx, rx] = make_channel<std::string>(16);
  auto second = tx;
  ASSERT_TRUE(tx.send("a"));
  ASSERT_TRUE(second.send("b"));
  tx.close();
  second.close();
  EXPECT_EQ(rx.recv(), "a");
  EXPECT_EQ(rx.recv(), "b");
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_TRUE(rx.disconnected());
}

TEST(Channel, BlockingSendWaitsForRoom) {
  auto [tx, rx] = make_channel<int>(16);
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(tx.send(i));
  std::atomic<bool> sent{false};
  std::thread t([&, sender = std::move(tx)]() mutable {
    sender.send(16);
    sent = true;
  });
  // Gives the thread time to reach its send. A slow start cannot fail the next check, since the
  // flag then stays false anyway.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(sent.load());  // the seventeenth send waits
  EXPECT_EQ(rx.recv(), 0);
  // Receiving 0 freed one place, so the waiting send can finish; without that recv this join would
  // hang.
  t.join();
  EXPECT_TRUE(sent.load());
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(rx.recv(), i);
}

}  // namespace

}  // namespace channel_test
