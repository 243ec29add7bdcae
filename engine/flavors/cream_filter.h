#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"
#include "engine/lanes.h"

#include <array>
#include <limits>

namespace fe {

// CREAM: a four-stage zero-delay-feedback ladder with saturating stage inputs and resonance fed back
// around all four stages; TYPE morphs the output from four-pole low-pass through band-pass to four-pole
// high-pass by mixing the stage outputs.
class CreamFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorCream; // its place in FlavorClasses
  void Reset() override;
  double Tick(double x) override { return LadderTick(ladder, weights, x); }
  // Both channels' instances at once, lane by lane the same as Tick.
  static Lanes TickPair(CreamFilter& left, CreamFilter& right, Lanes x);
  class PairRun;
  template <class T>
  static T ShapeOf(T x) {
    return FastTanh(x);
  }
  void Update() override;

  // Feedback amount for a resonance of 0..1: 0 at 0, 12 at 1, steep above 0.8 so the ladder sings.
  [[nodiscard]] static double ResonanceCurve(double peakNorm);
  // Output weights of (input, stage 1..4) for a TYPE of 0..1.
  [[nodiscard]] static std::array<double, 5> MixWeights(double typeNorm);

private:
  // The warped cutoff for the present members; a cutoff unchanged since the last call gives the value
  // computed then, without a tangent.
  [[nodiscard]] double TargetG();

  // The ladder's state and ramps: stage states s, the stages' linearised gains r from the previous sample
  // (tanh(v) / v), the warped cutoff g and the feedback k. A template over the number type, so the pair of
  // a stereo channel runs the same maths in lanes.
  template <class T>
  struct LadderState {
    T s0 = 0.0;
    T s1 = 0.0;
    T s2 = 0.0;
    T s3 = 0.0;
    T r0 = 1.0;
    T r1 = 1.0;
    T r2 = 1.0;
    T r3 = 1.0;
    T g = 0.0;
    T gStep = 0.0;
    T k = 0.0;
    T kStep = 0.0;
  };
  // Output weights of the input and the four stages; they change only at control ticks.
  template <class T>
  struct OutputWeights {
    T input = 0.0;
    T stage1 = 0.0;
    T stage2 = 0.0;
    T stage3 = 0.0;
    T stage4 = 1.0;
  };
  [[nodiscard]] static OutputWeights<double> WeightsFor(double typeNorm);

  // One saturating stage: its input's linearised gain for the next sample, its new state, its output.
  template <class T>
  [[gnu::always_inline]] static T StageTick(T& state, T& gain, T v, T bigG) {
    const T t = FastTanh(v);
    gain = SelectLikely(v > 1e-9 || v < -1e-9, t / v, 1.0);
    const T delta = (t - state) * bigG;
    const T y = state + delta;
    state = y + delta;
    return y;
  }
  template <class T>
  static T LadderTick(LadderState<T>& st, const OutputWeights<T>& w, T x);

  LadderState<double> ladder;
  OutputWeights<double> weights;
  double gForCutoffHz = std::numeric_limits<double>::quiet_NaN();
  double gForRateHz = std::numeric_limits<double>::quiet_NaN();
  double gTarget = 0.0;
};

template <class T>
[[gnu::always_inline]] inline T CreamFilter::LadderTick(LadderState<T>& st, const OutputWeights<T>& w, T x) {
  st.k += st.kStep;
  st.g += st.gStep;
  const T k = st.k;
  const T bigG = st.g / (1.0 + st.g);
  const T m = 1.0 - bigG;
  const T r0 = st.r0;
  const T r1 = st.r1;
  const T r2 = st.r2;
  const T r3 = st.r3;

  // Output of the fourth stage for zero input, through the linearised stage gains.
  const T zeroInputOut = (bigG * r2) * (bigG * r1) * (bigG * r3) * (st.s0 * m) +
                         st.s1 * m * (bigG * r3) * (bigG * r2) + st.s2 * m * (bigG * r3) + st.s3 * m;
  const T u = (x - k * zeroInputOut) / ((bigG * r0) * k * (bigG * r1) * (bigG * r2) * (bigG * r3) + 1.0);

  const T y0 = StageTick(st.s0, st.r0, u, bigG);
  const T y1 = StageTick(st.s1, st.r1, y0, bigG);
  const T y2 = StageTick(st.s2, st.r2, y1, bigG);
  const T y3 = StageTick(st.s3, st.r3, y2, bigG);
  return y0 * w.stage1 + u * w.input + y1 * w.stage2 + y2 * w.stage3 + y3 * w.stage4;
}

// The pair's ladder and output weights in lanes over a run of samples (kRunsInPairs).
class CreamFilter::PairRun {
public:
  PairRun(CreamFilter& leftInstance, CreamFilter& rightInstance) : left(leftInstance), right(rightInstance) {
    Load();
  }
  void Load() {
    ladder = LoadPair(left.ladder, right.ladder);
    weights = LoadPair(left.weights, right.weights);
  }
  void Store() { StorePair(ladder, left.ladder, right.ladder); }
  [[gnu::always_inline]] Lanes Tick(Lanes x, double /*type*/) { return LadderTick(ladder, weights, x); }

private:
  CreamFilter& left;
  CreamFilter& right;
  LadderState<Lanes> ladder;
  OutputWeights<Lanes> weights;
};

inline Lanes CreamFilter::TickPair(CreamFilter& left, CreamFilter& right, Lanes x) {
  PairRun run(left, right);
  const Lanes y = run.Tick(x, 0.0);
  run.Store();
  return y;
}

} // namespace fe
