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

void SandFilter::Reset() {
  stageState[0] = 0.0;
  stageState[1] = 0.0;
  stageGain[0] = 1.0;
  stageGain[1] = 1.0;
  g = WarpedCutoff(cutoff, rate);
  damping = DampingFor(peak);
  gStep = 0.0;
  dampingStep = 0.0;
}

void SandFilter::Update() {
  gStep = RampIncrement(WarpedCutoff(cutoff, rate), g, controlInterval);
  dampingStep = RampIncrement(DampingFor(peak), damping, controlInterval);
}

} // namespace fe
