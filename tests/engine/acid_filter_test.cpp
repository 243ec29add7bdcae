#include "engine/flavors/acid_filter.h"

#include "engine/params.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using fe_test::FlavorSetting;
using fe_test::kRate2x;

// Halfband passband ripple, dither and float samples; the measured gap is under 0.03 dB.
constexpr double kEngineToleranceDb = 0.1;

constexpr double kLandmarkToleranceDb = 0.1;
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
        return fe_test::ResponseDb(
            fe_test::StateVariable(frequencyHz, cornerHz, kRate2x, std::numbers::sqrt2).high);
      };
      const double expected = butterworth(c.highPassHz) - butterworth(20.0);
      const double measured = AcidGainDb({c.cutoffHz, 0.0, c.type}, frequencyHz) -
                              AcidGainDb({c.cutoffHz, 0.0, 0.0}, frequencyHz);
      EXPECT_NEAR(measured, expected, kLandmarkToleranceDb)
          << "cutoff " << c.cutoffHz << " type " << c.type << " at " << frequencyHz << " Hz";
    }
  }
}

// The ladder's small-signal prototype: stages 1 to 3 are one-pole low-passes L of 1.5 x the stage before
// minus 0.5 x the stage after, stage 4 is L of stage 3; the loop feeds u = x - 1.15 k (2.1 y3 - 1.1 y2) back
// (1.15 is the slope of the feedback saturation at rest). Solved from the last stage backwards.
std::complex<double> LadderPrototype(double frequencyHz, double cutoffHz, double feedbackAmount) {
  const std::complex<double> L = fe_test::OnePoleLowPass(frequencyHz, cutoffHz, kRate2x);
  const std::complex<double> y2PerY1 = 1.5 * L / (1.0 + 0.5 * L * L);
  const std::complex<double> y1PerY0 = 1.5 * L / (1.0 + 0.5 * L * y2PerY1);
  const std::complex<double> y0PerU = 1.5 * L / (1.0 + 0.5 * L * y1PerY0);
  const std::complex<double> y2PerU = y2PerY1 * y1PerY0 * y0PerU;
  const std::complex<double> loopPerU = (2.1 * L - 1.1) * y2PerU;
  return L * y2PerU / (1.0 + 1.15 * feedbackAmount * loopPerU);
}

// At TYPE 0 (high-pass at 20 Hz, out of the way above 200 Hz) a small signal follows the prototype with the
// feedback amount 0.9 (1 - q^2), q = 1 - PEAK^2 (0.8 PEAK + 0.2): a unity-gain four-pole low-pass at PEAK 0,
// a resonant peak near the cutoff as PEAK rises. Even at PEAK 1 the ladder never rings on by itself.
TEST(AcidFilter, LowPassFollowsTheCoupledLadderPrototype) {
  struct Case {
    double peak;
    double feedbackAmount;
  };
  const Case cases[] = {{0.0, 0.0}, {0.5, 0.24975}, {0.8, 0.707567616}, {1.0, 0.9}};
  constexpr double kCutoffHz = 1000;
  constexpr double kSmallAmplitude = 0.001;
  for (const Case& c : cases) {
    for (const double frequencyHz : {200.0, 700.0, 1000.0, 1400.0, 4000.0}) {
      fe::AcidFilter acid;
      fe_test::PrepareFlavor(acid, kRate2x, {kCutoffHz, c.peak, 0.0});
      EXPECT_NEAR(fe_test::ToneGainDb(acid, frequencyHz, kSmallAmplitude),
                  fe_test::ResponseDb(LadderPrototype(frequencyHz, kCutoffHz, c.feedbackAmount)),
                  kLandmarkToleranceDb)
          << "peak " << c.peak << " at " << frequencyHz << " Hz";
    }
    fe::AcidFilter acid;
    fe_test::PrepareFlavor(acid, kRate2x, {kCutoffHz, c.peak, 0.0});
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

// Through the whole engine at 48 kHz the TYPE and PEAK landmarks keep the shape the class has on its own.
TEST(AcidFilter, EngineRendersTheSameShape) {
  struct Case {
    fe_test::ParamList values;
    std::vector<double> frequenciesHz;
  };
  const Case cases[] = {
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0}, {fe::kParamType, 0}}, {1000, 100, 4000}},
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0}, {fe::kParamType, 1}}, {1000, 250, 500}},
      {{{fe::kParamCutoff, 800}, {fe::kParamPeak, 0.8}, {fe::kParamType, 0.5}, {fe::kParamProcessing, 0}},
       {800, 100, 2500}},
  };
  for (const Case& c : cases) {
    fe_test::ExpectEngineMatchesClass(fe::kFlavorAcid, c.values, c.frequenciesHz, kEngineToleranceDb);
  }
}

} // namespace
