#pragma once

#include <cmath>

namespace fe {

// Removes DC from a flavor's output at the oversampled rate. Outputs below 1e-6 become exactly 0 so that
// silence never decays into denormal numbers.
struct DcBlocker {
  double x1 = 0;       // previous input
  double y1 = 0;       // previous output
  double coef = 0.999; // pole

  // The pole for a corner near 8 Hz at an oversampled rate.
  [[nodiscard]] static double CoefficientFor(double oversampledRateHz);

  void ClearState() {
    x1 = 0;
    y1 = 0;
  }

  [[nodiscard]] double Process(double x) {
    double y = x - x1 + coef * y1;
    if (std::fabs(y) < 1e-6) {
      y = 0;
    }
    x1 = x;
    y1 = y;
    return y;
  }
};

} // namespace fe
