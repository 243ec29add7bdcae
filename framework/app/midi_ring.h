#pragma once

// A fixed-size single-producer single-consumer queue of short MIDI messages between the MIDI input's
// thread and the audio callback: no locks and no allocation on either side; when full, new messages are
// dropped.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace iplug {

struct ShortMidi {
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
};

template <std::size_t Capacity>
class MidiRing {
  static_assert((Capacity & (Capacity - 1)) == 0, "capacity is a power of two");

public:
  // False when full (the message is dropped). Producer thread only.
  bool Push(const ShortMidi& message) {
    const std::size_t head = mHead.load(std::memory_order_relaxed);
    if (head - mTail.load(std::memory_order_acquire) >= Capacity) {
      return false;
    }
    mSlots[head & (Capacity - 1)] = message;
    mHead.store(head + 1, std::memory_order_release);
    return true;
  }

  // False when empty. Consumer thread only.
  bool Pop(ShortMidi& message) {
    const std::size_t tail = mTail.load(std::memory_order_relaxed);
    if (tail == mHead.load(std::memory_order_acquire)) {
      return false;
    }
    message = mSlots[tail & (Capacity - 1)];
    mTail.store(tail + 1, std::memory_order_release);
    return true;
  }

private:
  std::array<ShortMidi, Capacity> mSlots{};
  std::atomic<std::size_t> mHead{0};
  std::atomic<std::size_t> mTail{0};
};

} // namespace iplug
