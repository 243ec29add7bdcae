/*
 * Turns the struck envelope into the GATE filter's coefficients. Strike only arms the attack; Tick
 * moves the envelope each sample, and each Update reads it to retarget the cutoff and damping
 * ramps and to recompute the attack and release coefficients. Reset clears the envelope and
 * integrators and sets the coefficients at once instead of ramping.
 */
#include "engine/flavors/gate_filter.h"

#include "engine/params.h"

#include <cmath>
#include <numbers>

namespace fe {

void GateFilter::ComputeCoefficients(bool now) {
  const double closing = std::clamp(2.0 * (1.0 - type), 0.0, 1.0);
  // With TYPE at most 0.5 and the envelope at 0, the cutoff sits six octaves down, so 1600 Hz
  // gives 25 Hz; at TYPE 1 there is no sweep.
  double freqHz = cutoff * sweepExp2(-6.0 * (1.0 - env) * closing);
  freqHz = freqHz < 20.0 ? 20.0 : std::min(0.49 * rate, freqHz);
  const double warpedHz = freqHz < 1.0 ? 1.0 : std::min(0.49 * rate, freqHz);
  const double gTarget = warpTan(std::numbers::pi * warpedHz / rate);

  // Resonance peaks halfway through the decay, where (1 - env) * env is largest.
  const double q = ((1.0 - env) * env + 1.0) * (3.5 * peak + 0.5);
  const double dampingTarget = 1.0 / std::clamp(q, 0.5, 4.5);

  if (now) {
    g = gTarget;
    damping = dampingTarget;
    gStep = 0.0;
    dampingStep = 0.0;
  } else {
    gStep = RampIncrement(gTarget, g, controlInterval);
    dampingStep = RampIncrement(dampingTarget, damping, controlInterval);
  }

  attackCoef = 1.0 - attackExp(-1.0 / ((1.0 - 0.85 * gateShape) * 0.0012 * rate));
  // The release slows down as the gate closes, unless SHAPE makes it a plain exponential.
  const double closedness = 1.0 - env;
  // The release time constant in seconds is 0.06 × TAIL at envelope 1, rising to 0.61 × TAIL at
  // rest with SHAPE 0.
  releaseCoef =
      1.0 -
      releaseExp(-1.0 / ((0.55 * (1.0 - gateShape) * closedness * closedness + 0.06) * gateTail * rate));
}

void GateFilter::Reset() {
  env = 0.0;
  attacking = false;
  attackTarget = 0.0;
  bandState = 0.0;
  lowState = 0.0;
  attackCoef = 1.0 - std::exp(-1.0 / (0.0012 * rate));
  ComputeCoefficients(true);
}

void GateFilter::Update() {
  ComputeCoefficients(false);
}

void GateFilter::SetParam(int id, double value) {
  if (id == kParamGateTail) {
    gateTail = std::clamp(value, 0.25, 4.0);
  } else if (id == kParamGateShape) {
    gateShape = std::clamp(value, 0.0, 1.0);
  }
}

void GateFilter::Strike(double amount) {
  attacking = true;
  attackTarget = std::clamp(amount, 0.0, 1.0);
}

} // namespace fe
