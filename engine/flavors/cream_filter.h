#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"

#include <array>
#include <cmath>

namespace fe {

// CREAM: a four-stage zero-delay-feedback ladder with saturating stage inputs and resonance fed back
// around all four stages; TYPE morphs the output from four-pole low-pass through band-pass to four-pole
// high-pass by mixing the stage outputs.
class CreamFilter final : public Flavor {
public:
  void Reset() override;
  double Tick(double x) override;
  void Update() override;
  [[nodiscard]] const char* Name() const override { return "CREAM"; }

  // Feedback amount for a resonance of 0..1: 0 at 0, 12 at 1, steep above 0.8 so the ladder sings.
  [[nodiscard]] static double ResonanceCurve(double peakNorm);
  // Output weights of (input, stage 1..4) for a TYPE of 0..1.
  [[nodiscard]] static std::array<double, 5> MixWeights(double typeNorm);

private:
  [[nodiscard]] double Warp(double cutoffHz) const;

  std::array<double, 4> stageState{};
  std::array<double, 4> stageGain{1, 1, 1, 1};
  double g = 0;
  double gStep = 0;
  double k = 0;
  double kStep = 0;
  std::array<double, 5> mixWeights{0, 0, 0, 0, 1};
};

// Inline so the block renderer, which calls the concrete class, can fold it into its per-sample loop.
inline double CreamFilter::Tick(double x) {
  k += kStep;
  g += gStep;
  const double bigG = g / (1.0 + g);
  const double m = 1.0 - bigG;
  const double r0 = stageGain[0];
  const double r1 = stageGain[1];
  const double r2 = stageGain[2];
  const double r3 = stageGain[3];
  const double s0 = stageState[0];
  const double s1 = stageState[1];
  const double s2 = stageState[2];
  const double s3 = stageState[3];

  // Output of the fourth stage for zero input, through the linearised stage gains.
  const double zeroInputOut = (bigG * r2) * (bigG * r1) * (bigG * r3) * (s0 * m) +
                              s1 * m * (bigG * r3) * (bigG * r2) + s2 * m * (bigG * r3) + s3 * m;
  const double u = (x - k * zeroInputOut) / ((bigG * r0) * k * (bigG * r1) * (bigG * r2) * (bigG * r3) + 1.0);

  std::array<double, 4> y{};
  double v = u;
  for (std::size_t i = 0; i < 4; ++i) {
    const double t = FastTanh(v);
    stageGain[i] = std::fabs(v) > 1e-9 ? t / v : 1.0;
    const double delta = (t - stageState[i]) * bigG;
    y[i] = stageState[i] + delta;
    stageState[i] = y[i] + delta;
    v = y[i];
  }
  const std::array<double, 5>& w = mixWeights;
  return y[0] * w[1] + u * w[0] + y[1] * w[2] + y[2] * w[3] + y[3] * w[4];
}

} // namespace fe
