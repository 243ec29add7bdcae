#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"

#include <algorithm>
#include <array>

namespace fe {

// SAND: a two-pole state-variable filter solved without delay whose integrators take their input through a
// slightly off-centre saturation, so that a driven filter adds mild even harmonics. TYPE fades from
// low-pass through notch to high-pass.
class SandFilter final : public Flavor {
public:
  void Reset() override;
  double Tick(double x) override;
  void Update() override;
  [[nodiscard]] const char* Name() const override { return "SAND"; }
  [[nodiscard]] double Shape(double x) override { return Bias(x); }
  [[nodiscard]] bool ClassFlag() const override { return false; }

  // tanh curve whose centre is moved by 0.0125, shifted back so that it passes through 0 exactly.
  static double Bias(double v) {
    constexpr double kSlope = 1.5;
    constexpr double kOffset = 0.0125;
    return FastTanh(kSlope * (v + kOffset)) / kSlope - FastTanh(kSlope * kOffset) / kSlope;
  }

private:
  std::array<double, 2> stageState{};
  std::array<double, 2> stageGain{1, 1};
  double g = 0.0;
  double gStep = 0.0;
  double damping = 0.0;
  double dampingStep = 0.0;
};

inline double SandFilter::Tick(double x) {
  damping += dampingStep;
  g += gStep;
  const double D = damping;
  const double gNow = g;
  double s0 = stageState[0];
  double s1 = stageState[1];
  const double gr0 = gNow * stageGain[0];
  const double gr1 = gNow * stageGain[1];

  // The loop is solved with each integrator's saturation replaced by its gain at the previous sample.
  const double h = (x - (D + gr1) * s0 - s1) / (D * gr0 + 1.0 + gr1 * gr0);
  const double a = Bias(h);
  const double band = a * gNow + s0;
  s0 = 2.0 * band - s0;
  const double b = Bias(band);
  const double low = b * gNow + s1;
  s1 = 2.0 * low - s1;
  stageState[0] = s0;
  stageState[1] = s1;
  stageGain[0] = (h > 1e-9 || h < -1e-9) ? a / h : 1.0;
  stageGain[1] = (band > 1e-9 || band < -1e-9) ? b / band : 1.0;

  const double highWeight = std::min(1.0, 2.0 * type);
  const double lowWeight = std::min(1.0, 2.0 * (1.0 - type));
  return (x - D * band - low) * highWeight + lowWeight * low;
}

} // namespace fe
