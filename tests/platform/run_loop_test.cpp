// Timers on the headless loop's virtual clock, and timers that keep firing inside nested modal loops.
#include "framework/platform/headless.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::HeadlessSystem;

TEST(RunLoop, TimersFireAtTheirIntervalsOnTheVirtualClockAndStopWhenRemoved) {
  HeadlessSystem sys;
  auto& loop = sys.Loop();
  const auto start = loop.Now();
  std::vector<long long> fast, slow;
  const auto at = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(loop.Now() - start).count();
  };
  const platform::TimerId fastId = loop.AddTimer(16ms, [&] { fast.push_back(at()); });
  loop.AddTimer(20ms, [&] { slow.push_back(at()); });
  loop.AdvanceBy(50ms);
  EXPECT_EQ(fast, (std::vector<long long>{16, 32, 48}));
  EXPECT_EQ(slow, (std::vector<long long>{20, 40}));
  loop.RemoveTimer(fastId);
  loop.AdvanceBy(50ms);
  EXPECT_EQ(fast.size(), 3u);
  EXPECT_EQ(slow.size(), 5u);
}

TEST(RunLoop, ModalLoopsKeepServingTimersAndNestedTicksReenterTheSameTimer) {
  HeadlessSystem sys;
  auto& loop = sys.Loop();
  int ticks = 0;
  int depth = 0;
  int maxDepth = 0;
  bool modalDone = false;
  std::vector<int> depths;
  // A driver-like tick: its third tick "sends input" that opens a modal loop (a dialog) which then runs
  // until a later nested tick closes it.
  loop.AddTimer(16ms, [&] {
    ++depth;
    ++ticks;
    depths.push_back(depth);
    maxDepth = std::max(maxDepth, depth);
    if (ticks == 3) {
      EXPECT_TRUE(loop.RunModal([&] { return modalDone; }));
    } else if (ticks == 6) {
      modalDone = true;
    }
    --depth;
  });
  loop.AdvanceBy(48ms);
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(maxDepth, 2);
  EXPECT_EQ(depths, (std::vector<int>{1, 1, 1, 2, 2, 2}));

  // A modal loop with nothing to wait for gives up instead of hanging.
  HeadlessSystem idle;
  EXPECT_FALSE(idle.Loop().RunModal([] { return false; }));
}

TEST(RunLoop, TimerRemovedByItsOwnCallbackInsideANestedLoopNeverFiresAgain) {
  HeadlessSystem sys;
  auto& loop = sys.Loop();
  int outer = 0, inner = 0;
  platform::TimerId self = 0;
  self = loop.AddTimer(10ms, [&] {
    ++inner;
    loop.RemoveTimer(self);
  });
  loop.AddTimer(5ms, [&] {
    if (++outer == 1) {
      (void)loop.RunModal([&] { return inner > 0; });
    }
  });
  loop.AdvanceBy(100ms);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(outer, 20);
}

} // namespace
