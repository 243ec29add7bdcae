/*
 * Holds CHAOS's control-rate coefficient logic. PEAK beyond a threshold that BITE lowers drives
 * the damping negative and raises the cutoff slightly. SetParam stores BITE only as a target: each
 * Update moves bite toward it by biteCoef, while Reset jumps straight to it. Reset writes g,
 * damping and bandMix directly and clears steps; Update writes per-sample increments into steps.
 */
#include "engine/flavors/chaos_filter.h"

#include "engine/flavors/warped_cutoff.h"
#include "engine/params.h"

#include <algorithm>
#include <cmath>

namespace fe {
namespace {

constexpr double kBiteSmoothingSeconds = 0.005;

} // namespace

// Uses the default controlInterval and rate; Reset and OnControlIntervalChanged recompute the
// coefficient later.
ChaosFilter::ChaosFilter() : biteCoef(BiteCoefficient()) {}

// How far PEAK is past the point where the damping starts to turn negative (0.9, down to 0.7 with BITE),
// 0..1.
double ChaosFilter::ResonanceExcess() const {
  // At BITE 0.5 the threshold is 0.8, so PEAK 0.9 gives an excess of 0.5.
  const double threshold = 0.9 - 0.2 * bite;
  return std::clamp((peak - threshold) / (1.0 - threshold), 0.0, 1.0);
}

// 2 at PEAK 0, falling to -0.35 (BITE 0) or -1 (BITE 1) at PEAK 1.
double ChaosFilter::DampingNow(double excess) const {
  const double q = 1.0 - (0.8 * peak + 0.2) * peak;
  return 2.0 * q * q - (0.65 * bite + 0.35) * excess * excess;
}

double ChaosFilter::WarpedCutoffNow(double excess) {
  // The tan-based warp is recomputed only when the cutoff or the rate has changed.
  if (cutoff != warpedForCutoffHz || rate != warpedForRateHz) {
    warpedForCutoffHz = cutoff;
    warpedForRateHz = rate;
    warpedCutoff = WarpedCutoff(cutoff, rate);
  }
  // At full excess g is raised by 3.5%.
  return (1.0 + 0.035 * excess) * warpedCutoff;
}

double ChaosFilter::BandWeight() const {
  // Gives 0 for TYPE up to 0.4, 1 from 0.6 up, and 0.5 at TYPE 0.5.
  return std::clamp((type - 0.4) / 0.2, 0.0, 1.0);
}

double ChaosFilter::BiteCoefficient() const {
  // This is the per-tick step of a 5 ms one-pole: with controlInterval 8 at 96 kHz it is 1 -
  // exp(-8 / 480), about 0.0165.
  return 1.0 - std::exp(-static_cast<double>(controlInterval) / (kBiteSmoothingSeconds * rate));
}

void ChaosFilter::OnControlIntervalChanged() {
  biteCoef = BiteCoefficient();
}

void ChaosFilter::SetParam(int id, double value) {
  if (id == kParamChaosBite) {
    biteTarget = std::clamp(value, 0.0, 1.0);
  }
}

void ChaosFilter::Reset() {
  bite = biteTarget;
  biteCoef = BiteCoefficient();
  state = ChaosState<double>{};
  const double excess = ResonanceExcess();
  state.g = WarpedCutoffNow(excess);
  state.damping = DampingNow(excess);
  state.bandMix = BandWeight();
  steps = ChaosSteps<double>{};
}

void ChaosFilter::Update() {
  bite += (biteTarget - bite) * biteCoef;
  const double excess = ResonanceExcess();
  steps.g = RampIncrement(WarpedCutoffNow(excess), state.g, controlInterval);
  steps.damping = RampIncrement(DampingNow(excess), state.damping, controlInterval);
  steps.bandMix = RampIncrement(BandWeight(), state.bandMix, controlInterval);
}

} // namespace fe
