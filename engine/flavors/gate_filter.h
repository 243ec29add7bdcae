#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"
#include "engine/last_call_memo.h"
#include "engine/params.h"

#include <algorithm>

namespace fe {

// GATE: a two-pole state-variable low-pass opened by strikes. The struck envelope pulls the cutoff up
// to CUTOFF (from six octaves below), gates the output level and lifts the resonance in mid-decay;
// TYPE trades the cutoff sweep (toward 0) against the level gate (toward 1).
class GateFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorGate; // its place in FlavorClasses
  void Reset() override;
  void Update() override;
  void SetParam(int id, double value) override;
  static constexpr std::array<int, 2> kSmoothedParamsTaken{kParamGateTail, kParamGateShape};
  void Strike(double amount) override;

  double Tick(double x) override {
    double e = 0.0;
    if (attacking) {
      e = env + (attackTarget - env) * attackCoef;
      if (attackTarget - e < 0.0001) {
        attacking = false;
        e = attackTarget;
      }
    } else {
      e = env - env * releaseCoef;
      if (e < 1e-6) {
        e = 0.0;
      }
    }
    env = std::clamp(e, 0.0, 1.0);

    damping += dampingStep;
    g += gStep;
    const double r = damping;

    const double a = 1.0 / ((r + g) * g + 1.0);
    const double v = x - lowState;
    const double band = a * bandState + a * g * v;
    const double low = g * (a * g) * v + (bandState * (a * g) + lowState);
    lowState = 2.0 * low - lowState;
    bandState = 2.0 * band - bandState;

    const double levelGateAmount = std::clamp(2.0 * type, 0.0, 1.0);
    return (env * levelGateAmount * (0.4 * env + 0.6) + (1.0 - levelGateAmount)) * low;
  }

  // A gentler knee than the default: the gate's own level control does the taming.
  [[nodiscard]] double Shape(double x) override { return FastTanh(0.6 * x) / 0.6; }

private:
  void ComputeCoefficients(bool now);

  double bandState = 0.0;
  double lowState = 0.0;
  double g = 0.0;
  double gStep = 0.0;
  double damping = 0.0;
  double dampingStep = 0.0;
  double gateTail = 1.0;
  double gateShape = 0.0;
  double env = 0.0;
  double attackTarget = 0.0;
  double attackCoef = 0.0;
  double releaseCoef = 0.0;
  bool attacking = false;
  // While the envelope rests (no strike, or one decayed to 0) every control tick asks the same four
  // values; these skip the calls then.
  LastCallMemo<memo_functions::Exp2> sweepExp2;
  LastCallMemo<memo_functions::Tan> warpTan;
  LastCallMemo<memo_functions::Exp> attackExp;
  LastCallMemo<memo_functions::Exp> releaseExp;
};

} // namespace fe
