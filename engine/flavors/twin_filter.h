#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/params.h"

#include <algorithm>

namespace fe {

// TWIN: two resonant state-variable filters, A and B, on the same input. In single mode both follow
// CUTOFF, PEAK and TYPE with B placed 2.5 * PEAK octaves above A; in dual mode each has its own cutoff,
// resonance and type, TWIN BALANCE mixes them and STEREO SPREAD leans the left channel toward A and
// the right channel toward B.
class TwinFilter final : public Flavor {
public:
  void Reset() override;
  void Update() override;
  void SetChannel(int channelIndex) override { channel = channelIndex; }
  [[nodiscard]] const char* Name() const override { return "TWIN"; }

  // The renderer smooths TWIN TYPE A and B per oversampled sample and hands them over through SetParam,
  // which is inline for that reason; Update ramps toward them.
  static constexpr bool kSmoothsTwinTypes = true;

  void SetParam(int id, double value) override {
    switch (id) {
    case kParamCutoff:
      mainCutoff = value;
      break;
    case kParamTwinDual:
      dual = value > 0.5;
      break;
    case kParamTwinCutoffA:
      cutoffA = value;
      break;
    case kParamTwinCutoffB:
      cutoffB = value;
      break;
    case kParamTwinResA:
      resA = value;
      break;
    case kParamTwinResB:
      resB = value;
      break;
    case kParamTwinTypeA:
      typeA = value;
      break;
    case kParamTwinTypeB:
      typeB = value;
      break;
    case kParamTwinBalance:
      balance = value;
      break;
    case kParamStereoSpread:
      spreadTarget = value;
      break;
    default:
      break;
    }
  }

  double Tick(double x) override {
    dampA += dampAStep;
    dampB += dampBStep;
    gA += gAStep;
    gB += gBStep;

    // Each filter damps itself harder the louder its band-pass runs, so negative base damping
    // (PEAK near 1) rings without running away.
    const StageOutputs a = RunStage(x, gA, 0.25 * lastBandA * lastBandA + dampA, bandA, lowA);
    lastBandA = a.band;
    const StageOutputs b = RunStage(x, gB, 0.25 * lastBandB * lastBandB + dampB, bandB, lowB);
    lastBandB = b.band;

    bandA = std::clamp(bandA, -kStateLimit, kStateLimit);
    lowA = std::clamp(lowA, -kStateLimit, kStateLimit);
    bandB = std::clamp(bandB, -kStateLimit, kStateLimit);
    lowB = std::clamp(lowB, -kStateLimit, kStateLimit);

    rampTypeA += rampTypeAStep;
    rampTypeB += rampTypeBStep;
    rampBalance += rampBalanceStep;
    spread += spreadStep;

    const double outA = MorphOutput(a, rampTypeA);
    const double outB = MorphOutput(b, rampTypeB);
    const double signedSpread = channel == 0 ? spread : -spread;
    return (1.0 - rampBalance) * (1.0 + signedSpread) * outA + (1.0 - signedSpread) * rampBalance * outB;
  }

private:
  static constexpr double kStateLimit = 4.0;

  struct StageOutputs {
    double band;
    double low;
    double high;
  };

  struct Targets {
    double gA;
    double gB;
    double dampA;
    double dampB;
    double typeA;
    double typeB;
    double balance;
    double spread;
  };

  static StageOutputs RunStage(double x, double g, double r, double& bandState, double& lowState) {
    const double a = 1.0 / ((g + r) * g + 1.0);
    const double v = x - lowState;
    const double band = bandState * a + v * (g * a);
    const double low = g * (g * a) * v + (bandState * (g * a) + lowState);
    bandState = 2.0 * band - bandState;
    lowState = 2.0 * low - lowState;
    return {band, low, x - band * r - low};
  }

  // Low-pass at 0, low-pass plus high-pass at 0.5, high-pass at 1.
  static double MorphOutput(const StageOutputs& s, double morph) {
    return std::min(1.0, 2.0 * morph) * s.high + std::min(1.0, 2.0 * (1.0 - morph)) * s.low;
  }

  Targets ComputeTargets() const;

  int channel = 0;
  double spreadTarget = 0.0;
  double spread = 0.0;
  double spreadStep = 0.0;
  bool dual = false;
  double mainCutoff = 1200.0;
  double cutoffA = 600.0;
  double cutoffB = 1800.0;
  double resA = 0.35;
  double resB = 0.35;
  double typeA = 0.0;
  double typeB = 0.0;
  double balance = 0.5;
  double dampB = 0.0;
  double dampBStep = 0.0;
  double rampTypeA = 0.0;
  double rampTypeAStep = 0.0;
  double rampTypeB = 0.0;
  double rampTypeBStep = 0.0;
  double rampBalance = 0.0;
  double rampBalanceStep = 0.0;
  double bandA = 0.0;
  double lowA = 0.0;
  double bandB = 0.0;
  double lowB = 0.0;
  double lastBandA = 0.0;
  double lastBandB = 0.0;
  double gA = 0.0;
  double gAStep = 0.0;
  double gB = 0.0;
  double gBStep = 0.0;
  double dampA = 0.0;
  double dampAStep = 0.0;
};

} // namespace fe
