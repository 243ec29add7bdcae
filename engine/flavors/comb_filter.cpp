#include "engine/flavors/comb_filter.h"

#include <numbers>

namespace fe {

// The lines are allocated here, with the instance, so that Reset can clear them in place and nothing
// on the audio thread ever allocates.
CombFilter::CombFilter() : lines(std::make_unique<DelayLines>()) {}

void CombFilter::ComputeCoefficients(bool now) {
  const double pitchHz = cutoff < 25.0 ? 25.0 : std::min(0.2 * rate, cutoff);

  // The loop's damping sits a decade above the pitch, but never below 3 kHz.
  double dampHz = 0.0;
  double dampWarpHz = 0.0;
  if (10.0 * pitchHz < 3000.0) {
    dampHz = 3000.0;
    dampWarpHz = std::min(0.49 * rate, 3000.0);
  } else {
    dampHz = std::min(0.45 * rate, 10.0 * pitchHz);
    dampWarpHz = dampHz < 1.0 ? 1.0 : std::min(0.49 * rate, dampHz);
  }
  const double dampT = std::tan(std::numbers::pi * dampWarpHz / rate);
  const double dampGTarget = dampT / (1.0 + dampT);

  const double feedbackTarget = 0.75 * std::pow(peak, 0.7) + 0.3;
  const double outGainTarget = 0.9 * std::sqrt(std::max(0.0625, 1.0 - feedbackTarget * feedbackTarget));
  // One period, less the low-pass's own delay at low frequencies, so the ring stays in tune.
  const double lineDelayTarget =
      std::clamp(rate / pitchHz - rate / (2.0 * std::numbers::pi * dampHz), 4.0, 32760.0);

  double allpassHz = 0.0;
  if (cutoff < 20.0) {
    allpassHz = std::min(0.49 * rate, 20.0);
  } else {
    const double m = std::min(0.45 * rate, cutoff);
    allpassHz = m < 1.0 ? 1.0 : std::min(0.49 * rate, m);
  }
  const double allpassV = std::tan(std::numbers::pi * allpassHz / rate);
  const double allpassGTarget = allpassV / (1.0 + allpassV);

  if (now) {
    state.lineDelay = lineDelayTarget;
    state.feedback = feedbackTarget;
    state.dampG = dampGTarget;
    state.allpassG = allpassGTarget;
    state.outGain = outGainTarget;
    steps.lineDelay = 0.0;
    steps.feedback = 0.0;
    steps.dampG = 0.0;
    steps.allpassG = 0.0;
    steps.outGain = 0.0;
    return;
  }
  steps.lineDelay = RampIncrement(lineDelayTarget, state.lineDelay, controlInterval);
  steps.feedback = RampIncrement(feedbackTarget, state.feedback, controlInterval);
  steps.dampG = RampIncrement(dampGTarget, state.dampG, controlInterval);
  steps.allpassG = RampIncrement(allpassGTarget, state.allpassG, controlInterval);
  steps.outGain = RampIncrement(outGainTarget, state.outGain, controlInterval);
}

void CombFilter::Reset() {
  lines->a.fill(0.0f);
  lines->b.fill(0.0f);
  linePos = 0;
  burstCount = 0;
  fadeCount = 0;
  burstLevel = 0.0;
  state = CombState<double>{};
  noiseState = 49329u;
  ComputeCoefficients(true);
}

void CombFilter::Update() {
  ComputeCoefficients(false);
}

void CombFilter::Strike(double amount) {
  burstCount = static_cast<int>(state.lineDelay);
  burstLevel = 0.6 * std::clamp(amount, 0.0, 1.0);
}

} // namespace fe
