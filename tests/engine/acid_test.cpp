#include "engine/flavors/acid_filter.h"

#include "flavor_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using fe_test::FlavorSetting;
using fe_test::kRate2x;

constexpr double kLandmarkToleranceDb = 0.3;
constexpr double kDecayedAbs = 1e-6;

double AcidGainDb(const FlavorSetting& setting, double frequencyHz) {
  fe::AcidFilter acid;
  fe_test::PrepareFlavor(acid, kRate2x, setting);
  return fe_test::ToneGainDb(acid, frequencyHz);
}

// TYPE only moves the two-pole Butterworth high-pass behind the ladder, from 20 Hz up to the cutoff:
// 20 * (cutoff / 20)^TYPE, the cutoff counting as at least 21 Hz. Against TYPE 0 at the same frequency the
// ladder cancels out and what is left is the ratio of two Butterworth high-passes, at 20 Hz and at the
// corner.
TEST(AcidFilter, TypeMovesTheHighPassCornerFrom20HzToTheCutoff) {
  struct Case {
    double cutoffHz;
    double type;
    double highPassHz;
  };
  const Case cases[] = {
      {1000, 1.0, 1000},
      {1000, 0.5, std::sqrt(20.0 * 1000.0)},
      {4000, 0.25, 20.0 * std::pow(200.0, 0.25)},
      {10, 1.0, 21},
      {1000, 0.0, 20},
  };
  for (const Case& c : cases) {
    for (const double frequencyHz : {0.25 * c.highPassHz, c.highPassHz, 4.0 * c.highPassHz}) {
      if (frequencyHz < 20.0) {
        continue;
      }
      const auto butterworth = [&](double cornerHz) {
        return fe_test::Db(fe_test::StateVariable(frequencyHz, cornerHz, kRate2x, std::numbers::sqrt2).high);
      };
      const double expected = butterworth(c.highPassHz) - butterworth(20.0);
      const double measured = AcidGainDb({c.cutoffHz, 0.0, c.type}, frequencyHz) -
                              AcidGainDb({c.cutoffHz, 0.0, 0.0}, frequencyHz);
      EXPECT_NEAR(measured, expected, kLandmarkToleranceDb)
          << "cutoff " << c.cutoffHz << " type " << c.type << " at " << frequencyHz << " Hz";
    }
  }
}

// At TYPE 0 the ladder is a unity-gain four-pole low-pass: flat well below the cutoff, 24 dB per octave
// well above it. PEAK raises a resonant peak at the cutoff but never makes the ladder ring on by itself.
TEST(AcidFilter, LowPassShapeAndResonance) {
  constexpr double kSlopeToleranceDb = 2.0;
  EXPECT_NEAR(AcidGainDb({1000, 0.0, 0.0}, 50), 0.0, kLandmarkToleranceDb);
  EXPECT_NEAR(AcidGainDb({500, 0.0, 0.0}, 4000) - AcidGainDb({500, 0.0, 0.0}, 8000), 24.0, kSlopeToleranceDb);

  struct Case {
    double peak;
    double minBoostAtCutoffDb;
  };
  const double flatAtCutoff = AcidGainDb({1000, 0.0, 0.0}, 1000);
  for (const Case& c : {Case{0.8, 8.0}, Case{1.0, 20.0}}) {
    EXPECT_GT(AcidGainDb({1000, c.peak, 0.0}, 1000) - flatAtCutoff, c.minBoostAtCutoffDb) << c.peak;
    fe::AcidFilter acid;
    fe_test::PrepareFlavor(acid, kRate2x, {1000, c.peak, 0.0});
    EXPECT_LT(fe_test::RingAfterImpulse(acid).peakAbs, kDecayedAbs) << c.peak;
  }
}

// The drive shaper flattens positive peaks harder than negative ones (tanh slopes 1.8 and 1.2, each scaled
// back to slope 1 at the origin), which is where the flavor's even harmonics come from.
TEST(AcidFilter, DriveShaperIsAsymmetric) {
  constexpr double kCurveTolerance = 2e-6;
  fe::AcidFilter acid;
  struct Case {
    double x;
    double expected;
  };
  const Case cases[] = {
      {1.0, std::tanh(1.8) / 1.8}, {-1.0, -std::tanh(1.2) / 1.2}, {1e-4, 1e-4},
      {10.0, 1.0 / 1.8},           {-10.0, -1.0 / 1.2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(acid.Shape(c.x), c.expected, kCurveTolerance) << c.x;
  }
}

} // namespace
