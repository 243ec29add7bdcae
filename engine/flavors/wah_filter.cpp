/*
 * Turns cutoff, PEAK and rate into the coefficients Tick uses: Reset jumps to them with cleared
 * state, Update ramps toward them over one control interval.
 */
#include "engine/flavors/wah_filter.h"

#include <numbers>

namespace fe {

void WahFilter::ComputeCoefficients(bool now) {
  Targets& targets = lastTargets;
  // Recomputed only when an input changed; the initial NaN cutoff never compares equal, forcing
  // the first computation. PEAK 1 gives damping 1/14 and band gain 14^0.25, about 1.93.
  if (!(targets.cutoff == cutoff && targets.peak == peak && targets.rate == rate)) {
    const double warpHz = cutoff < 1.0 ? 1.0 : std::min(0.49 * rate, cutoff);
    const double dampingTarget = 1.0 / (12.5 * std::pow(peak, 1.3) + 1.5);
    // Narrow bands sound thin at unity peak gain; lift them back by damping^-1/4.
    targets = {cutoff,        peak,
               rate,          std::tan(std::numbers::pi * warpHz / rate),
               dampingTarget, std::pow(dampingTarget, -0.25)};
  }
  const double gTarget = targets.g;
  const double dampingTarget = targets.damping;
  const double bandGainTarget = targets.bandGain;

  // Zero steps hold the values fixed.
  if (now) {
    g = gTarget;
    damping = dampingTarget;
    bandGain = bandGainTarget;
    gStep = 0.0;
    dampingStep = 0.0;
    bandGainStep = 0.0;
    return;
  }
  gStep = RampIncrement(gTarget, g, controlInterval);
  dampingStep = RampIncrement(dampingTarget, damping, controlInterval);
  bandGainStep = RampIncrement(bandGainTarget, bandGain, controlInterval);
}

void WahFilter::Reset() {
  bandState = 0.0;
  lowState = 0.0;
  level = 0.0;
  ComputeCoefficients(true);
}

void WahFilter::Update() {
  ComputeCoefficients(false);
}

} // namespace fe
