#include "engine/flavors/chaos_filter.h"

#include "engine/params.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace {

using fe_test::kRate4x;

// Halfband passband ripple, dither and float samples; the measured gap is under 0.03 dB.
constexpr double kEngineToleranceDb = 0.1;

constexpr double kSmallAmplitude = 0.001;
constexpr double kLandmarkToleranceDb = 0.05;
constexpr double kDecayedAbs = 1e-6;
constexpr double kOscillatingAbs = 0.05;
// Each soft-limited integrator output stays below 0.55 in magnitude, and the result mixes two of them.
constexpr double kLimiterCeiling = 0.55;

// Below the resonance threshold the filter is a two-pole state-variable filter with damping
// 2 (1 - (0.8 p + 0.2) p)^2; TYPE fades low-pass into band-pass between 0.4 and 0.6.
TEST(ChaosFilter, TypeFadesLowPassIntoBandPass) {
  struct Case {
    double peak;
    double type;
    double bandWeight;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0}, {0.0, 0.4, 0.0}, {0.0, 0.5, 0.5}, {0.0, 0.6, 1.0},
      {0.0, 1.0, 1.0}, {0.5, 0.0, 0.0}, {0.5, 1.0, 1.0},
  };
  constexpr double kCutoffHz = 1000;
  for (const Case& c : cases) {
    const double q = 1.0 - (0.8 * c.peak + 0.2) * c.peak;
    for (const double frequencyHz : {100.0, 1000.0, 5000.0}) {
      const fe_test::StateVariableResponse prototype =
          fe_test::StateVariable(frequencyHz, kCutoffHz, kRate4x, 2.0 * q * q);
      const std::complex<double> expected =
          (1.0 - c.bandWeight) * prototype.low + c.bandWeight * prototype.band;
      fe::ChaosFilter chaos;
      fe_test::PrepareFlavor(chaos, kRate4x, {kCutoffHz, c.peak, c.type});
      EXPECT_NEAR(fe_test::ToneGainDb(chaos, frequencyHz, kSmallAmplitude), fe_test::ResponseDb(expected),
                  kLandmarkToleranceDb)
          << "peak " << c.peak << " type " << c.type << " at " << frequencyHz << " Hz";
    }
  }
}

// The damping turns negative once PEAK passes 0.9 - 0.2 BITE, so BITE lets a lower PEAK sing; the soft
// limiters hold the oscillation, and even a huge kick, below their ceiling.
TEST(ChaosFilter, BiteLowersTheSelfOscillationThreshold) {
  struct Case {
    double peak;
    double bite;
    bool oscillates;
  };
  const Case cases[] = {
      {0.85, 0.0, false}, {0.85, 1.0, true}, {0.75, 1.0, false},
      {0.95, 0.0, true},  {1.0, 0.0, true},  {1.0, 1.0, true},
  };
  for (const Case& c : cases) {
    for (const double cutoffHz : {200.0, 2000.0}) {
      fe::ChaosFilter chaos;
      chaos.SetParam(fe::kParamChaosBite, c.bite);
      fe_test::PrepareFlavor(chaos, kRate4x, {cutoffHz, c.peak, 0.0});
      const fe_test::Ringing ringing = fe_test::RingAfterImpulse(chaos, 10.0);
      EXPECT_LE(ringing.overallMaxAbs, kLimiterCeiling) << "peak " << c.peak << " bite " << c.bite;
      if (c.oscillates) {
        EXPECT_GT(ringing.peakAbs, kOscillatingAbs)
            << "peak " << c.peak << " bite " << c.bite << " " << cutoffHz;
      } else {
        EXPECT_LT(ringing.peakAbs, kDecayedAbs) << "peak " << c.peak << " bite " << c.bite << " " << cutoffHz;
      }
    }
  }
}

// BITE also steepens the drive shaper, tanh((1 + 2b) x) / (1 + 2b), so its ceiling 1 / (1 + 2b) reveals the
// smoothed bite. Reset jumps to the target; Update follows it with a 5 ms time constant counted in control
// ticks, whatever the control interval. Values outside 0..1 are clamped.
TEST(ChaosFilter, BiteIsSmoothedOverFiveMilliseconds) {
  const auto smoothedBite = [](fe::ChaosFilter& chaos) { return (1.0 / chaos.Shape(100.0) - 1.0) / 2.0; };
  constexpr double kBiteTolerance = 1e-9;

  struct Case {
    double target;
    int controlInterval;
    double afterFiveMs;
  };
  const Case cases[] = {
      {1.0, 8, 1.0 - std::exp(-1.0)},
      {1.0, 2, 1.0 - std::exp(-1.0)},
      {2.0, 8, 1.0 - std::exp(-1.0)},
      {-1.0, 8, 0.0},
  };
  for (const Case& c : cases) {
    fe::ChaosFilter chaos;
    fe_test::PrepareFlavor(chaos, kRate4x, {1000, 0.5, 0.0}, c.controlInterval);
    EXPECT_EQ(chaos.Shape(0.25), fe::FastTanh(0.25));
    chaos.SetParam(fe::kParamChaosBite, c.target);
    EXPECT_NEAR(smoothedBite(chaos), 0.0, kBiteTolerance) << "the shaper waits for a control tick";

    const int ticksInFiveMs = static_cast<int>(std::lround(0.005 * kRate4x / c.controlInterval));
    for (int tick = 0; tick < ticksInFiveMs; ++tick) {
      chaos.Update();
    }
    EXPECT_NEAR(smoothedBite(chaos), c.afterFiveMs, kBiteTolerance)
        << c.target << " every " << c.controlInterval;

    chaos.Reset();
    EXPECT_NEAR(smoothedBite(chaos), std::clamp(c.target, 0.0, 1.0), kBiteTolerance) << c.target;
    EXPECT_NEAR(chaos.Shape(1e-6), 1e-6, 1e-15) << "slope 1 at the origin at any bite";
  }
}

// Through the whole engine at 48 kHz, at either PROCESSING setting (CHAOS always runs at 4x).
TEST(ChaosFilter, EngineRendersTheSameShape) {
  struct Case {
    fe_test::ParamList values;
    std::vector<double> frequenciesHz;
  };
  const Case cases[] = {
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0.5}, {fe::kParamType, 0}}, {100, 1000, 4000}},
      {{{fe::kParamCutoff, 1000}, {fe::kParamPeak, 0.5}, {fe::kParamType, 1}, {fe::kParamProcessing, 0}},
       {1000, 100, 4000}},
  };
  for (const Case& c : cases) {
    fe_test::ExpectEngineMatchesClass(fe::kFlavorChaos, c.values, c.frequenciesHz, kEngineToleranceDb);
  }
}

// CHAOS needs 4x oversampling, so even at PROCESSING 0 its wet path is 46 samples late, like its dry path:
// an impulse through a wide-open low-pass comes out 46 samples later (plus under a sample of the filter's
// own delay), not the 31 of 2x.
TEST(ChaosFilter, WetPathLatencyIs46SamplesAtEitherProcessing) {
  constexpr int kImpulseFrame = 100;
  for (const double processing : {0.0, 1.0}) {
    fe::Engine engine;
    fe_test::PrepareWith(engine, fe_test::kEngineRateHz, 256,
                         {{fe::kParamFlavor, fe::kFlavorChaos},
                          {fe::kParamProcessing, processing},
                          {fe::kParamDrive, 0},
                          {fe::kParamCutoff, 20000},
                          {fe::kParamPeak, 0}});
    EXPECT_EQ(engine.OversamplingFactor(), 4) << processing;
    std::vector<float> left(1024, 0.0f);
    left[kImpulseFrame] = 0.1f;
    std::vector<float> right = left;
    fe_test::RenderInPlace(engine, left, right, 256);
    const auto loudest = std::max_element(left.begin(), left.end(),
                                          [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    const long delay = std::distance(left.begin(), loudest) - kImpulseFrame;
    EXPECT_GE(delay, 46) << processing;
    EXPECT_LE(delay, 47) << processing;
  }
}

// Through the engine, CHAOS BITE reaches both instances while audio runs: at PEAK 0.85 the filter is quiet
// with BITE 0, and starts singing from the engine's dither alone once BITE is turned up.
TEST(ChaosFilter, EngineBiteStartsTheSelfOscillation) {
  fe::Engine engine;
  fe_test::PrepareWith(
      engine, fe_test::kEngineRateHz, 512,
      {{fe::kParamFlavor, fe::kFlavorChaos}, {fe::kParamCutoff, 1000}, {fe::kParamPeak, 0.85}});
  // The peaks of both channels over the second half of a stretch of silence.
  const auto channelPeaks = [&engine](int frames) {
    std::vector<float> left(static_cast<std::size_t>(frames), 0.0f);
    std::vector<float> right = left;
    fe_test::RenderInPlace(engine, left, right, 512);
    float peaks[2] = {0.0f, 0.0f};
    for (std::size_t i = left.size() / 2; i < left.size(); ++i) {
      peaks[0] = std::max(peaks[0], std::fabs(left[i]));
      peaks[1] = std::max(peaks[1], std::fabs(right[i]));
    }
    return std::pair{peaks[0], peaks[1]};
  };
  const auto [quietLeft, quietRight] = channelPeaks(48000);
  EXPECT_LT(std::max(quietLeft, quietRight), 1e-3f);
  engine.SetParam(fe::kParamChaosBite, 1.0);
  const auto [bittenLeft, bittenRight] = channelPeaks(96000);
  EXPECT_GT(std::min(bittenLeft, bittenRight), kOscillatingAbs);
}

} // namespace
