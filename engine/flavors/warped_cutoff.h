#pragma once

#include "engine/last_call_memo.h"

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

// The same through a tangent that keeps its last result, for control ticks that see a settled cutoff.
inline double WarpedCutoff(double cutoffHz, double rateHz, LastCallMemo<memo_functions::Tan>& tan) {
  const double limitedHz = cutoffHz < 1.0 ? 1.0 : std::min(0.49 * rateHz, cutoffHz);
  return tan(std::numbers::pi * limitedHz / rateHz);
}

} // namespace fe
