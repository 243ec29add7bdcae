// The wake-up another thread sends to a loop: it makes the loop's descriptor readable once however often it
// is sent, and the loop's thread takes it once.
#include "framework/platform/wake_signal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

namespace {

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1;
}

TEST(WakeSignal, SendsFromAnotherThreadWakeTheLoopOnceUntilTaken) {
  platform::WakeSignal wake;
  ASSERT_GE(wake.Fd(), 0);
  EXPECT_FALSE(Readable(wake.Fd()));
  EXPECT_FALSE(wake.Take());

  int value = 0;
  std::thread sender([&] {
    value = 7; // what the sender wrote before sending is the taker's to read
    for (int i = 0; i < 3; ++i) {
      wake.Send();
    }
  });
  sender.join();
  EXPECT_TRUE(Readable(wake.Fd()));
  EXPECT_TRUE(wake.Take());
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(Readable(wake.Fd())) << "three sends, one wake-up, drained by the take";
  EXPECT_FALSE(wake.Take());

  wake.Send();
  EXPECT_TRUE(Readable(wake.Fd())) << "a send after a take wakes the loop again";
  EXPECT_TRUE(wake.Take());
}

} // namespace
