#include "engine/flavors/sand_filter.h"

#include "engine/params.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

using fe_test::kRate2x;

// Halfband passband ripple, dither and float samples; the measured gap is under 0.03 dB.
constexpr double kEngineToleranceDb = 0.1;

// Small enough that the integrators' saturation stays out of the way of the small-signal response.
constexpr double kSmallAmplitude = 0.001;
constexpr double kLandmarkToleranceDb = 0.1;
constexpr double kNotchDepthDb = -40.0;
constexpr double kDecayedAbs = 1e-6;

double SandGainDb(double cutoffHz, double peak, double type, double frequencyHz) {
  fe::SandFilter sand;
  fe_test::PrepareFlavor(sand, kRate2x, {cutoffHz, peak, type});
  return fe_test::ToneGainDb(sand, frequencyHz, kSmallAmplitude);
}

// A two-pole state-variable filter with damping 1.4 at PEAK 0 and 0.035 at PEAK 1; TYPE weights the
// high-pass by min(1, 2 TYPE) and the low-pass by min(1, 2 (1 - TYPE)), so TYPE 0.5 is their sum: a notch.
TEST(SandFilter, ResponseFollowsTheStateVariablePrototype) {
  struct Case {
    double peak;
    double type;
    double damping;
    double highWeight;
    double lowWeight;
  };
  const Case cases[] = {
      {0.0, 0.0, 1.4, 0.0, 1.0},
      {0.0, 1.0, 1.4, 1.0, 0.0},
      {0.0, 0.25, 1.4, 0.5, 1.0},
      {0.0, 0.75, 1.4, 1.0, 0.5},
      {1.0, 0.0, 0.035, 0.0, 1.0},
      {1.0, 1.0, 0.035, 1.0, 0.0},
      {0.5, 0.0, 1.4 * (1 - std::pow(0.5, 1.8)) + 0.035 * std::pow(0.5, 1.8), 0.0, 1.0},
  };
  constexpr double kCutoffHz = 1000;
  for (const Case& c : cases) {
    for (const double frequencyHz : {100.0, 500.0, 1000.0, 2000.0, 10000.0}) {
      const fe_test::StateVariableResponse prototype =
          fe_test::StateVariable(frequencyHz, kCutoffHz, kRate2x, c.damping);
      const double expected =
          fe_test::ResponseDb(c.highWeight * prototype.high + c.lowWeight * prototype.low);
      EXPECT_NEAR(SandGainDb(kCutoffHz, c.peak, c.type, frequencyHz), expected, kLandmarkToleranceDb)
          << "peak " << c.peak << " type " << c.type << " at " << frequencyHz << " Hz";
    }
  }
}

// TYPE 0.5 cancels the cutoff frequency while both sides pass; even the sharpest resonance never rings on.
TEST(SandFilter, NotchAtHalfTypeAndNoSelfOscillation) {
  for (const double cutoffHz : {200.0, 1000.0, 5000.0}) {
    EXPECT_LT(SandGainDb(cutoffHz, 0.0, 0.5, cutoffHz), kNotchDepthDb) << cutoffHz;
    EXPECT_NEAR(SandGainDb(cutoffHz, 0.0, 0.5, cutoffHz / 8.0), 0.0, 0.5) << cutoffHz;
    EXPECT_NEAR(SandGainDb(cutoffHz, 0.0, 0.5, cutoffHz * 8.0), 0.0, 0.5) << cutoffHz;

    fe::SandFilter sand;
    fe_test::PrepareFlavor(sand, kRate2x, {cutoffHz, 1.0, 0.0});
    EXPECT_LT(fe_test::RingAfterImpulse(sand).peakAbs, kDecayedAbs) << cutoffHz;
  }
}

// The shaper (and every integrator input) is a tanh whose centre sits 0.0125 off zero, shifted back so
// that 0 maps to exactly 0: silence stays silent, but a swing is not mirror-symmetric (even harmonics).
TEST(SandFilter, BiasedCurvePassesThroughZero) {
  fe::SandFilter sand;
  EXPECT_EQ(sand.Shape(0.0), 0.0);
  for (const double x : {0.1, 0.5, 1.0}) {
    const double expected = (std::tanh(1.5 * (x + 0.0125)) - std::tanh(1.5 * 0.0125)) / 1.5;
    EXPECT_NEAR(sand.Shape(x), expected, 2e-6) << x;
    EXPECT_GT(std::fabs(sand.Shape(x) + sand.Shape(-x)), 1e-4) << x;
  }

  fe_test::PrepareFlavor(sand, kRate2x, {1000, 1.0, 0.3});
  double largest = 0.0;
  fe_test::RunFlavor(
      sand, 10000, [](long) { return 0.0; },
      [&](long, double y) { largest = std::max(largest, std::fabs(y)); });
  EXPECT_EQ(largest, 0.0);
}

// Through the whole engine at 48 kHz the low-pass, notch and high-pass keep the shape of the class.
TEST(SandFilter, EngineRendersTheSameShape) {
  struct Case {
    fe_test::ParamList values;
    std::vector<double> frequenciesHz;
  };
  const Case cases[] = {
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0.9}, {fe::kParamType, 0}}, {200, 1000, 4000}},
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0}, {fe::kParamType, 0.5}}, {200, 700, 1400, 4000}},
      {{{fe::kParamCutoff, 2000}, {fe::kParamPeak, 0.3}, {fe::kParamType, 1}, {fe::kParamProcessing, 0}},
       {8000, 2000, 500}},
  };
  for (const Case& c : cases) {
    fe_test::ExpectEngineMatchesClass(fe::kFlavorSand, c.values, c.frequenciesHz, kEngineToleranceDb);
  }
}

} // namespace
