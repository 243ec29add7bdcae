#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace fe {

// COMB: a delay-line resonator tuned to one period of the cutoff. TYPE sweeps from a positive-feedback
// line (all harmonics) through a negative-feedback line at half the delay (odd harmonics) to a
// six-stage all-pass chain mixed with the input (moving notches). A strike plays one period of noise
// into the lines, which then ring at the tuned pitch.
class CombFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorComb; // its place in FlavorClasses
  static constexpr int kLineLength = 32768;

  CombFilter();

  void Reset() override;
  void Update() override;
  void Strike(double amount) override;

  double Tick(double x) override { return TickOf(state, steps, x, peak, type, *this); }
  // Both channels' instances at once, lane by lane the same as Tick.
  static Lanes TickPair(CombFilter& left, CombFilter& right, Lanes x);
  template <class T>
  static T ShapeOf(T x) {
    return FastTanh(x);
  }

private:
  static constexpr int kLineMask = kLineLength - 1;
  using Line = std::array<float, kLineLength>;

  struct alignas(32) DelayLines {
    Line a;
    Line b;
  };

  // The ramped coefficients and the filter state outside the lines; a template over the number type, so
  // the pair of a stereo channel runs the same maths in lanes.
  template <class T>
  struct CombState {
    T lineDelay = 0.0;
    T feedback = 0.0;
    T dampG = 0.0;
    T allpassG = 0.0;
    T outGain = 0.0;
    T diffuserOut = 0.0;
    T dampStateA = 0.0;
    T dampStateB = 0.0;
    std::array<T, 6> allpass{};
  };
  // One value per ramped coefficient: their per-sample increments, which a tick only reads, or their
  // targets.
  template <class T>
  struct RampedCoefficients {
    T lineDelay = 0.0;
    T feedback = 0.0;
    T dampG = 0.0;
    T allpassG = 0.0;
    T outGain = 0.0;
  };

  // The four line samples around a read point, `fraction` of the way from `at` to `after`.
  template <class T>
  struct Neighbours {
    T before;
    T at;
    T after;
    T beyond;
    T fraction;
  };
  template <class T>
  struct LineNeighbours {
    Neighbours<T> a;
    Neighbours<T> b;
  };

  // The scalar parts of one instance (strike burst, fade-in and the delay lines); TickOf reaches them
  // through Input, Neighbours and Write, for one channel or (PairAccess below) for both.
  [[gnu::always_inline]] double Input(double x) {
    if (burstCount > 0) {
      noiseState = noiseState * 1664525u + 1013904223u;
      --burstCount;
      x += (static_cast<double>(noiseState >> 8) * 0x1p-23 - 1.0) * burstLevel;
    }

    // The lines start empty after Reset; fading the input in over 4 ms avoids a click into them.
    const int fadeLength = static_cast<int>(0.004 * rate);
    if (fadeCount < fadeLength) {
      ++fadeCount;
      x = x * static_cast<double>(fadeCount) / static_cast<double>(fadeLength);
    }
    return x;
  }

  // Line a read one period back, line b half a period back.
  [[gnu::always_inline]] LineNeighbours<double> NeighboursAt(double lineDelayNow) const {
    return {Around(lines->a, lineDelayNow), Around(lines->b, 0.5 * lineDelayNow)};
  }

  [[gnu::always_inline]] void Write(double wA, double wB) {
    const auto writeIndex = static_cast<std::size_t>(linePos);
    lines->a[writeIndex] = static_cast<float>(wA);
    lines->b[writeIndex] = static_cast<float>(wB);
    linePos = (linePos + 1) & kLineMask;
  }

  template <class T, class Access>
  static T TickOf(CombState<T>& comb, const RampedCoefficients<T>& step, T x, T peakNow, T typeNow,
                  Access& access);

  // The samples around the read point `delay` samples back.
  [[gnu::always_inline]] Neighbours<double> Around(const Line& line, double delay) const {
    const double p = static_cast<double>(linePos) - delay;
    const double floorP = std::floor(p);
    const int i = static_cast<int>(floorP);
    const auto at = [&line](int index) {
      return static_cast<double>(line[static_cast<std::size_t>(index & kLineMask)]);
    };
    return {at(i - 1), at(i), at(i + 1), at(i + 2), p - floorP};
  }

  // Catmull-Rom interpolation between `at` and `after`.
  template <class T>
  static T CatmullRom(const Neighbours<T>& n) {
    const T a = n.before;
    const T b = n.at;
    const T c = n.after;
    const T e = n.beyond;
    const T t = n.fraction;
    return ((((b - c) * 1.5 + (e - a) * 0.5) * t + (a - 2.5 * b + 2.0 * c - 0.5 * e)) * t + (c - a) * 0.5) *
               t +
           b;
  }

  // Trapezoidal one-pole low-pass that darkens each pass around the loop.
  template <class T>
  static T DampLoop(T input, T& dampState, T dampGNow) {
    const T delta = (input - dampState) * dampGNow;
    const T y = dampState + delta;
    dampState = y + delta;
    return y;
  }

  void ComputeCoefficients(bool now);
  // The targets for the present cutoff, PEAK and rate. The last ones are kept with the inputs they came
  // from and reused while these stay bit for bit the same, so the tangent and the power run only when
  // something moves.
  const RampedCoefficients<double>& Targets();

  std::unique_ptr<DelayLines> lines;
  int linePos = 0;
  int burstCount = 0;
  int fadeCount = 0;
  double burstLevel = 0.0;
  CombState<double> state;
  RampedCoefficients<double> steps;
  RampedCoefficients<double> targets;
  std::array<double, 3> targetsFor{};
  bool targetsValid = false;
  std::uint32_t noiseState = 0x1234567u;

  class PairAccess;
};

// The scalar parts of a stereo pair's two instances, one lane each.
class CombFilter::PairAccess {
public:
  PairAccess(CombFilter& left, CombFilter& right) : left_(left), right_(right) {}

  [[gnu::always_inline]] Lanes Input(Lanes x) {
    return Lanes::Of(left_.Input(x.Left()), right_.Input(x.Right()));
  }

  [[gnu::always_inline]] LineNeighbours<Lanes> NeighboursAt(Lanes lineDelayNow) const {
    const LineNeighbours<double> l = left_.NeighboursAt(lineDelayNow.Left());
    const LineNeighbours<double> r = right_.NeighboursAt(lineDelayNow.Right());
    return {Both(l.a, r.a), Both(l.b, r.b)};
  }

  [[gnu::always_inline]] void Write(Lanes wA, Lanes wB) {
    left_.Write(wA.Left(), wB.Left());
    right_.Write(wA.Right(), wB.Right());
  }

private:
  [[gnu::always_inline]] static Neighbours<Lanes> Both(const Neighbours<double>& l,
                                                       const Neighbours<double>& r) {
    return {Lanes::Of(l.before, r.before), Lanes::Of(l.at, r.at), Lanes::Of(l.after, r.after),
            Lanes::Of(l.beyond, r.beyond), Lanes::Of(l.fraction, r.fraction)};
  }

  CombFilter& left_;
  CombFilter& right_;
};

template <class T, class Access>
[[gnu::always_inline]] inline T CombFilter::TickOf(CombState<T>& comb, const RampedCoefficients<T>& step, T x,
                                                   T peakNow, T typeNow, Access& access) {
  comb.allpassG += step.allpassG;
  comb.lineDelay += step.lineDelay;
  comb.feedback += step.feedback;
  comb.dampG += step.dampG;

  const T input = access.Input(x);

  // The diffuser's feedback chain is the longest of the sample: it goes first.
  T v = FastTanh(comb.diffuserOut) * (0.85 * peakNow) + input;
  for (T& stage : comb.allpass) {
    const T a = (v - stage) * comb.allpassG;
    const T b = stage + a;
    stage = b + a;
    v = 2.0 * b - v;
  }
  comb.diffuserOut = v;

  const LineNeighbours<T> neighbours = access.NeighboursAt(comb.lineDelay);
  const T yA = DampLoop(CatmullRom(neighbours.a), comb.dampStateA, comb.dampG);
  const T wA = FastTanh(yA) * comb.feedback + input;
  const T yB = DampLoop(CatmullRom(neighbours.b), comb.dampStateB, comb.dampG);
  const T wB = input - FastTanh(yB) * comb.feedback;
  access.Write(wA, wB);

  comb.outGain += step.outGain;
  return Select(typeNow < 0.5, comb.outGain * ((1.0 - 2.0 * typeNow) * wA + 2.0 * typeNow * wB),
                (2.0 * typeNow - 1.0) * 0.5 * (comb.diffuserOut + input) +
                    (2.0 - 2.0 * typeNow) * comb.outGain * wB);
}

inline Lanes CombFilter::TickPair(CombFilter& left, CombFilter& right, Lanes x) {
  CombState<Lanes> both = LoadPair(left.state, right.state);
  PairAccess access(left, right);
  const Lanes y = TickOf(both, LoadPair(left.steps, right.steps), x, Lanes::Of(left.peak, right.peak),
                         Lanes::Of(left.type, right.type), access);
  StorePair(both, left.state, right.state);
  return y;
}

} // namespace fe
