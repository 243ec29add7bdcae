#pragma once

#include <cmath>

namespace fe {

// Removes DC from a flavor's output at the oversampled rate. Outputs below kFlushBelow become exactly 0,
// so that silence settles on true zero instead of decaying into denormal numbers.
struct DcBlocker {
  // Flushing throws the blocker's memory away, and a tone can only rebuild it at its per-sample slope.
  // At 1e-6 a quiet bass tone (30 Hz at -60 dBFS, 4x oversampled) never climbs back out and turns to
  // digital silence; at 1e-10 (-200 dBFS) only signals far below audibility can be caught that way.
  static constexpr double kFlushBelow = 1e-10;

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
    if (std::fabs(y) < kFlushBelow) {
      y = 0;
    }
    x1 = x;
    y1 = y;
    return y;
  }
};

} // namespace fe
