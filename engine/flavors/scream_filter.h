#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"
#include "engine/params.h"

#include <array>

namespace fe {

// SCREAM: a resonant two-pole high-pass stage followed by a resonant two-pole low-pass stage, each with a
// one-pole at its input, an asymmetric saturating feedback and a saturating integrator input. In single
// mode CUTOFF, PEAK and TYPE place both stages; in dual mode each stage has its own cutoff and resonance.
class ScreamFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorScream; // its place in FlavorClasses
  void Reset() override;
  double Tick(double x) override { return StageTick<false>(lowStage, StageTick<true>(highStage, x)); }
  // Both channels' instances at once, lane by lane the same as Tick.
  static Lanes TickPair(ScreamFilter& left, ScreamFilter& right, Lanes x);
  class PairRun;
  template <class T>
  static T ShapeOf(T x);
  void Update() override;
  void SetParam(int id, double value) override;
  static constexpr std::array<int, 5> kSmoothedParamsTaken{
      kParamCutoff, kParamScreamHpCutoff, kParamScreamLpCutoff, kParamScreamHpRes, kParamScreamLpRes};
  [[nodiscard]] double Shape(double x) override;

private:
  // Feedback nonlinearity input: positive excursions weigh 2.6, negative ones 2.
  template <class T>
  static T Asymmetric(T v) {
    return Select(v >= 0.0, 2.6 * v, 2.0 * v);
  }

  // One stage's state; Tick solves its feedback loop with the loop gain of the previous sample. A
  // template over the number type, so the pair of a stereo channel runs the same maths in lanes.
  template <class T>
  struct StageState {
    T pre = 0.0;
    T s1 = 0.0;
    T s2 = 0.0;
    T loopGain = 1.0;
    T g = 0.0;
    T gStep = 0.0;
    T k = 0.0;
    T kStep = 0.0;
  };
  using ScreamStage = StageState<double>;

  static void InitStage(ScreamStage& stage, double g, double feedback);
  static void RetargetStage(ScreamStage& stage, double g, double feedback, int interval);
  template <bool kHighPass, class T>
  static T StageTick(StageState<T>& stage, T x);

  struct StageTargets {
    double highPassHz;
    double highPassFeedback;
    double lowPassHz;
    double lowPassFeedback;
  };
  StageTargets Targets() const;

  // The stages' coefficient targets (g warped to the rate, and the feedback). The last ones are kept with
  // the inputs they came from and reused while every input is bit for bit the same, so the logarithms,
  // exponentials and tangents run only when something moves.
  struct WarpedTargets {
    double highPassG;
    double highPassFeedback;
    double lowPassG;
    double lowPassFeedback;
  };
  const WarpedTargets& CurrentTargets();
  using TargetInputs = std::array<double, 10>;
  TargetInputs targetsFor{};
  WarpedTargets targets{};
  bool targetsValid = false;

  bool dual = false;
  double mainCutoff = 1200.0;
  double hpCutoff = 200.0;
  double lpCutoff = 2000.0;
  double hpRes = 0.35;
  double lpRes = 0.35;
  ScreamStage highStage;
  ScreamStage lowStage;
};

template <class T>
inline T ScreamFilter::ShapeOf(T x) {
  // Exactly FastTanh(2.2 x) / 2.2 for x >= 0 and FastTanh(1.1 x) / 1.1 below.
  const T scale = Select(x >= 0.0, 2.2, 1.1);
  return FastTanh(scale * x) / scale;
}

inline double ScreamFilter::Shape(double x) {
  return ShapeOf(x);
}

template <bool kHighPass, class T>
[[gnu::always_inline]] inline T ScreamFilter::StageTick(StageState<T>& stage, T x) {
  stage.g += stage.gStep;
  const T g = stage.g;
  const T G = g / (1.0 + g);
  const T m = 1.0 - G;
  stage.k += stage.kStep;
  const T kNow = stage.k;
  const T r = stage.loopGain;

  const T e = (x - stage.pre) * G;
  const T p = stage.pre + e;
  stage.pre = p + e;

  T a1 = stage.s1;
  T a2 = stage.s2;
  if constexpr (!kHighPass) {
    // Estimate of the band signal y1 - y2 that feeds back, from the linearised loop.
    const T est = ((p * G + a1 * m - kNow * r * G * m * a2) / (1.0 - kNow * r * G * m)) * m - a2 * m;
    const T v = 2.5 * FastTanh(0.4 * (FastTanh(Asymmetric(est)) * 0.5 * kNow + p));
    T delta = (v - a1) * G;
    const T y1 = a1 + delta;
    a1 = y1 + delta;
    delta = (y1 - a2) * G;
    const T y2 = a2 + delta;
    a2 = y2 + delta;
    stage.s1 = a1;
    stage.s2 = a2;
    const T d = y1 - y2;
    stage.loopGain = Select(d > 1e-9 || d < -1e-9, FastTanh(Asymmetric(d)) * 0.5 / d, 1.0);
    return y1;
  } else {
    // The input's high part drives the stage; the second integrator's output is what feeds back.
    const T h = x - p;
    const T est = G * (kNow * r * m * m * a2 + h * m - a1 * m) / (1.0 - kNow * r * m * G) + a2 * m;
    const T v = 2.5 * FastTanh(0.4 * (h + FastTanh(Asymmetric(est)) * 0.5 * kNow));
    T delta = (v - a1) * G;
    const T y1 = a1 + delta;
    a1 = y1 + delta;
    const T out = v - y1;
    delta = (out - a2) * G;
    const T y2 = a2 + delta;
    a2 = y2 + delta;
    stage.s1 = a1;
    stage.s2 = a2;
    stage.loopGain = Select(y2 > 1e-9 || y2 < -1e-9, FastTanh(Asymmetric(y2)) * 0.5 / y2, 1.0);
    return out;
  }
}

// The pair's two stages in lanes over a run of samples (kRunsInPairs).
class ScreamFilter::PairRun {
public:
  PairRun(ScreamFilter& leftInstance, ScreamFilter& rightInstance)
      : left(leftInstance), right(rightInstance) {
    Load();
  }
  void Load() {
    high = LoadPair(left.highStage, right.highStage);
    low = LoadPair(left.lowStage, right.lowStage);
  }
  void Store() {
    StorePair(high, left.highStage, right.highStage);
    StorePair(low, left.lowStage, right.lowStage);
  }
  [[gnu::always_inline]] Lanes Tick(Lanes x, double /*type*/) {
    return StageTick<false>(low, StageTick<true>(high, x));
  }

private:
  ScreamFilter& left;
  ScreamFilter& right;
  StageState<Lanes> high;
  StageState<Lanes> low;
};

inline Lanes ScreamFilter::TickPair(ScreamFilter& left, ScreamFilter& right, Lanes x) {
  PairRun run(left, right);
  const Lanes y = run.Tick(x, 0.0);
  run.Store();
  return y;
}

} // namespace fe
