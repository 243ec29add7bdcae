#include "engine/flavors/chip_filter.h"
#include "tests/engine/support/flavor_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fe {
namespace {

constexpr double kRateHz = 96000.0;
constexpr std::size_t kProbeLength = 16;

// The first samples of the impulse response right after Reset: a fingerprint of the coefficients in use.
std::vector<double> ImpulseFingerprint(double cutoffHz, double peakNorm) {
  fe_test::FlavorRig<ChipFilter> rig(kRateHz, cutoffHz, peakNorm, 0.3);
  rig.flavor.Reset();
  std::vector<double> input(kProbeLength, 0.0);
  input[0] = 0.5;
  return rig.Run(input);
}

TEST(ChipFilter, CutoffAndResonanceMoveInSteps) {
  struct Case {
    const char* name;
    bool sweepCutoff; // otherwise PEAK is swept at a fixed cutoff
    double from;
    double to;
    int points;
    int expectedSteps;
  };
  const Case cases[] = {
      // Log-spaced points far finer than the smallest step (0.0025 octave), from below 180 Hz to
      // above 11520 Hz, so every step is visited and the ends clamp.
      {"cutoff: 2048 steps over six octaves", true, 100.0, 20000.0, 80000, 2048},
      {"cutoff below 180 Hz holds the lowest step", true, 20.0, 180.0, 200, 1},
      {"cutoff above 11520 Hz holds the highest step", true, 11520.0, 20000.0, 200, 1},
      {"resonance: 16 steps", false, 0.0, 1.0, 3001, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> previous;
    int steps = 0;
    for (int i = 0; i < c.points; ++i) {
      const double position = static_cast<double>(i) / (c.points - 1);
      const std::vector<double> fingerprint =
          c.sweepCutoff ? ImpulseFingerprint(c.from * std::pow(c.to / c.from, position), 0.5)
                        : ImpulseFingerprint(1000.0, c.from + (c.to - c.from) * position);
      if (fingerprint != previous) {
        ++steps;
        previous = fingerprint;
      }
    }
    EXPECT_EQ(steps, c.expectedSteps);
  }
}

TEST(ChipFilter, NewSettingsWaitForTheTwentyMillisecondTakeOver) {
  struct Case {
    double rateHz;
    std::size_t holdSamples; // rate / 50
  };
  const Case cases[] = {{96000.0, 1920}, {88200.0, 1764}, {192000.0, 3840}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rateHz);
    fe_test::FlavorRig<ChipFilter> steady(c.rateHz, 500.0, 0.2, 0.0);
    fe_test::FlavorRig<ChipFilter> swept(c.rateHz, 500.0, 0.2, 0.0);
    steady.flavor.Reset();
    swept.flavor.Reset();
    const std::vector<double> input =
        fe_test::Sine(300.0, c.rateHz, static_cast<int>(3 * c.holdSamples), 0.4);
    // A third of the way into the second hold period the sweep moves on and keeps being updated at
    // every control tick, but the sound follows only at the next take-over. Take-overs happen every
    // hold samples, the first on sample hold - 1 after Reset.
    const std::size_t changeAt = c.holdSamples + c.holdSamples / 3;
    std::size_t firstDifference = input.size();
    for (std::size_t n = 0; n < input.size(); ++n) {
      if (n == changeAt) {
        swept.flavor.cutoff = 4000.0;
        swept.flavor.peak = 0.9;
      }
      if (steady.Step(input[n]) != swept.Step(input[n]) && firstDifference == input.size()) {
        firstDifference = n;
      }
    }
    EXPECT_EQ(firstDifference, 2 * c.holdSamples - 1);
  }
}

// Only the setting standing at a take-over counts: one that comes and goes within a hold period is never
// heard, to the last bit.
TEST(ChipFilter, ASettingWithdrawnBeforeTheTakeOverLeavesNoTrace) {
  constexpr std::size_t kHoldSamples = 1920;
  fe_test::FlavorRig<ChipFilter> steady(kRateHz, 500.0, 0.2, 0.0);
  fe_test::FlavorRig<ChipFilter> swept(kRateHz, 500.0, 0.2, 0.0);
  steady.flavor.Reset();
  swept.flavor.Reset();
  const std::vector<double> input = fe_test::Sine(300.0, kRateHz, static_cast<int>(3 * kHoldSamples), 0.4);
  for (std::size_t n = 0; n < input.size(); ++n) {
    if (n == kHoldSamples + kHoldSamples / 3) {
      swept.flavor.cutoff = 4000.0;
      swept.flavor.peak = 0.9;
    } else if (n == kHoldSamples + 2 * kHoldSamples / 3) {
      swept.flavor.cutoff = 500.0;
      swept.flavor.peak = 0.2;
    }
    ASSERT_EQ(steady.Step(input[n]), swept.Step(input[n])) << n;
  }
}

} // namespace
} // namespace fe
