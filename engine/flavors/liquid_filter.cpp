/*
 * Sets the LIQUID ladder's control targets. Reset clears the stages and jumps the cutoff
 * coefficient and feedback to their targets, Update gives them per-sample steps toward those
 * targets, and both rebuild the TYPE mix weights that Tick reads.
 */
#include "engine/flavors/liquid_filter.h"

#include "engine/flavors/warped_cutoff.h"

#include <algorithm>

namespace fe {
namespace {

// Feedback amount: 0 at PEAK 0 up to 4.6 at PEAK 1, past the ladder's self-oscillation point of 4.
double FeedbackAmount(double peakNorm) {
  const double q = 1.0 - peakNorm * peakNorm * (0.4 * peakNorm + 0.6);
  return 4.6 * (1.0 - q * q);
}

} // namespace

void LiquidFilter::SetMixWeights() {
  const double x = 2.0 * type;
  if (x < 1.0) {
    mixWeights[0] = 0.0;
    mixWeights[1] = 2.0 * x;
    mixWeights[2] = -2.0 * x;
    mixWeights[3] = 0.0;
    mixWeights[4] = 1.0 - x;
    return;
  }
  // Above TYPE 0.5 the band-pass 2y0 − 2y1 turns toward u − 2y0 + y1, the two-pole high-pass
  // reached at TYPE 1.
  const double a = x - 1.0;
  mixWeights[0] = a;
  mixWeights[1] = 2.0 - 4.0 * a;
  mixWeights[2] = 3.0 * a - 2.0;
  mixWeights[3] = 0.0;
  mixWeights[4] = 0.0;
}

void LiquidFilter::Reset() {
  stageState.fill(0.0);
  feedbackGain = 1.0;
  g = WarpedCutoff(cutoff, rate);
  k = FeedbackAmount(peak);
  gStep = 0.0;
  kStep = 0.0;
  SetMixWeights();
}

void LiquidFilter::Update() {
  gStep = RampIncrement(WarpedCutoff(cutoff, rate, warpTan), g, controlInterval);
  kStep = RampIncrement(FeedbackAmount(peak), k, controlInterval);
  SetMixWeights();
}

} // namespace fe
