#include "engine/engine.h"
#include "engine/flavors/comb_filter.h"
#include "engine/params.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace fe {
namespace {

constexpr double kRateHz = 96000.0;
// Relative; the line's compensation for the damping low-pass's delay is a low-frequency estimate, so
// the ring runs a little sharp at high pitches (about 0.5 % at 3 kHz).
constexpr double kPitchTolerance = 0.01;
constexpr double kDecayPerPeriodTolerance = 0.02; // absolute, on the per-period amplitude ratio
// A quiet strike keeps the loop's saturation in its linear range.
constexpr double kQuietStrike = 0.05;

std::vector<double> StrikeAndRing(double cutoffHz, double peakNorm, double seconds) {
  fe_test::FlavorRig<CombFilter> rig(kRateHz, cutoffHz, peakNorm, 0.0);
  rig.flavor.Reset();
  // Let the 4 ms input fade-in pass first: it would also fade the burst.
  for (int n = 0; n < static_cast<int>(0.01 * kRateHz); ++n) {
    rig.Step(0.0);
  }
  rig.flavor.Strike(kQuietStrike);
  return rig.Run(std::vector<double>(static_cast<std::size_t>(seconds * kRateHz), 0.0));
}

// Lag of the autocorrelation maximum near `guess`, refined by a parabola through its neighbours.
double PeriodSamples(const std::vector<double>& x, std::size_t begin, std::size_t length, double guess) {
  const auto correlation = [&](std::size_t lag) {
    double sum = 0.0;
    for (std::size_t n = begin; n < begin + length; ++n) {
      sum += x[n] * x[n + lag];
    }
    return sum;
  };
  std::size_t best = 0;
  double bestValue = -1e300;
  for (auto lag = static_cast<std::size_t>(0.8 * guess); lag <= static_cast<std::size_t>(1.2 * guess);
       ++lag) {
    const double value = correlation(lag);
    if (value > bestValue) {
      bestValue = value;
      best = lag;
    }
  }
  const double before = correlation(best - 1);
  const double after = correlation(best + 1);
  return static_cast<double>(best) + 0.5 * (before - after) / (before - 2.0 * bestValue + after);
}

TEST(CombFilter, StrikeRingsAtThePitchOfTheCutoff) {
  struct Case {
    double cutoffHz;
    double expectedPitchHz;
  };
  const Case cases[] = {{110.0, 110.0}, {440.0, 440.0}, {1000.0, 1000.0}, {3000.0, 3000.0}, {10.0, 25.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cutoffHz);
    const std::vector<double> out = StrikeAndRing(c.cutoffHz, 0.9, 0.5);
    const double expectedPeriod = kRateHz / c.expectedPitchHz;
    const auto begin = static_cast<std::size_t>(3.0 * expectedPeriod);
    const double period =
        PeriodSamples(out, begin, static_cast<std::size_t>(4.0 * expectedPeriod), expectedPeriod);
    EXPECT_NEAR(kRateHz / period, c.expectedPitchHz, kPitchTolerance * c.expectedPitchHz);
  }
}

TEST(CombFilter, RingOutDecaysWithFeedbackSetByPeak) {
  struct Case {
    const char* name;
    double peakNorm;
    int firstPeriod;
    int lastPeriod;
    double expectedDecayPerPeriod; // feedback times the damping low-pass's gain at the pitch
  };
  const Case cases[] = {
      {"PEAK 0: feedback 0.3", 0.0, 2, 5, 0.3 * 0.995},
      {"PEAK 0.5: feedback 0.76", 0.5, 5, 25, 0.7617 * 0.995},
      {"PEAK 0.8: feedback 0.94", 0.8, 40, 120, 0.9413 * 0.995},
      {"PEAK 1: feedback above 1, held by the saturation", 1.0, 400, 600, 1.0},
  };
  constexpr double kCutoffHz = 480.0;
  const auto period = static_cast<std::size_t>(kRateHz / kCutoffHz);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> out = StrikeAndRing(kCutoffHz, c.peakNorm, 1.5);
    const auto first = static_cast<std::size_t>(c.firstPeriod) * period;
    const auto last = static_cast<std::size_t>(c.lastPeriod) * period;
    ASSERT_LE(last + period, out.size());
    const double early = fe_test::Rms(fe_test::Slice(out, first, first + period));
    const double late = fe_test::Rms(fe_test::Slice(out, last, last + period));
    ASSERT_GT(early, 0.0);
    const double decay = std::pow(late / early, 1.0 / (c.lastPeriod - c.firstPeriod));
    EXPECT_NEAR(decay, c.expectedDecayPerPeriod, kDecayPerPeriodTolerance);
  }
}

// Through the engine with silent input: PING and notes make COMB ring at the pitch of CUTOFF, except that
// with SOURCE WAVE the modulation's strikes (a note-on included) never reach it.
TEST(CombFilter, EngineStrikesRingAtCutoffPitchUnlessTheWaveSourceSendsThem) {
  constexpr double kEngineRateHz = 48000.0;
  constexpr int kBlockFrames = 240;
  constexpr double kCutoffHz = 480.0;
  // The decimator and the loop's damping keep only the burst's low harmonics: about 0.006 RMS rings on.
  constexpr double kRingingRms = 1e-3;
  constexpr double kQuietRms = 1e-4; // only the renderer's dither circulates
  struct Case {
    const char* name;
    int source;
    std::function<void(Engine&)> strike;
    bool rings;
  };
  const Case cases[] = {
      {"PING with FOLLOW", kSourceFollow, [](Engine& e) { e.SetParam(kParamPing, 1.0); }, true},
      {"PING with WAVE", kSourceWave, [](Engine& e) { e.SetParam(kParamPing, 1.0); }, true},
      {"note-on with FOLLOW", kSourceFollow, [](Engine& e) { e.NoteOn(60, 1.0); }, true},
      {"note-on with WAVE", kSourceWave, [](Engine& e) { e.NoteOn(60, 1.0); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    fe_test::PrepareWith(engine, kEngineRateHz, kBlockFrames,
                         {{kParamFlavor, kFlavorComb},
                          {kParamCutoff, kCutoffHz},
                          {kParamPeak, 0.9},
                          {kParamType, 0.0},
                          {kParamSource, c.source},
                          {kParamMove, 0.0}});
    // Past the 4 ms input fade-in that follows Reset.
    std::vector<float> leftOut(2400, 0.0f);
    std::vector<float> rightOut = leftOut;
    fe_test::RenderInPlace(engine, leftOut, rightOut, kBlockFrames);

    c.strike(engine);
    leftOut.assign(9600, 0.0f);
    rightOut = leftOut;
    fe_test::RenderInPlace(engine, leftOut, rightOut, kBlockFrames);
    const std::vector<double> left(leftOut.begin(), leftOut.end());
    const double rms = fe_test::Rms(left, 1200);
    if (!c.rings) {
      EXPECT_LT(rms, kQuietRms);
      continue;
    }
    EXPECT_GT(rms, kRingingRms);
    const double expectedPeriod = kEngineRateHz / kCutoffHz;
    const double period =
        PeriodSamples(left, 1200, static_cast<std::size_t>(8.0 * expectedPeriod), expectedPeriod);
    EXPECT_NEAR(kEngineRateHz / period, kCutoffHz, kPitchTolerance * kCutoffHz);
  }
}

} // namespace
} // namespace fe
