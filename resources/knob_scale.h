#pragma once

// The scale printed on every knob sprite, in fractions of a sprite cell: the art generator prints it, and
// the editor keeps the scale marks clear of it, so the two must read this one description.

namespace res {

// The knob's radius: the editor shows a knob of radius r in a sprite cell r / kKnobRadius wide.
inline constexpr double kKnobRadius = 0.43;

// 21 ticks 13.5 degrees apart over the knob's 270 degrees, from -135 degrees (straight up is 0): every
// other one long, starting with the first, and all with round ends.
inline constexpr int kKnobTickCount = 21;
inline constexpr double kKnobTickFirstDegrees = -135.0;
inline constexpr double kKnobTickStepDegrees = 13.5;
inline constexpr double kKnobTickInner = 0.445;
inline constexpr double kKnobLongTickOuter = 0.485;
inline constexpr double kKnobShortTickOuter = 0.468;
inline constexpr double kKnobLongTickWidth = 0.016;
inline constexpr double kKnobShortTickWidth = 0.010;

inline constexpr bool KnobTickIsLong(int tick) {
  return tick % 2 == 0;
}

} // namespace res
