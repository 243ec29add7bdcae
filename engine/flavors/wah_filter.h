#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fe {

// Slope of FastTanh at the WAH shaper's bias point, turned into the factor that gives the shaper unit
// slope at zero. Built once per process on first use; the engine's first Prepare makes that first call
// on the set-up thread, so the audio thread only ever reads it.
inline double WahShaperSlopeNorm() {
  static const double norm = [] {
    const double biasLevel = FastTanh(0.08);
    return 1.0 - biasLevel * biasLevel;
  }();
  return norm;
}

// WAH: a resonant two-pole band-pass normalised to unity peak gain and lifted as the resonance rises.
// A follower of its own band output opens the cutoff and broadens the band when the signal is loud;
// TYPE mixes some low-pass (toward 0) or high-pass (toward 1) in beside the band.
class WahFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorWah; // its place in FlavorClasses
  void Reset() override;
  void Update() override;

  double Tick(double x) override {
    g += gStep;
    damping += dampingStep;

    const double excitation = std::clamp(level * level, 0.0, 4.0);
    const double gE = (1.0 + 0.15 * excitation) * g;
    const double rE = (1.0 + 0.6 * excitation) * damping;

    const double a = 1.0 / ((rE + gE) * gE + 1.0);
    const double v = x - lowState;
    const double band = bandState * a + v * (a * gE);
    const double low = gE * (a * gE) * v + (bandState * (a * gE) + lowState);
    bandState = 2.0 * band - bandState;
    lowState = 2.0 * low - lowState;
    const double high = x - band * rE - low;

    const double normalisedBand = band * damping;
    level = std::abs(normalisedBand) * 0.001 * 1.6 + level * 0.999;

    bandGain += bandGainStep;
    const double liftedBand = bandGain * normalisedBand;
    if (type < 0.5) {
      return (1.0 - 2.0 * type) * 0.45 * low + liftedBand;
    }
    return (2.0 * type - 1.0) * 0.5 * high + liftedBand;
  }

  // An offset tanh, re-centred and scaled to slope 1 at zero: slightly asymmetric, so it adds even
  // harmonics.
  [[nodiscard]] double Shape(double x) override {
    return (FastTanh(x + kShaperBias) - FastTanh(kShaperBias)) / WahShaperSlopeNorm();
  }

private:
  static constexpr double kShaperBias = 0.08;

  void ComputeCoefficients(bool now);

  double bandState = 0.0;
  double lowState = 0.0;
  double g = 0.0;
  double gStep = 0.0;
  double damping = 0.0;
  double dampingStep = 0.0;
  double bandGain = 0.0;
  double bandGainStep = 0.0;
  double level = 0.0;
  // The last control tick's targets and what they came from: a settled cutoff and PEAK give them again
  // without a tangent and two powers.
  struct Targets {
    double cutoff;
    double peak;
    double rate;
    double g;
    double damping;
    double bandGain;
  };
  Targets lastTargets{std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 0.0, 0.0, 0.0};
};

} // namespace fe
