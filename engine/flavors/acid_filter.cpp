#include "engine/flavors/acid_filter.h"

#include "engine/flavors/warped_cutoff.h"

#include <algorithm>
#include <cmath>

namespace fe {
namespace {

// Feedback amount: 0 at PEAK 0, 0.9 at PEAK 1, rising slowly at first.
double FeedbackAmount(double peakNorm) {
  const double q = 1.0 - peakNorm * peakNorm * (0.8 * peakNorm + 0.2);
  return 0.9 * (1.0 - q * q);
}

} // namespace

// 20 Hz at TYPE 0 up to the cutoff at TYPE 1, exponentially; the cutoff counts as at least 21 Hz here.
double AcidFilter::HighPassHz() const {
  const double ln20 = std::log(20.0);
  return std::exp((std::log(std::max(cutoff, 21.0)) - ln20) * type + ln20);
}

double AcidFilter::LadderTarget() {
  if (!(cutoff == ladderTarget.cutoffHz && rate == ladderTarget.rateHz)) {
    ladderTarget = {cutoff, 0.0, rate, WarpedCutoff(cutoff, rate)};
  }
  return ladderTarget.g;
}

double AcidFilter::HighPassTarget() {
  if (!(cutoff == highPassTarget.cutoffHz && type == highPassTarget.typeNorm &&
        rate == highPassTarget.rateHz)) {
    highPassTarget = {cutoff, type, rate, WarpedCutoff(HighPassHz(), rate)};
  }
  return highPassTarget.g;
}

void AcidFilter::Reset() {
  state = AcidState<double>{};
  state.g = LadderTarget();
  state.k = FeedbackAmount(peak);
  state.gHigh = HighPassTarget();
  PrepareLadder(state);
}

void AcidFilter::Update() {
  state.gStep = RampIncrement(LadderTarget(), state.g, controlInterval);
  state.kStep = RampIncrement(FeedbackAmount(peak), state.k, controlInterval);
  state.gHighStep = RampIncrement(HighPassTarget(), state.gHigh, controlInterval);
  PrepareLadder(state);
}

} // namespace fe
