/*
 * Keeps the pending messages in one array between front and back, in offset order kept by
 * insertion. Consumed slots are reclaimed by moving the pending messages to the start.
 */
#include "plugin/midi_queue.h"

#include <algorithm>
#include <new>

MidiQueue::MidiQueue() : messages(new (std::nothrow) iplug::IMidiMsg[kGrowthStep]) {
  capacity = messages ? kGrowthStep : 0;
}

void MidiQueue::MovePendingToStart() {
  std::copy(messages.get() + front, messages.get() + back, messages.get());
  back -= front;
  front = 0;
}

bool MidiQueue::Grow() {
  // Steps of 512: capacity 0 grows to 512 and 512 grows to 1024. At 8192 the next step, 8704,
  // exceeds kMaxMessages, and Add drops the message.
  const int grown = (capacity / kGrowthStep + 1) * kGrowthStep;
  if (grown > kMaxMessages) {
    return false;
  }
  std::unique_ptr<iplug::IMidiMsg[]> larger(new (std::nothrow) iplug::IMidiMsg[grown]);
  if (!larger) {
    return false;
  }
  std::copy(messages.get() + front, messages.get() + back, larger.get());
  back -= front;
  front = 0;
  messages = std::move(larger);
  capacity = grown;
  return true;
}

bool MidiQueue::Add(const iplug::IMidiMsg& message) {
  // Compacting is tried before growing, so the array grows only when no slot has been consumed.
  if (back == capacity) {
    if (front > 0) {
      MovePendingToStart();
    } else if (!Grow()) {
      return false;
    }
  }
  iplug::IMidiMsg added = message;
  added.offset = std::max(added.offset, 0);
  int slot = back;
  // Strict > keeps equal offsets in arrival order.
  while (slot > front && messages[slot - 1].offset > added.offset) {
    messages[slot] = messages[slot - 1];
    --slot;
  }
  messages[slot] = added;
  ++back;
  return true;
}

void MidiQueue::ClampOffsets(int lastOffset) {
  for (int i = front; i < back; ++i) {
    messages[i].offset = std::min(messages[i].offset, lastOffset);
  }
}

void MidiQueue::Advance(int frames) {
  MovePendingToStart();
  for (int i = 0; i < back; ++i) {
    messages[i].offset -= frames;
  }
}
