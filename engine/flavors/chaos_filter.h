#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"
#include "engine/params.h"

#include <limits>

namespace fe {

// CHAOS: a two-pole state-variable filter with soft-limited integrators whose damping turns negative at
// high PEAK, so that it oscillates by itself, and grows with the signal level. BITE deepens the negative
// damping, lowers the PEAK where it starts and makes the drive shaper clip earlier. TYPE fades from
// low-pass to band-pass. It needs 4x oversampling.
class ChaosFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorChaos; // its place in FlavorClasses
  ChaosFilter();

  void Reset() override;
  double Tick(double x) override { return TickOf(state, steps, x); }
  // Both channels' instances at once, lane by lane the same as Tick and Shape.
  static Lanes TickPair(ChaosFilter& left, ChaosFilter& right, Lanes x);
  class PairRun;
  static Lanes ShapePair(const ChaosFilter& left, const ChaosFilter& right, Lanes x) {
    return ShapeWith(Lanes::Of(left.Steepness(), right.Steepness()), x);
  }
  void Update() override;
  void SetParam(int id, double value) override;
  // BITE, the one parameter SetParam takes, is not smoothed: control ticks hand over nothing.
  static constexpr std::array<int, 0> kSmoothedParamsTaken{};
  // Slope 1 at the origin whatever BITE is; the ceiling falls from 1 (BITE 0) to 1/3 (BITE 1).
  [[nodiscard]] double Shape(double x) override { return ShapeWith(Steepness(), x); }
  void OnControlIntervalChanged() override;

private:
  // The filter state and ramped coefficients; a template over the number type, so the pair of a stereo
  // channel runs the same maths in lanes.
  template <class T>
  struct ChaosState {
    T bandState = 0.0; // first integrator
    // Limited over unlimited value of an integrator's last output: the gain that solves the loop at the
    // next sample.
    T bandRatio = 1.0;
    T lowState = 0.0; // second integrator
    T lowRatio = 1.0;
    T levelDamping = 1.0;
    T g = 0.0;
    T damping = 0.0;
    T bandMix = 0.0;
  };
  // The per-sample increments of g, damping and bandMix, which a tick only reads.
  template <class T>
  struct ChaosSteps {
    T g = 0.0;
    T damping = 0.0;
    T bandMix = 0.0;
  };

  template <class T>
  static T ShapeWith(T steepness, T x) {
    return FastTanh(steepness * x) / steepness;
  }
  double Steepness() const { return 1.0 + 2.0 * bite; }

  // Trapezoidal integrator whose output is held below 0.55 in magnitude by y = c / (1 + (c/0.55)^8)^(1/8),
  // the eighth root taken as three square roots.
  template <class T>
  static T IntegratorStep(T& integratorState, T& ratio, T v, T gain);
  template <class T>
  static T TickOf(ChaosState<T>& chaos, const ChaosSteps<T>& step, T x);

  // Per-control-tick step of a 5 ms one-pole smoothing of BITE.
  double BiteCoefficient() const;
  double ResonanceExcess() const;
  // Both from the present ResonanceExcess. The warped cutoff of a cutoff and rate unchanged since the last
  // call is the value computed then, without a tangent.
  double WarpedCutoffNow(double excess);
  double DampingNow(double excess) const;
  double BandWeight() const;

  ChaosState<double> state;
  ChaosSteps<double> steps;
  double biteTarget = 0.0;
  double bite = 0.0;
  double biteCoef = 0.0;
  double warpedForCutoffHz = std::numeric_limits<double>::quiet_NaN();
  double warpedForRateHz = std::numeric_limits<double>::quiet_NaN();
  double warpedCutoff = 0.0;
};

template <class T>
[[gnu::always_inline]] inline T ChaosFilter::IntegratorStep(T& integratorState, T& ratio, T v, T gain) {
  const T a = v * gain;
  const T c = a + integratorState;
  const T w = c / 0.55;
  const T w2 = w * w;
  const T w4 = w2 * w2;
  const T y = c / Sqrt(Sqrt(Sqrt(1.0 + w4 * w4)));
  ratio = SelectLikely(c > 1e-9 || c < -1e-9, y / c, 1.0);
  integratorState = y + a;
  return y;
}

template <class T>
[[gnu::always_inline]] inline T ChaosFilter::TickOf(ChaosState<T>& chaos, const ChaosSteps<T>& step, T x) {
  chaos.damping += step.damping;
  chaos.g += step.g;
  chaos.bandMix += step.bandMix;
  const T gNow = chaos.g;
  const T D = chaos.damping * chaos.levelDamping;
  const T gr1 = gNow * chaos.bandRatio;
  const T gr2 = gNow * chaos.lowRatio;

  const T h = (x - (D + gr2) * chaos.bandState - chaos.lowState) / (D * gr1 + 1.0 + gr2 * gr1);
  const T band = IntegratorStep(chaos.bandState, chaos.bandRatio, h, gNow);
  const T low = IntegratorStep(chaos.lowState, chaos.lowRatio, band, gNow);

  // The damping grows with the band-pass level, by at most 30 %. The limiter keeps |band| below 0.55, so in
  // practice the factor stays under 1.09.
  const T bandSquared = band * band;
  chaos.levelDamping = 0.3 * Select(bandSquared < 1.0, bandSquared, 1.0) + 1.0;
  return (1.0 - chaos.bandMix) * low + chaos.bandMix * band;
}

// The pair's state and ramp steps in lanes over a run of samples (kRunsInPairs).
class ChaosFilter::PairRun {
public:
  PairRun(ChaosFilter& leftInstance, ChaosFilter& rightInstance) : left(leftInstance), right(rightInstance) {
    Load();
  }
  void Load() {
    both = LoadPair(left.state, right.state);
    steps = LoadPair(left.steps, right.steps);
  }
  void Store() { StorePair(both, left.state, right.state); }
  [[gnu::always_inline]] Lanes Tick(Lanes x, double /*type*/) { return TickOf(both, steps, x); }

private:
  ChaosFilter& left;
  ChaosFilter& right;
  ChaosState<Lanes> both;
  ChaosSteps<Lanes> steps;
};

inline Lanes ChaosFilter::TickPair(ChaosFilter& left, ChaosFilter& right, Lanes x) {
  PairRun run(left, right);
  const Lanes y = run.Tick(x, 0.0);
  run.Store();
  return y;
}

} // namespace fe
