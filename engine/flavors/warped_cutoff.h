#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fe {

// Bilinear pre-warp g = tan(pi * f / rate) of a zero-delay filter. Below 1 Hz the filter sits at 1 Hz, and
// the frequency stops at 0.49 of the rate, where the tangent is still far from its pole.
inline double WarpedCutoff(double cutoffHz, double rateHz) {
  const double limitedHz = cutoffHz < 1.0 ? 1.0 : std::min(0.49 * rateHz, cutoffHz);
  return std::tan(std::numbers::pi * limitedHz / rateHz);
}

} // namespace fe
