/*
 * ResonanceCurve maps PEAK to the ladder's feedback, and MixWeights maps TYPE to the stage
 * weights. TargetG caches the warped cutoff. Reset sets g and k directly, whereas Update gives
 * them per-sample steps over controlInterval; the weights switch at once.
 */
#include "engine/flavors/cream_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fe {

double CreamFilter::ResonanceCurve(double peakNorm) {
  const double p = peakNorm;
  // PEAK 0 gives q = 1 and feedback 0; PEAK 1 gives q = 0 and feedback 4.5 + 7.5 = 12, the b term
  // ramping in above 0.8.
  const double q = 1.0 - (0.48 * p + 0.52) * p * p;
  const double b = std::clamp((p - 0.8) / 0.2, 0.0, 1.0);
  return 4.5 * (1.0 - q * q) + 7.5 * b * b;
}

std::array<double, 5> CreamFilter::MixWeights(double typeNorm) {
  const double x = 2.0 * typeNorm;
  // TYPE 0 gives only stage 4. TYPE 0.5 gives {0, 0, 4, -8, 4}, reached from both branches. TYPE 1
  // gives {1, -4, 6, -4, 1}.
  if (x < 1.0) {
    return {0.0, 0.0, 4.0 * x, -8.0 * x, 1.0 + 3.0 * x};
  }
  const double a = x - 1.0;
  return {a, -4.0 * a, 4.0 + 2.0 * a, 4.0 * a - 8.0, 4.0 - 3.0 * a};
}

CreamFilter::OutputWeights<double> CreamFilter::WeightsFor(double typeNorm) {
  const std::array<double, 5> mix = MixWeights(typeNorm);
  return {mix[0], mix[1], mix[2], mix[3], mix[4]};
}

double CreamFilter::TargetG() {
  // The NaN initial values compare unequal, so the first call always computes the tangent.
  if (cutoff != gForCutoffHz || rate != gForRateHz) {
    gForCutoffHz = cutoff;
    gForRateHz = rate;
    const double f = cutoff < 1.0 ? 1.0 : std::min(0.49 * rate, cutoff);
    gTarget = std::tan(std::numbers::pi * f / rate);
  }
  return gTarget;
}

void CreamFilter::Reset() {
  ladder = LadderState<double>{};
  ladder.g = TargetG();
  ladder.k = ResonanceCurve(peak);
  weights = WeightsFor(type);
}

void CreamFilter::Update() {
  ladder.gStep = RampIncrement(TargetG(), ladder.g, controlInterval);
  ladder.kStep = RampIncrement(ResonanceCurve(peak), ladder.k, controlInterval);
  weights = WeightsFor(type);
}

} // namespace fe
