/*
 * Computes the DC blocker's pole, 1 − 16π/rate, kept within 0 and 0.999999.
 */
#include "engine/dc_blocker.h"

#include <algorithm>
#include <numbers>

namespace fe {

double DcBlocker::CoefficientFor(double oversampledRateHz) {
  return std::clamp(1.0 - 16.0 * std::numbers::pi / oversampledRateHz, 0.0, 0.999999);
}

} // namespace fe
