#pragma once

#include <cmath>

namespace fe {

// The coefficient of a one-pole smoother with time constant timeSeconds, stepped at rateHz:
// s += (target - s) * coefficient.
[[nodiscard]] inline double OnePoleCoef(double timeSeconds, double rateHz) {
  return 1.0 - std::exp(-1.0 / (timeSeconds * rateHz));
}

} // namespace fe
