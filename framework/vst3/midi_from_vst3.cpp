/*
 * Turns VST3 note events and the values of MIDI-controller parameters into three MIDI bytes.
 * Normalised values are clamped to 0..1, and non-finite ones become a fixed fallback. They are
 * then rounded onto the 7-bit or 14-bit range, while channel, pitch and controller numbers are
 * masked to their bit widths.
 */
#include "framework/vst3/midi_from_vst3.h"

#include <algorithm>
#include <cmath>

#include "framework/vst3/abi/ivsteditcontroller.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Example: 0.5 times 127 is 63.5, which lround takes to 64; NaN gives 0.
uint8 Scaled(double value, double top) {
  const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
  return static_cast<uint8>(std::lround(clamped * top));
}

uint8 Low7(int32 v) {
  return static_cast<uint8>(v & 0x7F);
}

} // namespace

std::optional<MidiBytes> MidiFromEvent(const Event& e) noexcept {
  switch (e.type) {
  case Event::kNoteOnEvent: {
    uint8 velocity = Scaled(e.noteOn.velocity, 127.0);
    // A velocity such as 0.003 scales to 0.381 and rounds to 0; it is raised to 1 so the message
    // stays a note-on.
    if (velocity == 0 && e.noteOn.velocity > 0.0f) {
      velocity = 1;
    }
    return MidiBytes{static_cast<uint8>(0x90 | Low7(e.noteOn.channel & 0x0F)), Low7(e.noteOn.pitch),
                     velocity};
  }
  case Event::kNoteOffEvent:
    return MidiBytes{static_cast<uint8>(0x80 | (e.noteOff.channel & 0x0F)), Low7(e.noteOff.pitch),
                     Scaled(e.noteOff.velocity, 127.0)};
  case Event::kPolyPressureEvent:
    return MidiBytes{static_cast<uint8>(0xA0 | (e.polyPressure.channel & 0x0F)), Low7(e.polyPressure.pitch),
                     Scaled(e.polyPressure.pressure, 127.0)};
  default:
    return std::nullopt;
  }
}

std::optional<MidiBytes> MidiFromController(int32 controller, double value) noexcept {
  if (controller >= 0 && controller < 128) {
    return MidiBytes{0xB0, static_cast<uint8>(controller), Scaled(value, 127.0)};
  }
  if (controller == kAfterTouch) {
    return MidiBytes{0xD0, Scaled(value, 127.0), 0};
  }
  if (controller == kPitchBend) {
    // A non-finite value centres at 0.5; 0.5 times 16383 rounds to 8192, sent as low 7 bits 0 and
    // then high 7 bits 64.
    const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.5;
    const auto bend = static_cast<int32>(std::lround(clamped * 16383.0));
    return MidiBytes{0xE0, Low7(bend), Low7(bend >> 7)};
  }
  return std::nullopt;
}

} // namespace iplug::vst3
