#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"
#include "engine/lanes.h"
#include "engine/params.h"

#include <algorithm>
#include <limits>

namespace fe {

// TWIN: two resonant state-variable filters, A and B, on the same input. In single mode both follow
// CUTOFF, PEAK and TYPE with B placed 2.5 * PEAK octaves above A; in dual mode each has its own cutoff,
// resonance and type, TWIN BALANCE mixes them and STEREO SPREAD leans the left channel toward A and
// the right channel toward B.
class TwinFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorTwin; // its place in FlavorClasses
  void Reset() override;
  void Update() override;
  void SetChannel(int channelIndex) override { channel = channelIndex; }

  // The renderer smooths TWIN TYPE A and B per oversampled sample and hands them over through SetParam,
  // which is inline for that reason; Update ramps toward them.
  static constexpr bool kSmoothsTwinTypes = true;

  static constexpr std::array<int, 7> kSmoothedParamsTaken{
      kParamCutoff,   kParamTwinCutoffA, kParamTwinCutoffB, kParamTwinResA,
      kParamTwinResB, kParamTwinBalance, kParamStereoSpread};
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

  double Tick(double x) override { return TickOf(state, steps, channel == 0, x); }
  // Both channels' instances at once, lane by lane the same as Tick.
  static Lanes TickPair(TwinFilter& left, TwinFilter& right, Lanes x);
  template <class T>
  static T ShapeOf(T x) {
    return FastTanh(x);
  }

private:
  static constexpr double kStateLimit = 4.0;

  // The two filters' state and the ramped values, and the ramps' per-sample increments (set only at
  // control ticks); templates over the number type, so the pair of a stereo channel runs the same maths in
  // lanes.
  template <class T>
  struct TwinState {
    T bandA = 0.0;
    T lowA = 0.0;
    T bandB = 0.0;
    T lowB = 0.0;
    T lastBandA = 0.0;
    T lastBandB = 0.0;
    T gA = 0.0;
    T gB = 0.0;
    T dampA = 0.0;
    T dampB = 0.0;
    T rampTypeA = 0.0;
    T rampTypeB = 0.0;
    T rampBalance = 0.0;
    T spread = 0.0;
  };
  template <class T>
  struct TwinSteps {
    T gA = 0.0;
    T gB = 0.0;
    T dampA = 0.0;
    T dampB = 0.0;
    T rampTypeA = 0.0;
    T rampTypeB = 0.0;
    T rampBalance = 0.0;
    T spread = 0.0;
  };

  template <class T>
  struct StageOutputs {
    T band;
    T low;
    T high;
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

  template <class T>
  [[gnu::always_inline]] static StageOutputs<T> RunStage(T x, T g, T r, T& bandState, T& lowState) {
    const T a = 1.0 / ((g + r) * g + 1.0);
    const T v = x - lowState;
    const T band = bandState * a + v * (g * a);
    const T low = g * (g * a) * v + (bandState * (g * a) + lowState);
    bandState = 2.0 * band - bandState;
    lowState = 2.0 * low - lowState;
    return {band, low, x - band * r - low};
  }

  // std::clamp(v, -kStateLimit, kStateLimit) and std::min(1.0, v) over the number type. minpd(a, b) is
  // a < b ? a : b and maxpd(a, b) is a > b ? a : b lane by lane (b when either is NaN), so each lane keeps
  // exactly what the standard forms, kept for a single instance, give.
  static Lanes Limited(Lanes v) {
    const __m128d upper = _mm_min_pd(_mm_set1_pd(kStateLimit), v.v);
    return Lanes(_mm_max_pd(_mm_set1_pd(-kStateLimit), upper));
  }
  static double Limited(double v) { return std::clamp(v, -kStateLimit, kStateLimit); }
  static Lanes AtMostOne(Lanes v) { return Lanes(_mm_min_pd(v.v, _mm_set1_pd(1.0))); }
  static double AtMostOne(double v) { return std::min(1.0, v); }

  // Low-pass at 0, low-pass plus high-pass at 0.5, high-pass at 1.
  template <class T>
  static T MorphOutput(const StageOutputs<T>& s, T morph) {
    return AtMostOne(2.0 * morph) * s.high + AtMostOne(2.0 * (1.0 - morph)) * s.low;
  }

  // isLeft is a bool for one instance and a lane mask for a pair: the left channel leans toward A.
  template <class T, class Mask>
  static T TickOf(TwinState<T>& st, const TwinSteps<T>& step, Mask isLeft, T x);

  // The last arguments and result of a costly pure function of the settings. Most control ticks repeat the
  // settings of the tick before, and the same call gives the same bits, so the libm call is skipped then.
  struct Recalled {
    double argument = std::numeric_limits<double>::quiet_NaN();
    double rateHz = std::numeric_limits<double>::quiet_NaN();
    double result = 0.0;

    double Of(double (*compute)(double, double), double newArgument, double newRateHz) {
      if (newArgument != argument || newRateHz != rateHz) {
        argument = newArgument;
        rateHz = newRateHz;
        result = compute(newArgument, newRateHz);
      }
      return result;
    }
    double Of(double (*compute)(double), double newArgument) {
      if (newArgument != argument) {
        argument = newArgument;
        result = compute(newArgument);
      }
      return result;
    }
  };

  Targets ComputeTargets();

  int channel = 0;
  double spreadTarget = 0.0;
  bool dual = false;
  double mainCutoff = 1200.0;
  double cutoffA = 600.0;
  double cutoffB = 1800.0;
  double resA = 0.35;
  double resB = 0.35;
  double typeA = 0.0;
  double typeB = 0.0;
  double balance = 0.5;
  TwinState<double> state;
  TwinSteps<double> steps;
  Recalled recallWarpA;
  Recalled recallWarpB;
  Recalled recallDampA;
  Recalled recallDampB;
  Recalled recallOctaveRatio;
};

template <class T, class Mask>
[[gnu::always_inline]] inline T TwinFilter::TickOf(TwinState<T>& st, const TwinSteps<T>& step, Mask isLeft,
                                                   T x) {
  st.dampA += step.dampA;
  st.dampB += step.dampB;
  st.gA += step.gA;
  st.gB += step.gB;

  // Each filter damps itself harder the louder its band-pass runs, so negative base damping
  // (PEAK near 1) rings without running away.
  const StageOutputs<T> a =
      RunStage(x, st.gA, 0.25 * st.lastBandA * st.lastBandA + st.dampA, st.bandA, st.lowA);
  st.lastBandA = a.band;
  const StageOutputs<T> b =
      RunStage(x, st.gB, 0.25 * st.lastBandB * st.lastBandB + st.dampB, st.bandB, st.lowB);
  st.lastBandB = b.band;

  st.bandA = Limited(st.bandA);
  st.lowA = Limited(st.lowA);
  st.bandB = Limited(st.bandB);
  st.lowB = Limited(st.lowB);

  st.rampTypeA += step.rampTypeA;
  st.rampTypeB += step.rampTypeB;
  st.rampBalance += step.rampBalance;
  st.spread += step.spread;

  const T outA = MorphOutput(a, st.rampTypeA);
  const T outB = MorphOutput(b, st.rampTypeB);
  const T signedSpread = Select(isLeft, st.spread, -st.spread);
  return (1.0 - st.rampBalance) * (1.0 + signedSpread) * outA + (1.0 - signedSpread) * st.rampBalance * outB;
}

[[gnu::always_inline]] inline Lanes TwinFilter::TickPair(TwinFilter& left, TwinFilter& right, Lanes x) {
  TwinState<Lanes> both = LoadPair(left.state, right.state);
  const LaneMask isLeft =
      Lanes::Of(static_cast<double>(left.channel), static_cast<double>(right.channel)) < 0.5;
  const Lanes y = TickOf(both, LoadPair(left.steps, right.steps), isLeft, x);
  StorePair(both, left.state, right.state);
  return y;
}

} // namespace fe
