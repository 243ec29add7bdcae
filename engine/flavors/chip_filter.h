#pragma once

#include "engine/fast_tanh.h"
#include "engine/flavor.h"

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
  void Reset() override;
  void Update() override;
  [[nodiscard]] const char* Name() const override { return "CHIP"; }
  [[nodiscard]] bool ClassFlag() const override { return false; }

  double Tick(double x) override {
    if (++holdCount >= holdPeriod) {
      heldG = newG;
      heldDamping = newDamping;
      heldGain = newGain;
      holdCount = 0;
    }

    // The band output nudges the cutoff around, as the analogue stage after a chip's DAC would.
    const double push = std::clamp(1.0 + 0.45 * FastTanh(1.5 * lastBand), 0.6, 1.45);
    const double gE = heldG * push;
    const double r = heldDamping;

    const double a = 1.0 / ((gE + r) * gE + 1.0);
    const double v = x - lowState;
    const double band = bandState * a + v * (a * gE);
    const double low = gE * (a * gE) * v + (bandState * (a * gE) + lowState);
    lastBand = band * r;
    bandState = 2.0 * band - bandState;
    lowState = 2.0 * low - lowState;
    const double high = x - band * r - low;

    const double modePosition = 5.0 * type;
    const int mode = std::min(4, static_cast<int>(modePosition));
    const double fraction = modePosition - static_cast<double>(mode);
    const ChipModeWeights& from = kChipModeWeights[static_cast<std::size_t>(mode)];
    const ChipModeWeights& to = kChipModeWeights[static_cast<std::size_t>(mode) + 1];
    const double wLow = from.low + (to.low - from.low) * fraction;
    const double wBand = from.band + (to.band - from.band) * fraction;
    const double wHigh = from.high + (to.high - from.high) * fraction;

    // A little dry signal leaks past the filter.
    const double y = (wBand * band * r * 1.4 + wLow * low + wHigh * high * 0.8) * heldGain + 0.05 * x;
    return y >= 0.0 ? FastTanh(y / 1.1) * 1.1 : FastTanh(y / 0.9) * 0.9;
  }

  // Soft tanh for positive values, a rational curve that gives way more slowly for negative ones.
  [[nodiscard]] double Shape(double x) override { return x >= 0.0 ? FastTanh(x) : x / (1.0 - x); }

private:
  double bandState = 0.0;
  double lowState = 0.0;
  double heldG = 0.1;
  double heldDamping = 1.4;
  double newG = 0.1;
  double newDamping = 1.4;
  double lastBand = 0.0;
  double heldGain = 1.0;
  double newGain = 1.0;
  int holdCount = 0;
  int holdPeriod = 960;
};

} // namespace fe
