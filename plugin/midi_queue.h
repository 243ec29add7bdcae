#pragma once

// Pending MIDI messages ordered by sample offset (equal offsets in arrival order). Room for 512 messages
// at first, growing by 512 when full, up to kMaxMessages; a message beyond that is dropped, so a host that
// sends MIDI while processing has not been prepared (nothing is consumed then) cannot make it grow without
// limit. Audio thread only.

#include <memory>

#include "framework/core/imidimsg.h"

class MidiQueue {
public:
  static constexpr int kGrowthStep = 512;
  static constexpr int kMaxMessages = 16 * kGrowthStep;

  // Room for kGrowthStep messages; if that allocation fails the queue starts with none and grows later.
  MidiQueue();

  // Inserts in offset order; a negative offset counts as 0. False when the message was dropped.
  bool Add(const iplug::IMidiMsg& message);

  [[nodiscard]] bool Empty() const { return front == back; }
  [[nodiscard]] int Size() const { return back - front; }
  [[nodiscard]] int Capacity() const { return capacity; }
  [[nodiscard]] const iplug::IMidiMsg& Front() const { return messages[front]; }
  void PopFront() { ++front; }

  // Moves every pending offset above lastOffset down to it, so that nothing waits beyond the block.
  void ClampOffsets(int lastOffset);
  // Drops the consumed messages and makes the pending offsets relative to the next chunk of frames.
  void Advance(int frames);

private:
  void MovePendingToStart();
  [[nodiscard]] bool Grow();

  std::unique_ptr<iplug::IMidiMsg[]> messages;
  int capacity = 0;
  int front = 0;
  int back = 0;
};
