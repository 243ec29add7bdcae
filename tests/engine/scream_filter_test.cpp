#include "engine/flavors/scream_filter.h"

#include "engine/params.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

using fe_test::kRate2x;

// Halfband passband ripple, dither and float samples; the measured gap is under 0.03 dB.
constexpr double kEngineToleranceDb = 0.1;

constexpr double kSmallAmplitude = 0.001;
constexpr double kLandmarkToleranceDb = 0.1;
constexpr double kDecayedAbs = 1e-6;
constexpr double kOscillatingAbs = 0.05;
constexpr double kPitchTolerance = 0.03;

struct DualSettings {
  double mainCutoffHz;
  double hpCutoffHz;
  double lpCutoffHz;
  double hpRes;
  double lpRes;
};

void SetDual(fe::ScreamFilter& scream, const DualSettings& dual) {
  scream.SetParam(fe::kParamScreamDual, 1.0);
  scream.SetParam(fe::kParamCutoff, dual.mainCutoffHz);
  scream.SetParam(fe::kParamScreamHpCutoff, dual.hpCutoffHz);
  scream.SetParam(fe::kParamScreamLpCutoff, dual.lpCutoffHz);
  scream.SetParam(fe::kParamScreamHpRes, dual.hpRes);
  scream.SetParam(fe::kParamScreamLpRes, dual.lpRes);
}

// Without feedback each stage is two one-pole sections (its input one-pole and one integrator) of the same
// mode, so the whole filter is two one-pole high-passes and two one-pole low-passes.
double UnresonantDb(double frequencyHz, double highPassHz, double lowPassHz) {
  const std::complex<double> high = fe_test::OnePoleHighPass(frequencyHz, highPassHz, kRate2x);
  const std::complex<double> low = fe_test::OnePoleLowPass(frequencyHz, lowPassHz, kRate2x);
  return fe_test::ResponseDb(high * high * low * low);
}

// Single mode: TYPE 0 parks the high-pass at 20 Hz with the low-pass at the cutoff, TYPE 0.5 puts both at
// the cutoff, TYPE 1 opens the low-pass to min(0.45 rate, 20 kHz); in between both move exponentially.
TEST(ScreamFilter, SingleModeTypePlacesBothStages) {
  struct Case {
    double type;
    double highPassHz;
    double lowPassHz;
  };
  constexpr double kCutoffHz = 1000;
  const Case cases[] = {
      {0.0, 20, kCutoffHz},        {0.25, 20 * std::sqrt(kCutoffHz / 20), kCutoffHz},
      {0.5, kCutoffHz, kCutoffHz}, {0.75, kCutoffHz, kCutoffHz * std::sqrt(20000 / kCutoffHz)},
      {1.0, kCutoffHz, 20000},
  };
  for (const Case& c : cases) {
    for (const double frequencyHz : {100.0, 1000.0, 5000.0}) {
      fe::ScreamFilter scream;
      fe_test::PrepareFlavor(scream, kRate2x, {kCutoffHz, 0.0, c.type});
      EXPECT_NEAR(fe_test::ToneGainDb(scream, frequencyHz, kSmallAmplitude),
                  UnresonantDb(frequencyHz, c.highPassHz, c.lowPassHz), kLandmarkToleranceDb)
          << "type " << c.type << " at " << frequencyHz << " Hz";
    }
  }
}

// Dual mode: each stage sits at its own cutoff times the modulation ratio cutoff / CUTOFF (the divisor at
// least 20 Hz), limited to 20 Hz .. 0.45 rate; PEAK and TYPE have no say.
TEST(ScreamFilter, DualModeStageCutoffsFollowTheModulation) {
  struct Case {
    double modulatedHz;
    DualSettings dual;
    double highPassHz;
    double lowPassHz;
    double probeHz;
  };
  const Case cases[] = {
      {1000, {1000, 200, 2000, 0, 0}, 200, 2000, 600},
      {2000, {1000, 200, 2000, 0, 0}, 400, 4000, 1200},
      {10, {10, 200, 2000, 0, 0}, 100, 1000, 300},
      {100, {1000, 100, 2000, 0, 0}, 20, 200, 60},
      {4000, {1000, 200, 20000, 0, 0}, 800, 0.45 * kRate2x, 30000},
  };
  for (const Case& c : cases) {
    for (const double frequencyHz : {c.highPassHz, c.probeHz, std::min(c.lowPassHz, 40000.0)}) {
      fe::ScreamFilter scream;
      SetDual(scream, c.dual);
      fe_test::PrepareFlavor(scream, kRate2x, {c.modulatedHz, 0.9, 0.7});
      EXPECT_NEAR(fe_test::ToneGainDb(scream, frequencyHz, kSmallAmplitude),
                  UnresonantDb(frequencyHz, c.highPassHz, c.lowPassHz), kLandmarkToleranceDb)
          << "modulated " << c.modulatedHz << " main " << c.dual.mainCutoffHz << " at " << frequencyHz
          << " Hz";
    }
  }
}

// High resonance makes a stage sing at its own cutoff: in single mode the low-pass stage at TYPE 0 and the
// high-pass stage at TYPE 1, both at the cutoff; in dual mode each stage by its own RES, whatever PEAK is.
// The saturating loop keeps the oscillation bounded.
TEST(ScreamFilter, ResonanceSelfOscillatesAtTheStageCutoff) {
  struct Case {
    bool dual;
    double peak;
    double type;
    DualSettings dualSettings;
    double ringHz; // 0: the impulse must die away
  };
  const Case cases[] = {
      {false, 1.0, 0.0, {}, 1000},
      {false, 1.0, 1.0, {}, 1000},
      {false, 0.8, 0.0, {}, 0},
      {true, 0.0, 0.0, {1000, 300, 3000, 1.0, 0.0}, 300},
      {true, 0.0, 0.0, {1000, 300, 3000, 0.0, 1.0}, 3000},
      {true, 1.0, 0.0, {1000, 300, 3000, 0.0, 0.0}, 0},
  };
  for (const Case& c : cases) {
    fe::ScreamFilter scream;
    if (c.dual) {
      SetDual(scream, c.dualSettings);
    }
    fe_test::PrepareFlavor(scream, kRate2x, {1000, c.peak, c.type});
    const fe_test::Ringing ringing = fe_test::RingAfterImpulse(scream);
    const std::string label = std::string(c.dual ? "dual" : "single") + " peak " + std::to_string(c.peak) +
                              " type " + std::to_string(c.type);
    if (c.ringHz == 0) {
      EXPECT_LT(ringing.peakAbs, kDecayedAbs) << label;
      continue;
    }
    EXPECT_GT(ringing.peakAbs, kOscillatingAbs) << label;
    EXPECT_LT(ringing.overallMaxAbs, 2.5) << label;
    EXPECT_NEAR(ringing.frequencyHz, c.ringHz, kPitchTolerance * c.ringHz) << label;
  }
}

// The feedback saturation weighs positive excursions 2.6 and negative ones 2, so as soon as a stage has
// feedback its loop is lopsided even for a quiet signal and adds a second harmonic; without feedback
// every curve in the path is odd and only odd harmonics appear.
TEST(ScreamFilter, AsymmetricFeedbackAddsEvenHarmonics) {
  struct Case {
    double peak;
    double type;
    double minSecondHarmonicDb;
    double maxSecondHarmonicDb;
  };
  const Case cases[] = {
      {0.0, 0.0, -400, -100},
      {0.5, 0.0, -45, 0},
      {0.5, 1.0, -50, 0},
  };
  for (const Case& c : cases) {
    fe::ScreamFilter scream;
    fe_test::PrepareFlavor(scream, kRate2x, {1000, c.peak, c.type});
    const double secondHarmonicDb = fe_test::ToneGainDb(scream, 500, 0.01, 2);
    EXPECT_GT(secondHarmonicDb, c.minSecondHarmonicDb) << "peak " << c.peak << " type " << c.type;
    EXPECT_LT(secondHarmonicDb, c.maxSecondHarmonicDb) << "peak " << c.peak << " type " << c.type;
  }
}

// The drive shaper flattens positive swings harder (tanh slope 2.2) than negative ones (1.1), each scaled
// back to slope 1 at the origin.
TEST(ScreamFilter, DriveShaperIsAsymmetric) {
  constexpr double kCurveTolerance = 2e-6;
  fe::ScreamFilter scream;
  struct Case {
    double x;
    double expected;
  };
  const Case cases[] = {
      {0.5, std::tanh(1.1) / 2.2},
      {-1.0, -std::tanh(1.1) / 1.1},
      {1e-4, 1e-4},
      {10, 1 / 2.2},
      {-10, -1 / 1.1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(scream.Shape(c.x), c.expected, kCurveTolerance) << c.x;
  }
}

// Through the whole engine at 48 kHz: the single-mode TYPE landmarks, and dual mode with its own cutoffs
// and resonances, which reach the flavor through the engine's routing and control ticks.
TEST(ScreamFilter, EngineRendersTheSameShapeInBothModes) {
  struct Case {
    fe_test::ParamList values;
    std::vector<double> frequenciesHz;
  };
  const Case cases[] = {
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0.5}, {fe::kParamType, 0.5}}, {1000, 200, 5000}},
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0.3}, {fe::kParamType, 1}, {fe::kParamProcessing, 0}},
       {5000, 300, 1000}},
      {{{fe::kParamCutoff, 1000},
        {fe::kParamScreamDual, 1},
        {fe::kParamScreamHpCutoff, 300},
        {fe::kParamScreamLpCutoff, 3000},
        {fe::kParamScreamHpRes, 0.6},
        {fe::kParamScreamLpRes, 0.4}},
       {1000, 100, 300, 3000, 9000}},
  };
  for (const Case& c : cases) {
    fe_test::ExpectEngineMatchesClass(fe::kFlavorScream, c.values, c.frequenciesHz, kEngineToleranceDb);
  }
}

} // namespace
