#pragma once

#include "engine/lanes.h"

namespace fe {

// The [7/6] Pade approximant of tanh: equal to tanh to about 1e-12 at 1, and +-0.99999938 at +-4.97, so the
// hard limit beyond that point steps by less than 1e-6.
// The approximant is x * PadeTanhNumerator(x * x) / PadeTanhDenominator(x * x), evaluated in that order.
template <class T>
[[nodiscard]] inline T PadeTanhNumerator(T s) {
  return 135135.0 + s * (17325.0 + s * (378.0 + s));
}
template <class T>
[[nodiscard]] inline T PadeTanhDenominator(T s) {
  return 135135.0 + s * (62370.0 + s * (3150.0 + 28.0 * s));
}
template <class T>
[[nodiscard]] inline T PadeTanh(T x) {
  const T s = x * x;
  return x * PadeTanhNumerator(s) / PadeTanhDenominator(s);
}

// Inline because every shaper calls it per sample.
[[nodiscard]] inline double FastTanh(double x) {
  if (x < -4.97) {
    return -1.0;
  }
  if (x > 4.97) {
    return 1.0;
  }
  return PadeTanh(x);
}

// The same per lane. The approximant is computed for both lanes and the limits are selected only when a
// lane is beyond them: like the branches of the scalar form, this keeps the selects off the feedback loops'
// critical paths in the common case.
// Always inline: a call would make the caller save every lane register it holds around it, and the pair
// ticks hold their whole state in them.
[[nodiscard, gnu::always_inline]] inline Lanes FastTanh(Lanes x) {
  const Lanes pade = PadeTanh(x);
  const LaneMask below = x < -4.97;
  const LaneMask above = x > 4.97;
  if (!AnyLane(below || above)) [[likely]] {
    return pade;
  }
  return Select(below, -1.0, Select(above, 1.0, pade));
}

} // namespace fe
