#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"

#include <limits>
#include <numbers>

namespace fe {

// ACID: a four-stage low-pass whose stages also feed back into the stage before them (1.5 x forward,
// -0.5 x backward), solved without delay, saturating at its input and in its resonance loop, then a
// two-pole high-pass that TYPE sweeps from 20 Hz up to the cutoff.
class AcidFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorAcid; // its place in FlavorClasses
  void Reset() override;
  double Tick(double x) override { return TickOf(state, x); }
  // Both channels' instances at once, lane by lane the same as Tick.
  static Lanes TickPair(AcidFilter& left, AcidFilter& right, Lanes x);
  class PairRun;
  template <class T>
  static T ShapeOf(T x);
  void Update() override;
  [[nodiscard]] double Shape(double x) override { return ShapeOf(x); }

private:
  // The filter state and ramped coefficients; a template over the number type, so the pair of a stereo
  // channel runs the same maths in lanes.
  template <class T>
  struct AcidState {
    T s0 = 0.0; // ladder stage integrators
    T s1 = 0.0;
    T s2 = 0.0;
    T s3 = 0.0;
    T feedbackGain = 1.0;
    T g = 0.0;
    T gStep = 0.0;
    T k = 0.0;
    T kStep = 0.0;
    T gHigh = 0.0;
    T gHighStep = 0.0;
    T z1 = 0.0; // high-pass integrators
    T z2 = 0.0;
    // The ladder coefficients that depend on g alone, for the coming sample's g (see PrepareLadder); the
    // defaults are those of g = 0.
    T G = 0.0;
    T n1 = 1.0;
    T n2 = 1.0;
    T n3 = 1.0;
  };

  // A coefficient target and the settings it was worked out from. While the settings hold still, a control
  // tick reuses it rather than calling tan, log and exp again for the same result.
  struct CachedTarget {
    double cutoffHz = std::numeric_limits<double>::quiet_NaN();
    double typeNorm = std::numeric_limits<double>::quiet_NaN();
    double rateHz = std::numeric_limits<double>::quiet_NaN();
    double g = 0.0;
  };

  double HighPassHz() const;
  double LadderTarget();
  double HighPassTarget();
  template <class T>
  static void PrepareLadder(AcidState<T>& acid);
  template <class T>
  static T TickOf(AcidState<T>& acid, T x);

  AcidState<double> state;
  CachedTarget ladderTarget;
  CachedTarget highPassTarget;
};

// Positive peaks are flattened harder than negative ones: the asymmetry adds even harmonics.
template <class T>
inline T AcidFilter::ShapeOf(T x) {
  // Exactly FastTanh(1.8 x) / 1.8 for x >= 0 and FastTanh(1.2 x) / 1.2 below.
  const T scale = Select(x >= 0.0, 1.8, 1.2);
  return FastTanh(scale * x) / scale;
}

// The coefficients' chain of four divisions depends only on g, which the ramp fixes a sample ahead. Each
// sample computes them for the next one (and Reset and Update whenever they set g or its step), so the
// chain runs beside the previous sample's feedback loop rather than in front of this sample's.
template <class T>
[[gnu::always_inline]] inline void AcidFilter::PrepareLadder(AcidState<T>& acid) {
  const T g = acid.g + acid.gStep;
  const T G = g / (1.0 + g);
  const T a = -0.5 * G;
  const T b = 1.5 * G;
  const T n1 = 1.0 / (1.0 - a * G);
  const T n2 = 1.0 / (1.0 - a * (b * n1));
  acid.G = G;
  acid.n1 = n1;
  acid.n2 = n2;
  acid.n3 = 1.0 / (1.0 - a * (b * n2));
}

template <class T>
[[gnu::always_inline]] inline T AcidFilter::TickOf(AcidState<T>& acid, T x) {
  acid.g += acid.gStep;
  const T G = acid.G;
  const T n1 = acid.n1;
  const T n2 = acid.n2;
  const T n3 = acid.n3;
  PrepareLadder(acid);
  const T m = 1.0 - G;
  acid.k += acid.kStep;
  const T kNow = acid.k;

  const T X = 2.0 * FastTanh(0.5 * x);

  T s0 = acid.s0;
  T s1 = acid.s1;
  T s2 = acid.s2;
  T s3 = acid.s3;

  // Each stage reads 1.5 x the stage before and -0.5 x the stage after; the chain is solved from the last
  // stage backwards so that every stage output is an affine function of the one before it.
  const T a = -0.5 * G;
  const T b = 1.5 * G;
  const T B1 = b * n1;
  const T H1 = (a * m * s3 + m * s2) * n1;
  const T B2 = b * n2;
  const T H2 = (a * H1 + m * s1) * n2;
  const T B3 = b * n3;
  const T H3 = (a * H2 + m * s0) * n3;
  const T C = 2.1 * B1 * G - 1.1 * B1;
  const T D = C * B2 * B3;
  const T V = 2.1 * (H1 * G + m * s3) - 1.1 * H1 + (H3 * B2 + H2) * C;

  // The loop output is o = D*u + V; linearising the feedback saturation with last sample's gain predicts
  // it, and the prediction then goes through the real curve.
  const T kr = kNow * acid.feedbackGain;
  const T U = (X - V * kr) / (1.0 + kr * D);
  const T predicted = U * D + V;
  const T u = X - kNow * FastTanh(1.15 * predicted);

  const T y0 = B3 * u + H3;
  s0 = 2.0 * y0 - s0;
  const T y1 = B2 * y0 + H2;
  s1 = 2.0 * y1 - s1;
  const T y2 = B1 * y1 + H1;
  s2 = 2.0 * y2 - s2;
  const T y3 = G * y2 + m * s3;
  s3 = 2.0 * y3 - s3;
  acid.s0 = s0;
  acid.s1 = s1;
  acid.s2 = s2;
  acid.s3 = s3;

  const T o = 2.1 * y3 - 1.1 * y2;
  acid.feedbackGain = SelectLikely(o > 1e-9 || o < -1e-9, FastTanh(1.15 * o) / o, 1.0);

  // Trapezoidal state-variable high-pass with damping sqrt(2) (Butterworth).
  constexpr double kDamping = std::numbers::sqrt2;
  acid.gHigh += acid.gHighStep;
  const T gh = acid.gHigh;
  const T E = 1.0 / ((gh + kDamping) * gh + 1.0);
  const T gE = gh * E;
  const T z1 = acid.z1;
  const T z2 = acid.z2;
  const T v = y3 - z2;
  const T band = z1 * E + v * gE;
  const T low = gh * gE * v + (z1 * gE + z2);
  acid.z1 = 2.0 * band - z1;
  acid.z2 = 2.0 * low - z2;
  return y3 - kDamping * band - low;
}

// The pair's state in lanes over a run of samples (kRunsInPairs).
class AcidFilter::PairRun {
public:
  PairRun(AcidFilter& leftInstance, AcidFilter& rightInstance) : left(leftInstance), right(rightInstance) {
    Load();
  }
  void Load() { both = LoadPair(left.state, right.state); }
  void Store() { StorePair(both, left.state, right.state); }
  [[gnu::always_inline]] Lanes Tick(Lanes x, double /*type*/) { return TickOf(both, x); }

private:
  AcidFilter& left;
  AcidFilter& right;
  AcidState<Lanes> both;
};

inline Lanes AcidFilter::TickPair(AcidFilter& left, AcidFilter& right, Lanes x) {
  PairRun run(left, right);
  const Lanes y = run.Tick(x, 0.0);
  run.Store();
  return y;
}

} // namespace fe
