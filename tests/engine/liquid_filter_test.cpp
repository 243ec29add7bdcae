#include "engine/flavors/liquid_filter.h"

#include "engine/params.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace {

using fe_test::kRate2x;

// Halfband passband ripple, dither and float samples; the measured gap is under 0.03 dB.
constexpr double kEngineToleranceDb = 0.1;

constexpr double kSmallAmplitude = 0.001;
constexpr double kLandmarkToleranceDb = 0.05;
constexpr double kLevelHoldDb = 1.5;
constexpr double kDecayedAbs = 1e-6;
constexpr double kOscillatingAbs = 0.05;
constexpr double kPitchTolerance = 0.02;

// At PEAK 0 the ladder is four linear one-pole stages and the output a weighted sum of the input and the
// four stage outputs, with the weights TYPE sets: four-pole low-pass, two-pole band-pass 2(y0 - y1),
// two-pole high-pass u - 2 y0 + y1, and straight lines in between.
TEST(LiquidFilter, TypeMixesTheStageOutputs) {
  struct Case {
    double type;
    std::array<double, 5> weights; // input, stage 1 .. stage 4
  };
  const Case cases[] = {
      {0.0, {0, 0, 0, 0, 1}},       {0.25, {0, 1, -1, 0, 0.5}}, {0.5, {0, 2, -2, 0, 0}},
      {0.75, {0.5, 0, -0.5, 0, 0}}, {1.0, {1, -2, 1, 0, 0}},
  };
  constexpr double kCutoffHz = 1000;
  for (const Case& c : cases) {
    for (const double frequencyHz : {100.0, 1000.0, 5000.0}) {
      const std::complex<double> stage = fe_test::OnePoleLowPass(frequencyHz, kCutoffHz, kRate2x);
      std::complex<double> expected = 0.0;
      std::complex<double> power = 1.0;
      for (const double weight : c.weights) {
        expected += weight * power;
        power *= stage;
      }
      fe::LiquidFilter liquid;
      fe_test::PrepareFlavor(liquid, kRate2x, {kCutoffHz, 0.0, c.type});
      EXPECT_NEAR(fe_test::ToneGainDb(liquid, frequencyHz, kSmallAmplitude), fe_test::ResponseDb(expected),
                  kLandmarkToleranceDb)
          << "type " << c.type << " at " << frequencyHz << " Hz";
    }
  }
}

// The input gain 1 + 0.85 k rises with the feedback k, so the pass band keeps its level as PEAK grows
// (a plain ladder loses 1 / (1 + k), -14 dB at PEAK 0.8). Once k passes the ladder's limit of 4 (just
// above PEAK 0.8) the filter sings at its cutoff, held in bounds by the feedback saturation.
TEST(LiquidFilter, PeakHoldsTheLevelThenSelfOscillates) {
  for (const double peak : {0.0, 0.5, 0.8}) {
    fe::LiquidFilter liquid;
    fe_test::PrepareFlavor(liquid, kRate2x, {1000, peak, 0.0});
    EXPECT_NEAR(fe_test::ToneGainDb(liquid, 50, kSmallAmplitude), 0.0, kLevelHoldDb) << peak;
    fe_test::PrepareFlavor(liquid, kRate2x, {1000, peak, 0.0});
    EXPECT_LT(fe_test::RingAfterImpulse(liquid).peakAbs, kDecayedAbs) << peak;
  }

  struct Case {
    double cutoffHz;
    double peak;
    double type;
  };
  const Case cases[] = {
      {200, 1.0, 0.0}, {1000, 1.0, 0.0}, {5000, 1.0, 0.0}, {1000, 0.95, 0.5}, {1000, 1.0, 1.0}};
  for (const Case& c : cases) {
    fe::LiquidFilter liquid;
    fe_test::PrepareFlavor(liquid, kRate2x, {c.cutoffHz, c.peak, c.type});
    const fe_test::Ringing ringing = fe_test::RingAfterImpulse(liquid);
    EXPECT_GT(ringing.peakAbs, kOscillatingAbs) << c.cutoffHz << " peak " << c.peak << " type " << c.type;
    EXPECT_LT(ringing.overallMaxAbs, 2.0) << c.cutoffHz << " peak " << c.peak << " type " << c.type;
    EXPECT_NEAR(ringing.frequencyHz, c.cutoffHz, kPitchTolerance * c.cutoffHz)
        << c.cutoffHz << " peak " << c.peak << " type " << c.type;
  }
}

// Through the whole engine at 48 kHz the four-pole low-pass, band-pass and high-pass keep the class's shape.
TEST(LiquidFilter, EngineRendersTheSameShape) {
  struct Case {
    fe_test::ParamList values;
    std::vector<double> frequenciesHz;
  };
  const Case cases[] = {
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0.5}, {fe::kParamType, 0}}, {100, 1000, 3000}},
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0.2}, {fe::kParamType, 0.5}}, {1000, 150, 6000}},
      {{{fe::kParamCutoff, 600}, {fe::kParamPeak, 0}, {fe::kParamType, 1}, {fe::kParamProcessing, 0}},
       {5000, 600, 250}},
  };
  for (const Case& c : cases) {
    fe_test::ExpectEngineMatchesClass(fe::kFlavorLiquid, c.values, c.frequenciesHz, kEngineToleranceDb);
  }
}

} // namespace
