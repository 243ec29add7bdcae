/*
 * Works out the SCREAM stages' coefficient targets and hands them to their ramps. Targets gives
 * each stage's cutoff in hertz and its feedback, and CurrentTargets warps those cutoffs and keeps
 * the result against the ten inputs it came from. Reset jumps both stages to the result while
 * Update sets per-sample steps toward it. SetParam stores the dual-mode settings and the
 * unmodulated CUTOFF.
 */
#include "engine/flavors/scream_filter.h"

#include "engine/flavors/warped_cutoff.h"
#include "engine/params.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fe {
namespace {

// A dual-mode stage cutoff follows the modulation through cutoff / mainCutoff; the divisor never falls
// below 20 Hz, and the result stays between 20 Hz and 0.45 of the rate.
double DualStageHz(double stageHz, double modulatedHz, double mainHz, double rateHz) {
  // Example: a 200 Hz stage with CUTOFF 1200 Hz modulated to 2400 Hz runs at 400 Hz.
  const double r = stageHz * modulatedHz / std::max(mainHz, 20.0);
  return r < 20.0 ? 20.0 : std::min(0.45 * rateHz, r);
}

} // namespace

void ScreamFilter::InitStage(ScreamStage& stage, double g, double feedback) {
  // Clears the one-pole, the integrators and the steps and sets the loop gain back to 1 before the
  // coefficients jump.
  stage = ScreamStage{};
  stage.g = g;
  stage.k = feedback;
}

void ScreamFilter::RetargetStage(ScreamStage& stage, double g, double feedback, int interval) {
  stage.gStep = RampIncrement(g, stage.g, interval);
  stage.kStep = RampIncrement(feedback, stage.k, interval);
}

ScreamFilter::StageTargets ScreamFilter::Targets() const {
  if (dual) {
    // The high-pass feedback gets the same extra 10% as in single mode: resonance 0.35 gives 2.05
    // × 0.1225 × 1.1 ≈ 0.276.
    return {DualStageHz(hpCutoff, cutoff, mainCutoff, rate), 2.05 * hpRes * hpRes * 1.1,
            DualStageHz(lpCutoff, cutoff, mainCutoff, rate), 2.05 * lpRes * lpRes};
  }
  // TYPE 0: high-pass parked at 20 Hz, low-pass resonant at the cutoff; TYPE 0.5: both at the cutoff
  // (band-pass); TYPE 1: high-pass resonant at the cutoff, low-pass opened to the top without feedback.
  const double highAmount = std::clamp(2.0 * type, 0.0, 1.0);
  const double lowOpening = std::clamp(2.0 * (type - 0.5), 0.0, 1.0);
  const double ln20 = std::log(20.0);
  const double lnCutoff = std::log(cutoff);
  const double topHz = std::min(0.45 * rate, 20000.0);
  const double feedback = 2.05 * peak * peak;
  // Cutoffs move on a log scale: at TYPE 0.25 and CUTOFF 2000 Hz the high-pass sits at 200 Hz, the
  // geometric mean of 20 and 2000, and the low-pass keeps full feedback at the cutoff.
  return {std::exp((lnCutoff - ln20) * highAmount + ln20), feedback * 1.1 * highAmount,
          std::exp((std::log(topHz) - lnCutoff) * lowOpening + lnCutoff), feedback * (1.0 - lowOpening)};
}

const ScreamFilter::WarpedTargets& ScreamFilter::CurrentTargets() {
  const TargetInputs inputs{
      dual ? 1.0 : 0.0, cutoff, mainCutoff, hpCutoff, lpCutoff, hpRes, lpRes, type, peak, rate};
  // memcmp compares bits, so a NaN input matches itself and −0 does not match +0; dual enters as 1
  // or 0 so that all ten inputs fit one array of doubles.
  if (!targetsValid || std::memcmp(inputs.data(), targetsFor.data(), sizeof(TargetInputs)) != 0) {
    const StageTargets hz = Targets();
    targets = {WarpedCutoff(hz.highPassHz, rate), hz.highPassFeedback, WarpedCutoff(hz.lowPassHz, rate),
               hz.lowPassFeedback};
    targetsFor = inputs;
    targetsValid = true;
  }
  return targets;
}

void ScreamFilter::Reset() {
  const WarpedTargets& now = CurrentTargets();
  InitStage(highStage, now.highPassG, now.highPassFeedback);
  InitStage(lowStage, now.lowPassG, now.lowPassFeedback);
}

void ScreamFilter::Update() {
  const WarpedTargets& now = CurrentTargets();
  RetargetStage(highStage, now.highPassG, now.highPassFeedback, controlInterval);
  RetargetStage(lowStage, now.lowPassG, now.lowPassFeedback, controlInterval);
}

void ScreamFilter::SetParam(int id, double value) {
  switch (id) {
  case kParamCutoff:
    mainCutoff = value;
    break;
  case kParamScreamDual:
    dual = value > 0.5;
    break;
  case kParamScreamHpCutoff:
    hpCutoff = value;
    break;
  case kParamScreamLpCutoff:
    lpCutoff = value;
    break;
  case kParamScreamHpRes:
    hpRes = value;
    break;
  case kParamScreamLpRes:
    lpRes = value;
    break;
  default:
    break;
  }
}

} // namespace fe
