/*
 * Supplies the SAND filter's coefficient targets: Reset clears the state and starts at them, and
 * Update sets per-sample steps toward them.
 */
#include "engine/flavors/sand_filter.h"

#include "engine/flavors/warped_cutoff.h"

#include <algorithm>
#include <cmath>

namespace fe {
namespace {

// 1.4 (just under Butterworth, no peak) at PEAK 0 down to 0.035 (a sharp peak) at PEAK 1.
double DampingFor(double peakNorm) {
  const double curve = std::pow(peakNorm, 1.8);
  return 1.4 * (1.0 - curve) + 0.035 * curve;
}

} // namespace

double SandFilter::TargetG() {
  // The cached inputs start as NaN, which equals nothing, so the first call computes; after that
  // an unchanged cutoff and rate reuse gTarget without a tangent.
  if (cutoff != gForCutoffHz || rate != gForRateHz) {
    gForCutoffHz = cutoff;
    gForRateHz = rate;
    gTarget = WarpedCutoff(cutoff, rate);
  }
  return gTarget;
}

double SandFilter::TargetDamping() {
  if (peak != dampingForPeak) {
    dampingForPeak = peak;
    dampingTarget = DampingFor(peak);
  }
  return dampingTarget;
}

void SandFilter::Reset() {
  state = SvfState<double>{};
  state.g = TargetG();
  state.damping = TargetDamping();
}

void SandFilter::Update() {
  state.gStep = RampIncrement(TargetG(), state.g, controlInterval);
  state.dampingStep = RampIncrement(TargetDamping(), state.damping, controlInterval);
}

} // namespace fe
