/*
 * Computes TWIN's control targets for both filters and their mix. ComputeTargets picks single or
 * dual mode and passes each tangent, power and power of two through a Recalled member that reruns
 * it only when its arguments change. Reset zeroes the integrators and band history and jumps every
 * ramped value, while Update sets the per-sample increments that Tick adds.
 */
#include "engine/flavors/twin_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fe {
namespace {

double WarpTwin(double freqHz, double rate) {
  // Clamps to 20 Hz–20 kHz, then below 0.49 of the rate, keeping the tangent's angle under π/2.
  const double limitedHz = std::min(0.49 * rate, std::clamp(freqHz, 20.0, 20000.0));
  return std::tan(std::numbers::pi * limitedHz / rate);
}

// 2 at resonance 0, -0.04 at resonance 1.
double BaseDamping(double resonance) {
  // Resonance 0.25 gives 2 × (1 − 1.02 × 0.5) = 0.98.
  return 2.0 * (1.0 - 1.02 * std::pow(resonance, 0.5));
}

// B's cutoff over A's in single mode: 2.5 * PEAK octaves.
double OctaveRatio(double peakNorm) {
  return std::exp2(2.5 * peakNorm);
}

} // namespace

TwinFilter::Targets TwinFilter::ComputeTargets() {
  if (!dual) {
    // Single mode shares damping and type between A and B, with an even balance and no spread.
    const double damp = recallDampA.Of(BaseDamping, peak);
    const double octaveRatio = recallOctaveRatio.Of(OctaveRatio, peak);
    return {recallWarpA.Of(WarpTwin, cutoff, rate),
            recallWarpB.Of(WarpTwin, cutoff * octaveRatio, rate),
            damp,
            damp,
            type,
            type,
            0.5,
            0.0};
  }
  // Modulation of the main cutoff moves both dual cutoffs by the same ratio.
  const double modulationRatio = cutoff / std::max(mainCutoff, 20.0);
  // Example: CUTOFF 1200 Hz modulated down to 600 Hz halves both cutoffs, so 600 and 1800 Hz
  // become 300 and 900 Hz.
  return {recallWarpA.Of(WarpTwin, cutoffA * modulationRatio, rate),
          recallWarpB.Of(WarpTwin, cutoffB * modulationRatio, rate),
          recallDampA.Of(BaseDamping, resA),
          recallDampB.Of(BaseDamping, resB),
          typeA,
          typeB,
          balance,
          spreadTarget};
}

void TwinFilter::Reset() {
  state.bandA = 0.0;
  state.lowA = 0.0;
  state.bandB = 0.0;
  state.lowB = 0.0;
  state.lastBandA = 0.0;
  state.lastBandB = 0.0;

  const Targets t = ComputeTargets();
  state.gA = t.gA;
  state.gB = t.gB;
  state.dampA = t.dampA;
  state.dampB = t.dampB;
  state.rampTypeA = t.typeA;
  state.rampTypeB = t.typeB;
  state.rampBalance = t.balance;
  state.spread = t.spread;
  // Zeroed steps keep an earlier ramp from moving the values just set.
  steps = TwinSteps<double>{};
}

void TwinFilter::Update() {
  const Targets t = ComputeTargets();
  steps.gA = RampIncrement(t.gA, state.gA, controlInterval);
  steps.gB = RampIncrement(t.gB, state.gB, controlInterval);
  steps.dampA = RampIncrement(t.dampA, state.dampA, controlInterval);
  steps.dampB = RampIncrement(t.dampB, state.dampB, controlInterval);
  steps.rampTypeA = RampIncrement(t.typeA, state.rampTypeA, controlInterval);
  steps.rampTypeB = RampIncrement(t.typeB, state.rampTypeB, controlInterval);
  steps.rampBalance = RampIncrement(t.balance, state.rampBalance, controlInterval);
  steps.spread = RampIncrement(t.spread, state.spread, controlInterval);
}

} // namespace fe
