#pragma once

// The interface every filter flavor implements. The engine owns two instances per flavor (one per
// channel) and writes the common members directly.
//
// Coefficient convention: Reset computes every coefficient at once from the present members and clears
// the state. Update, at each control tick, computes new targets and for each ramped coefficient an
// increment RampIncrement(target, value, controlInterval); Tick adds the increments at the start of every
// sample, so the coefficients arrive exactly at the next control tick. Filters are zero-delay
// (trapezoidal) designs with g = tan(pi * f / rate) at the oversampled rate.

#include "engine/fast_tanh.h"

#include <algorithm>
#include <concepts>
#include <memory>

namespace fe {

// The per-sample increment that takes a coefficient from value to target in one control interval.
[[nodiscard]] inline double RampIncrement(double target, double value, int controlInterval) {
  return (target - value) / static_cast<double>(std::max(1, controlInterval));
}

class Flavor {
public:
  virtual ~Flavor() = default;
  // Coefficients at once from the present members, no ramp; all filter state cleared.
  virtual void Reset() = 0;
  // One sample at `rate`, advancing the per-sample coefficient ramps.
  virtual double Tick(double x) = 0;
  // New coefficient targets from the present members, reached in controlInterval samples.
  virtual void Update() = 0;
  // 0 left, 1 right; called once after creation.
  virtual void SetChannel(int /*channel*/) {}
  // A parameter by ParamId; each class keeps only the ids it uses.
  virtual void SetParam(int /*id*/, double /*value*/) {}
  // A trigger of 0..1, already scaled by GATE STRIKE.
  virtual void Strike(double /*amount*/) {}
  // The drive saturation the renderer applies before Tick.
  [[nodiscard]] virtual double Shape(double x) { return FastTanh(x); }
  virtual void OnSampleRateChanged() {}
  virtual void OnControlIntervalChanged() {}

  // A class whose renderer smooths TWIN TYPE A and B per oversampled sample beside TYPE (only TWIN)
  // shadows this with true; the block renderer then hands those two values over through SetParam every
  // oversampled sample (so that class keeps its SetParam inline).
  static constexpr bool kSmoothsTwinTypes = false;

  // A class that overrides SetParam names the smoothed parameters (engine/params.h, kSmoothedParamIds, and
  // kParamCutoff) its SetParam takes, as
  //   static constexpr std::array<int, N> kSmoothedParamsTaken{...};
  // so that its control ticks hand over only those. Without the list a control tick hands over every one.

  int controlInterval = 8; // oversampled samples between two Update calls
  double rate = 96000;     // oversampled rate in Hz
  double cutoff = 1000;    // Hz
  double peak = 0;         // 0..1
  double type = 0;         // 0..1

protected:
  Flavor() = default;
  Flavor(const Flavor&) = default;
  Flavor& operator=(const Flavor&) = default;
};

// True for a class that can step the left and right instances of a stereo pair together, one lane each:
//   static Lanes TickPair(F& left, F& right, Lanes x);  // lane by lane exactly left.Tick, right.Tick
//   static Lanes ShapeOf(Lanes x);                      // lane by lane exactly Shape
// A class whose shaper reads its own members gives, in place of ShapeOf,
//   static Lanes ShapePair(const F& left, const F& right, Lanes x);
// The stereo renderer then calls these once per oversampled sample instead of the scalar pair.
template <class F>
inline constexpr bool kShapesInPairs = requires(const F& instance, Lanes x) {
  { F::ShapePair(instance, instance, x) } -> std::same_as<Lanes>;
};
template <class F>
inline constexpr bool kShapesStatically = requires(Lanes x) {
  { F::ShapeOf(x) } -> std::same_as<Lanes>;
};
template <class F>
inline constexpr bool kHasTickPair = requires(F& instance, Lanes x) {
  { F::TickPair(instance, instance, x) } -> std::same_as<Lanes>;
};
template <class F>
inline constexpr bool kTicksInPairs = kHasTickPair<F> && (kShapesInPairs<F> || kShapesStatically<F>);

// True for a class with kTicksInPairs that can also hold a stereo pair's state in registers over a run of
// samples, instead of loading and storing it through both instances at every sample:
//   class PairRun {
//     PairRun(F& left, F& right);             // loads the pair's state
//     Lanes Tick(Lanes x, double type);         // lane by lane exactly left.Tick, right.Tick (type: both
//                                               // instances' present type member)
//     void Store();                             // writes the state back to the instances
//     void Load();                              // reads it again after a member function changed it
//   };
// The renderer stores the run before anything else reads or changes an instance (a control tick) and
// loads it again after.
template <class F>
inline constexpr bool kRunsInPairs = kTicksInPairs<F>&& requires(F& instance, Lanes x) {
  { typename F::PairRun(instance, instance).Tick(x, 0.0) } -> std::same_as<Lanes>;
};

// Lane by lane exactly left.Shape and right.Shape, for a class with kTicksInPairs.
template <class F>
[[nodiscard, gnu::always_inline]] inline Lanes ShapeOfPair(const F& left, const F& right, Lanes x) {
  if constexpr (kShapesInPairs<F>) {
    return F::ShapePair(left, right, x);
  } else {
    return F::ShapeOf(x);
  }
}

// A new instance for a flavor number; any number outside 0..10 gives CREAM. Set-up thread only (Prepare).
[[nodiscard]] std::unique_ptr<Flavor> MakeFlavor(int index);

} // namespace fe
