#include "engine/flavors/twin_filter.h"

#include <cmath>
#include <numbers>

namespace fe {
namespace {

double WarpTwin(double freqHz, double rate) {
  const double limitedHz = std::min(0.49 * rate, std::clamp(freqHz, 20.0, 20000.0));
  return std::tan(std::numbers::pi * limitedHz / rate);
}

// 2 at resonance 0, -0.04 at resonance 1.
double BaseDamping(double resonance) {
  return 2.0 * (1.0 - 1.02 * std::pow(resonance, 0.5));
}

} // namespace

TwinFilter::Targets TwinFilter::ComputeTargets() const {
  if (!dual) {
    const double damp = BaseDamping(peak);
    return {WarpTwin(cutoff, rate),
            WarpTwin(cutoff * std::exp2(2.5 * peak), rate),
            damp,
            damp,
            type,
            type,
            0.5,
            0.0};
  }
  // Modulation of the main cutoff moves both dual cutoffs by the same ratio.
  const double modulationRatio = cutoff / std::max(mainCutoff, 20.0);
  return {WarpTwin(cutoffA * modulationRatio, rate),
          WarpTwin(cutoffB * modulationRatio, rate),
          BaseDamping(resA),
          BaseDamping(resB),
          typeA,
          typeB,
          balance,
          spreadTarget};
}

void TwinFilter::Reset() {
  bandA = 0.0;
  lowA = 0.0;
  bandB = 0.0;
  lowB = 0.0;
  lastBandA = 0.0;
  lastBandB = 0.0;

  const Targets t = ComputeTargets();
  gA = t.gA;
  gB = t.gB;
  dampA = t.dampA;
  dampB = t.dampB;
  rampTypeA = t.typeA;
  rampTypeB = t.typeB;
  rampBalance = t.balance;
  spread = t.spread;
  gAStep = 0.0;
  gBStep = 0.0;
  dampAStep = 0.0;
  dampBStep = 0.0;
  rampTypeAStep = 0.0;
  rampTypeBStep = 0.0;
  rampBalanceStep = 0.0;
  spreadStep = 0.0;
}

void TwinFilter::Update() {
  const Targets t = ComputeTargets();
  gAStep = RampIncrement(t.gA, gA, controlInterval);
  gBStep = RampIncrement(t.gB, gB, controlInterval);
  dampAStep = RampIncrement(t.dampA, dampA, controlInterval);
  dampBStep = RampIncrement(t.dampB, dampB, controlInterval);
  rampTypeAStep = RampIncrement(t.typeA, rampTypeA, controlInterval);
  rampTypeBStep = RampIncrement(t.typeB, rampTypeB, controlInterval);
  rampBalanceStep = RampIncrement(t.balance, rampBalance, controlInterval);
  spreadStep = RampIncrement(t.spread, spread, controlInterval);
}

} // namespace fe
