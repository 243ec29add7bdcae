// Turns what a VST3 host sends (note events, values of the MIDI-controller parameters) into MIDI bytes.
#pragma once

#include <optional>

#include "framework/vst3/abi/ivstevents.h"

namespace iplug::vst3 {

struct MidiBytes {
  Steinberg::uint8 status;
  Steinberg::uint8 data1;
  Steinberg::uint8 data2;
};

// The MIDI-controller parameters: controllers 0-127, channel aftertouch and pitch bend of channel 1.
inline constexpr Steinberg::int32 kMidiControllerCount = 130;

// Any thread. Note-on, note-off and poly pressure become their MIDI messages; other events none.
// A note-on velocity above 0 never rounds to 0, which would turn it into a note-off.
[[nodiscard]] std::optional<MidiBytes> MidiFromEvent(const Steinberg::Vst::Event& e) noexcept;

// Any thread. The message for controller `controller` (0-127, kAfterTouch or kPitchBend) at the
// normalised value `value` (clamped to 0..1); none for other controller numbers.
[[nodiscard]] std::optional<MidiBytes> MidiFromController(Steinberg::int32 controller, double value) noexcept;

} // namespace iplug::vst3
