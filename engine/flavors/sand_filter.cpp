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
  state = SvfState<double>{};
  state.g = WarpedCutoff(cutoff, rate);
  state.damping = DampingFor(peak);
}

void SandFilter::Update() {
  state.gStep = RampIncrement(WarpedCutoff(cutoff, rate), state.g, controlInterval);
  state.dampingStep = RampIncrement(DampingFor(peak), state.damping, controlInterval);
}

} // namespace fe
