#pragma once

// One MIDI message with its sample offset in the block it belongs to.

#include <cstdint>

namespace iplug {

struct IMidiMsg {
  std::int32_t offset = 0; // sample offset within the coming block
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;

  // The message kind: the status byte's upper four bits when they are 8..14 (note off .. pitch bend),
  // else 0. Any thread.
  [[nodiscard]] constexpr int Kind() const {
    const int kind = status >> 4;
    return kind >= 8 && kind <= 14 ? kind : 0;
  }

  // The MIDI channel 0..15. Any thread.
  [[nodiscard]] constexpr int Channel() const { return status & 0x0F; }
};

static_assert(sizeof(IMidiMsg) == 8, "a MIDI message is 8 bytes: offset, status, two data bytes");

inline constexpr int kMidiNoteOff = 8;
inline constexpr int kMidiNoteOn = 9;

} // namespace iplug
