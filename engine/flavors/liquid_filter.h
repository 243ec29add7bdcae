#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"
#include "engine/last_call_memo.h"

#include <array>

namespace fe {

// LIQUID: a four-stage linear ladder solved without delay; the only saturation sits in the resonance
// feedback, and the input gain rises with the resonance to hold the level. TYPE mixes the stage outputs
// from four-pole low-pass through two-pole band-pass to two-pole high-pass.
class LiquidFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorLiquid; // its place in FlavorClasses
  void Reset() override;
  double Tick(double x) override;
  void Update() override;

private:
  void SetMixWeights();

  std::array<double, 4> stageState{};
  double feedbackGain = 1.0;
  double g = 0.0;
  double gStep = 0.0;
  double k = 0.0;
  double kStep = 0.0;
  // Weights of the corrected input and of the four stage outputs.
  std::array<double, 5> mixWeights{0, 0, 0, 0, 1};
  // The control ticks' tangent: a settled cutoff asks for the same one again.
  LastCallMemo<memo_functions::Tan> warpTan;
};

inline double LiquidFilter::Tick(double x) {
  g += gStep;
  k += kStep;
  const double G = g / (1.0 + g);
  const double m = 1.0 - G;
  const double kNow = k;
  const double kr = kNow * feedbackGain;
  double s0 = stageState[0];
  double s1 = stageState[1];
  double s2 = stageState[2];
  double s3 = stageState[3];

  // What the fourth stage would output for zero input; the loop is then linear within the sample.
  const double G2 = G * G;
  const double S = s1 * m * G2 + s0 * m * G2 * G + s2 * m * G + s3 * m;
  const double u = ((0.85 * kNow + 1.0) * x - kr * S) / (G2 * G2 * kr + 1.0);

  double delta = (u - s0) * G;
  const double y0 = s0 + delta;
  s0 = y0 + delta;
  delta = (y0 - s1) * G;
  const double y1 = s1 + delta;
  s1 = y1 + delta;
  delta = (y1 - s2) * G;
  const double y2 = s2 + delta;
  s2 = y2 + delta;
  delta = (y2 - s3) * G;
  const double y3 = s3 + delta;
  s3 = y3 + delta;
  stageState[0] = s0;
  stageState[1] = s1;
  stageState[2] = s2;
  stageState[3] = s3;

  // The feedback saturation acts through its gain, one sample late.
  const double f = y3 * kNow;
  feedbackGain = (f > 1e-9 || f < -1e-9) ? 2.0 * FastTanh(0.5 * f) / f : 1.0;

  const std::array<double, 5>& w = mixWeights;
  return y0 * w[1] + u * w[0] + y1 * w[2] + y2 * w[3] + y3 * w[4];
}

} // namespace fe
