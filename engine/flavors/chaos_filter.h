#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"

#include <array>
#include <cmath>

namespace fe {

// CHAOS: a two-pole state-variable filter with soft-limited integrators whose damping turns negative at
// high PEAK, so that it oscillates by itself, and grows with the signal level. BITE deepens the negative
// damping, lowers the PEAK where it starts and makes the drive shaper clip earlier. TYPE fades from
// low-pass to band-pass. It needs 4x oversampling.
class ChaosFilter final : public Flavor {
public:
  ChaosFilter();

  void Reset() override;
  double Tick(double x) override;
  void Update() override;
  void SetParam(int id, double value) override;
  [[nodiscard]] const char* Name() const override { return "CHAOS"; }
  // Slope 1 at the origin whatever BITE is; the ceiling falls from 1 (BITE 0) to 1/3 (BITE 1).
  [[nodiscard]] double Shape(double x) override {
    const double steepness = 1.0 + 2.0 * bite;
    return FastTanh(steepness * x) / steepness;
  }
  [[nodiscard]] int MinOversampling() const override { return 4; }
  void OnControlIntervalChanged() override;

private:
  struct Integrator {
    double state = 0.0;
    // Limited over unlimited value of the last output: the gain that solves the loop at the next sample.
    double ratio = 1.0;

    // Trapezoidal integrator whose output is held below 0.55 in magnitude by y = c / (1 + (c/0.55)^8)^(1/8),
    // the eighth root taken as three square roots.
    double Step(double v, double gain) {
      const double a = v * gain;
      const double c = a + state;
      const double w = c / 0.55;
      const double w2 = w * w;
      const double w4 = w2 * w2;
      const double y = c / std::sqrt(std::sqrt(std::sqrt(1.0 + w4 * w4)));
      ratio = (c > 1e-9 || c < -1e-9) ? y / c : 1.0;
      state = y + a;
      return y;
    }
  };

  // Per-control-tick step of a 5 ms one-pole smoothing of BITE.
  double BiteCoefficient() const;
  double ResonanceExcess() const;
  double WarpedCutoffNow() const;
  double DampingNow() const;
  double BandWeight() const;

  std::array<Integrator, 2> integrator{};
  double biteTarget = 0.0;
  double bite = 0.0;
  double biteCoef = 0.0;
  double levelDamping = 1.0;
  double g = 0.0;
  double gStep = 0.0;
  double damping = 0.0;
  double dampingStep = 0.0;
  double bandMix = 0.0;
  double bandMixStep = 0.0;
};

inline double ChaosFilter::Tick(double x) {
  damping += dampingStep;
  g += gStep;
  bandMix += bandMixStep;
  const double gNow = g;
  const double D = damping * levelDamping;
  const double gr1 = gNow * integrator[0].ratio;
  const double gr2 = gNow * integrator[1].ratio;

  const double h = (x - (D + gr2) * integrator[0].state - integrator[1].state) / (D * gr1 + 1.0 + gr2 * gr1);
  const double band = integrator[0].Step(h, gNow);
  const double low = integrator[1].Step(band, gNow);

  // The damping grows with the band-pass level, by at most 30 %. The limiter keeps |band| below 0.55, so in
  // practice the factor stays under 1.09.
  levelDamping = 0.3 * (band * band < 1.0 ? band * band : 1.0) + 1.0;
  return (1.0 - bandMix) * low + bandMix * band;
}

} // namespace fe
