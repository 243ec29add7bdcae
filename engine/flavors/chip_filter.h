#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"
#include "engine/flavor_ids.h"

#include <algorithm>
#include <array>

namespace fe {

struct ChipModeWeights {
  double low;
  double band;
  double high;
};

// CHIP's six modes, which TYPE crossfades through in order.
inline constexpr std::array<ChipModeWeights, 6> kChipModeWeights{{
    {1.0, 0.0, 0.0}, // low-pass
    {1.0, 1.0, 0.0}, // low-pass + band-pass
    {0.0, 1.0, 0.0}, // band-pass
    {0.0, 1.0, 1.0}, // band-pass + high-pass
    {0.0, 0.0, 1.0}, // high-pass
    {1.0, 0.0, 1.0}, // notch
}};

// CHIP: a two-pole state-variable filter with coarse, stepped control, like a sound chip's filter
// register: the cutoff is quantised to 2048 steps over six octaves, the resonance to 16 steps, and new
// settings are taken over only every 20 ms, so sweeps move in audible steps.
class ChipFilter final : public Flavor {
public:
  static constexpr FlavorId kId = kFlavorChip; // its place in FlavorClasses
  void Reset() override;
  void Update() override;

  double Tick(double x) override {
    TakeOverWhenDue();
    const ChipModeWeights weights = WeightsAt(type);
    return TickOf(state, x, weights.low, weights.band, weights.high);
  }

  // Both channels' instances at once, lane by lane the same as Tick. The take-over counters and the mode
  // weights stay per instance; the filter maths runs in lanes.
  static Lanes TickPair(ChipFilter& left, ChipFilter& right, Lanes x) {
    left.TakeOverWhenDue();
    right.TakeOverWhenDue();
    const ChipModeWeights l = WeightsAt(left.type);
    const ChipModeWeights r = WeightsAt(right.type);
    ChipState<Lanes> both = LoadPair(left.state, right.state);
    const Lanes y =
        TickOf(both, x, Lanes::Of(l.low, r.low), Lanes::Of(l.band, r.band), Lanes::Of(l.high, r.high));
    StorePair(both, left.state, right.state);
    return y;
  }

  // Soft tanh for positive values, a rational curve that gives way more slowly for negative ones.
  // Both arms are one quotient, so the curve costs one division whichever side x is on: exactly FastTanh(x)
  // for x >= 0 and x / (1 - x) below.
  template <class T>
  static T ShapeOf(T x) {
    const T s = x * x;
    const auto positive = x >= 0.0;
    const T quotient =
        Select(positive, x * PadeTanhNumerator(s), x) / Select(positive, PadeTanhDenominator(s), 1.0 - x);
    return Select(x > 4.97, 1.0, quotient);
  }
  [[nodiscard]] double Shape(double x) override { return ShapeOf(x); }

private:
  // The filter state and the settings in force; a template over the number type, so the pair of a stereo
  // channel runs the same maths in lanes.
  template <class T>
  struct ChipState {
    T bandState = 0.0;
    T lowState = 0.0;
    T lastBand = 0.0;
    T heldG = 0.1;
    T heldDamping = 1.4;
    T heldGain = 1.0;
  };

  void TakeOverWhenDue() {
    if (++holdCount >= holdPeriod) {
      TakeOver();
    }
  }
  void TakeOver();
  // The register values of the latest request.
  void SettleRequest();

  // TYPE's crossfade between two neighbouring modes.
  static ChipModeWeights WeightsAt(double typeNorm) {
    const double modePosition = 5.0 * typeNorm;
    const int mode = std::min(4, static_cast<int>(modePosition));
    const double fraction = modePosition - static_cast<double>(mode);
    const ChipModeWeights& from = kChipModeWeights[static_cast<std::size_t>(mode)];
    const ChipModeWeights& to = kChipModeWeights[static_cast<std::size_t>(mode) + 1];
    return {from.low + (to.low - from.low) * fraction, from.band + (to.band - from.band) * fraction,
            from.high + (to.high - from.high) * fraction};
  }

  template <class T>
  [[gnu::always_inline]] static T TickOf(ChipState<T>& chip, T x, T wLow, T wBand, T wHigh) {
    // The band output nudges the cutoff around, as the analogue stage after a chip's DAC would.
    const T pushRaw = 1.0 + 0.45 * FastTanh(1.5 * chip.lastBand);
    const T push = SelectLikely(pushRaw >= 0.6 && pushRaw <= 1.45, pushRaw,
                                Select(pushRaw < 0.6, 0.6, Select(1.45 < pushRaw, 1.45, pushRaw)));
    const T gE = chip.heldG * push;
    const T r = chip.heldDamping;

    const T a = 1.0 / ((gE + r) * gE + 1.0);
    const T v = x - chip.lowState;
    const T band = chip.bandState * a + v * (a * gE);
    const T low = gE * (a * gE) * v + (chip.bandState * (a * gE) + chip.lowState);
    chip.lastBand = band * r;
    chip.bandState = 2.0 * band - chip.bandState;
    chip.lowState = 2.0 * low - chip.lowState;
    const T high = x - band * r - low;

    // A little dry signal leaks past the filter.
    const T y = (wBand * band * r * 1.4 + wLow * low + wHigh * high * 0.8) * chip.heldGain + 0.05 * x;
    // Exactly FastTanh(y / 1.1) * 1.1 for y >= 0 and FastTanh(y / 0.9) * 0.9 below.
    const T scale = Select(y >= 0.0, 1.1, 0.9);
    return FastTanh(y / scale) * scale;
  }

  // The settings the latest Update asked for. Turning them into register values takes several pow, exp2
  // and tan calls, and only the request standing at a take-over counts, so that is when they are worked out.
  struct Request {
    double cutoffHz;
    double peakNorm;
    double rateHz;
  };

  ChipState<double> state;
  Request request{};
  bool requestPending = false;
  double newG = 0.1;
  double newDamping = 1.4;
  double newGain = 1.0;
  int holdCount = 0;
  int holdPeriod = 960;
};

} // namespace fe
