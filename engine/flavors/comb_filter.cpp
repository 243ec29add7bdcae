/*
 * The delay lines are zeroed in place by Reset. Targets turns cutoff, PEAK and rate into five
 * coefficient targets and caches them. ComputeCoefficients either sets the state straight to those
 * targets (Reset) or stores per-sample steps toward them over controlInterval (Update). Strike
 * arms a noise burst as long as the present line delay.
 */
#include "engine/flavors/comb_filter.h"

#include <cstring>
#include <numbers>

namespace fe {

// The lines are allocated here, with the instance, so that Reset can clear them in place and nothing
// on the audio thread ever allocates.
CombFilter::CombFilter() : lines(std::make_unique<DelayLines>()) {}

const CombFilter::RampedCoefficients<double>& CombFilter::Targets() {
  const std::array<double, 3> inputs{cutoff, peak, rate};
  // The comparison is of bits, so the cached targets are reused only for inputs identical to the
  // last ones.
  if (targetsValid && std::memcmp(inputs.data(), targetsFor.data(), sizeof(inputs)) == 0) {
    return targets;
  }
  targetsFor = inputs;
  targetsValid = true;

  // The pitch is clamped to 25 Hz below and a fifth of the rate above.
  const double pitchHz = cutoff < 25.0 ? 25.0 : std::min(0.2 * rate, cutoff);

  // The loop's damping sits a decade above the pitch, but never below 3 kHz.
  double dampHz = 0.0;
  double dampWarpHz = 0.0;
  // A pitch of 200 Hz gives 2000 Hz, below the floor, so the damping sits at 3 kHz.
  if (10.0 * pitchHz < 3000.0) {
    dampHz = 3000.0;
    dampWarpHz = std::min(0.49 * rate, 3000.0);
  } else {
    dampHz = std::min(0.45 * rate, 10.0 * pitchHz);
    dampWarpHz = dampHz < 1.0 ? 1.0 : std::min(0.49 * rate, dampHz);
  }
  const double dampT = std::tan(std::numbers::pi * dampWarpHz / rate);
  const double dampGTarget = dampT / (1.0 + dampT);

  // The feedback runs from 0.3 at PEAK 0 to 1.05 at PEAK 1. The output gain's floor of 0.0625
  // under the root caps its fall at 0.9 * 0.25 = 0.225.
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

  targets = {lineDelayTarget, feedbackTarget, dampGTarget, allpassGTarget, outGainTarget};
  return targets;
}

void CombFilter::ComputeCoefficients(bool now) {
  const RampedCoefficients<double>& target = Targets();
  if (now) {
    state.lineDelay = target.lineDelay;
    state.feedback = target.feedback;
    state.dampG = target.dampG;
    state.allpassG = target.allpassG;
    state.outGain = target.outGain;
    // Zeroed steps keep the next ticks from ramping the values away again.
    steps = RampedCoefficients<double>{};
    return;
  }
  steps.lineDelay = RampIncrement(target.lineDelay, state.lineDelay, controlInterval);
  steps.feedback = RampIncrement(target.feedback, state.feedback, controlInterval);
  steps.dampG = RampIncrement(target.dampG, state.dampG, controlInterval);
  steps.allpassG = RampIncrement(target.allpassG, state.allpassG, controlInterval);
  steps.outGain = RampIncrement(target.outGain, state.outGain, controlInterval);
}

void CombFilter::Reset() {
  lines->a.fill(0.0f);
  lines->b.fill(0.0f);
  linePos = 0;
  burstCount = 0;
  fadeCount = 0;
  burstLevel = 0.0;
  state = CombState<double>{};
  // Restoring the seed makes each Reset replay the same noise sequence.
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
