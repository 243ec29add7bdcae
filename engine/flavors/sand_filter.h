#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"
#include "engine/lanes.h"

#include <limits>

namespace fe {

// SAND: a two-pole state-variable filter solved without delay whose integrators take their input through a
// slightly off-centre saturation, so that a driven filter adds mild even harmonics. TYPE fades from
// low-pass through notch to high-pass.
class SandFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorSand; // its place in FlavorClasses
  void Reset() override;
  double Tick(double x) override { return TickOf(state, type, x); }
  // Both channels' instances at once, lane by lane the same as Tick.
  static Lanes TickPair(SandFilter& left, SandFilter& right, Lanes x);
  class PairRun;
  template <class T>
  static T ShapeOf(T x) {
    return Bias(x);
  }
  void Update() override;
  [[nodiscard]] double Shape(double x) override { return Bias(x); }

  // tanh curve whose centre is moved by 0.0125, shifted back so that it passes through 0 exactly.
  template <class T>
  static T Bias(T v) {
    constexpr double kSlope = 1.5;
    constexpr double kOffset = 0.0125;
    // The shift back is a plain double, broadcast to both lanes in the pair path.
    const double shiftBack = FastTanh(kSlope * kOffset) / kSlope;
    return FastTanh(kSlope * (v + kOffset)) / kSlope - shiftBack;
  }

private:
  // The integrators, their inputs' linearised gains from the previous sample (Bias(v) / v), and the ramped
  // cutoff and damping. A template over the number type, so the pair of a stereo channel runs the same
  // maths in lanes.
  template <class T>
  struct SvfState {
    T s0 = 0.0;
    T s1 = 0.0;
    T r0 = 1.0;
    T r1 = 1.0;
    T g = 0.0;
    T gStep = 0.0;
    T damping = 0.0;
    T dampingStep = 0.0;
  };

  // std::min(a, b) over the number type: b only where it is smaller.
  template <class T>
  static T Smaller(T a, T b) {
    return Select(b < a, b, a);
  }
  template <class T>
  static T TickOf(SvfState<T>& svf, T typeNorm, T x);

  // The coefficient targets for the present members; a cutoff and PEAK unchanged since the last call give
  // the values computed then, without a tangent or a power.
  [[nodiscard]] double TargetG();
  [[nodiscard]] double TargetDamping();

  SvfState<double> state;
  double gForCutoffHz = std::numeric_limits<double>::quiet_NaN();
  double gForRateHz = std::numeric_limits<double>::quiet_NaN();
  double gTarget = 0.0;
  double dampingForPeak = std::numeric_limits<double>::quiet_NaN();
  double dampingTarget = 0.0;
};

template <class T>
[[gnu::always_inline]] inline T SandFilter::TickOf(SvfState<T>& svf, T typeNorm, T x) {
  svf.damping += svf.dampingStep;
  svf.g += svf.gStep;
  const T D = svf.damping;
  const T gNow = svf.g;
  T s0 = svf.s0;
  T s1 = svf.s1;
  const T gr0 = gNow * svf.r0;
  const T gr1 = gNow * svf.r1;

  // The loop is solved with each integrator's saturation replaced by its gain at the previous sample.
  const T h = (x - (D + gr1) * s0 - s1) / (D * gr0 + 1.0 + gr1 * gr0);
  const T a = Bias(h);
  const T band = a * gNow + s0;
  s0 = 2.0 * band - s0;
  const T b = Bias(band);
  const T low = b * gNow + s1;
  s1 = 2.0 * low - s1;
  svf.s0 = s0;
  svf.s1 = s1;
  svf.r0 = SelectLikely(h > 1e-9 || h < -1e-9, a / h, 1.0);
  svf.r1 = SelectLikely(band > 1e-9 || band < -1e-9, b / band, 1.0);

  const T highWeight = Smaller<T>(1.0, 2.0 * typeNorm);
  const T lowWeight = Smaller<T>(1.0, 2.0 * (1.0 - typeNorm));
  return (x - D * band - low) * highWeight + lowWeight * low;
}

// The pair's state in lanes over a run of samples (kRunsInPairs).
class SandFilter::PairRun {
public:
  PairRun(SandFilter& leftInstance, SandFilter& rightInstance) : left(leftInstance), right(rightInstance) {
    Load();
  }
  void Load() { both = LoadPair(left.state, right.state); }
  void Store() { StorePair(both, left.state, right.state); }
  [[gnu::always_inline]] Lanes Tick(Lanes x, double type) { return TickOf(both, Lanes(type), x); }

private:
  SandFilter& left;
  SandFilter& right;
  SvfState<Lanes> both;
};

inline Lanes SandFilter::TickPair(SandFilter& left, SandFilter& right, Lanes x) {
  SvfState<Lanes> both = LoadPair(left.state, right.state);
  const Lanes y = TickOf(both, Lanes::Of(left.type, right.type), x);
  StorePair(both, left.state, right.state);
  return y;
}

} // namespace fe
