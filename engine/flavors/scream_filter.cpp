#include "engine/flavors/scream_filter.h"

#include "engine/flavors/warped_cutoff.h"
#include "engine/params.h"

#include <algorithm>
#include <cmath>

namespace fe {
namespace {

// A dual-mode stage cutoff follows the modulation through cutoff / mainCutoff; the divisor never falls
// below 20 Hz, and the result stays between 20 Hz and 0.45 of the rate.
double DualStageHz(double stageHz, double modulatedHz, double mainHz, double rateHz) {
  const double r = stageHz * modulatedHz / std::max(mainHz, 20.0);
  return r < 20.0 ? 20.0 : std::min(0.45 * rateHz, r);
}

} // namespace

void ScreamFilter::InitStage(ScreamStage& stage, double cutoffHz, double feedback, double rateHz) {
  stage = ScreamStage{};
  stage.g = WarpedCutoff(cutoffHz, rateHz);
  stage.k = feedback;
}

void ScreamFilter::RetargetStage(ScreamStage& stage, double cutoffHz, double feedback, double rateHz,
                                 int interval) {
  stage.gStep = RampIncrement(WarpedCutoff(cutoffHz, rateHz), stage.g, interval);
  stage.kStep = RampIncrement(feedback, stage.k, interval);
}

ScreamFilter::StageTargets ScreamFilter::Targets() const {
  if (dual) {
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
  return {std::exp((lnCutoff - ln20) * highAmount + ln20), feedback * 1.1 * highAmount,
          std::exp((std::log(topHz) - lnCutoff) * lowOpening + lnCutoff), feedback * (1.0 - lowOpening)};
}

void ScreamFilter::Reset() {
  const StageTargets targets = Targets();
  InitStage(highStage, targets.highPassHz, targets.highPassFeedback, rate);
  InitStage(lowStage, targets.lowPassHz, targets.lowPassFeedback, rate);
}

void ScreamFilter::Update() {
  const StageTargets targets = Targets();
  RetargetStage(highStage, targets.highPassHz, targets.highPassFeedback, rate, controlInterval);
  RetargetStage(lowStage, targets.lowPassHz, targets.lowPassFeedback, rate, controlInterval);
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
