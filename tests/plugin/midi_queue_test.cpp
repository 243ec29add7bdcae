/*
 * Checks MidiQueue's growth, bound and order, then that a Tarragon never prepared for processing
 * holds its pending MIDI at the bound. The queue starts with 512 slots, is at 1024 after the 513th
 * add, stops at kMaxMessages, refuses adds beyond it, and reuses room freed by PopFront before
 * growing.
 */
#include <gtest/gtest.h>

#include "plugin/midi_queue.h"
#include "plugin/tarragon.h"

namespace {

TEST(MidiQueue, GrowsInStepsUpToItsBoundThenDrops) {
  MidiQueue queue;
  EXPECT_EQ(queue.Capacity(), 512);
  int accepted = 0;
  for (int i = 0; i < MidiQueue::kMaxMessages + 100; ++i) {
    accepted += queue.Add({i % 7, 0x90, 60, 1}) ? 1 : 0;
    // i == 512 is the 513th add, the first that no longer fits in 512 slots.
    if (i == 512) {
      EXPECT_EQ(queue.Capacity(), 1024);
    }
  }
  EXPECT_EQ(accepted, MidiQueue::kMaxMessages);
  EXPECT_EQ(queue.Capacity(), MidiQueue::kMaxMessages);
  int last = -1;
  // Offsets were added cycling 0 to 6, so nondecreasing fronts show the queue hands messages out
  // ordered by offset, not in arrival order.
  while (!queue.Empty()) {
    EXPECT_GE(queue.Front().offset, last);
    last = queue.Front().offset;
    queue.PopFront();
  }
}

TEST(MidiQueue, ConsumedRoomIsReusedBeforeGrowing) {
  MidiQueue queue;
  for (int i = 0; i < 512; ++i) {
    ASSERT_TRUE(queue.Add({i, 0x90, 60, 1}));
  }
  queue.PopFront();
  EXPECT_TRUE(queue.Add({600, 0x80, 60, 0}));
  EXPECT_EQ(queue.Capacity(), 512);
  EXPECT_EQ(queue.Size(), 512);
  EXPECT_EQ(queue.Front().offset, 1);
}

TEST(MidiQueue, UnpreparedPluginCannotGrowWithoutLimit) {
  Tarragon plugin{iplug::InstanceInfo{}};
  double left[64] = {};
  double right[64] = {};
  double* outputs[2] = {left, right};
  for (int block = 0; block < 40; ++block) {
    for (int i = 0; i < 1000; ++i) {
      plugin.QueueMidiMessage({i % 64, 0x90, 60, 100});
    }
    plugin.ProcessAudioBlock(nullptr, outputs, 64);
  }
  // Nothing is consumed before preparation; the queue stops at its bound instead of growing.
  EXPECT_EQ(plugin.PendingMidiMessages(), MidiQueue::kMaxMessages);
}

} // namespace
