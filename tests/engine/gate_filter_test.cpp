/*
 * Tests the gate flavor's envelope in two ways. One drives a GateFilter through FlavorRig at 96
 * kHz with a DC input at TYPE 1, so each output sample can be turned back into the envelope level.
 * The other runs a whole Engine at 48 kHz on a 300 Hz tone. There the output must stay silent
 * until a PING, strike, note or pad strike opens the gate, and go silent again once the tail has
 * run out.
 */
#include "engine/engine.h"
#include "engine/flavors/gate_filter.h"
#include "engine/params.h"
#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace fe {
namespace {

constexpr double kRateHz = 96000.0;
// Each measured time constant may differ from the expected one by at most 2% of the expected
// value.
constexpr double kTimeConstantTolerance = 0.02; // relative

enum class Phase { Attack, Release };

struct EnvelopeTimeCase {
  const char* name;
  double tail;
  double shape;
  Phase phase;
  // Unused for attacks, which are measured from the first sample after the strike.
  double fromLevel; // release: where the measurement starts
  double expectedSeconds;
};

// At TYPE 1 the cutoff stays put and the level gate is env * (0.6 + 0.4 * env). With a DC input the
// filter rests at its fixed point (low = input), so the output reveals the envelope exactly.
double EnvelopeFromOutput(double output) {
  // Solves output = 0.6e + 0.4e² for e. For example, output 1 gives sqrt(1.96) = 1.4, so e = (1.4
  // − 0.6) / 0.8 = 1, and output 0 gives e = 0.
  return (-0.6 + std::sqrt(0.36 + 1.6 * output)) / 0.8;
}

TEST(GateFilter, EnvelopeTimeConstantsFollowTailAndShape) {
  const EnvelopeTimeCase cases[] = {
      {"sharp attack", 1.0, 1.0, Phase::Attack, 0.0, 0.00018},
      {"soft attack", 1.0, 0.0, Phase::Attack, 0.0, 0.0012},
      {"shape 1 release, tail 1", 1.0, 1.0, Phase::Release, 0.5, 0.06},
      {"shape 1 release, longest tail", 4.0, 1.0, Phase::Release, 0.5, 0.24},
      {"shape 1 release, shortest tail", 0.25, 1.0, Phase::Release, 0.5, 0.015},
      {"shape 1 release is level-independent", 1.0, 1.0, Phase::Release, 0.01, 0.06},
      {"shape 0 release, nearly closed", 1.0, 0.0, Phase::Release, 0.002, 0.61},
      {"shape 0 release, nearly closed, tail 2", 2.0, 0.0, Phase::Release, 0.002, 1.22},
      {"shape 0 release, fully open", 1.0, 0.0, Phase::Release, 1.0, 0.06},
      {"tail above range clamps to 4", 10.0, 1.0, Phase::Release, 0.5, 0.24},
      {"tail below range clamps to 0.25", 0.0, 1.0, Phase::Release, 0.5, 0.015},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cutoff 1000 Hz, PEAK 0, TYPE 1: the output then follows only the level gate.
    fe_test::FlavorRig<GateFilter> rig(kRateHz, 1000.0, 0.0, 1.0);
    rig.flavor.SetParam(kParamGateTail, c.tail);
    rig.flavor.SetParam(kParamGateShape, c.shape);
    rig.flavor.Reset();
    for (int n = 0; n < static_cast<int>(0.05 * kRateHz); ++n) {
      ASSERT_EQ(rig.Step(1.0), 0.0) << "a closed gate at TYPE 1 is silent";
    }
    rig.flavor.Strike(1.0);

    // Distance still to travel: to the target while attacking, to zero while releasing.
    const auto distance = [&](double level) { return c.phase == Phase::Attack ? 1.0 - level : level; };
    double start = EnvelopeFromOutput(rig.Step(1.0));
    const int maxSamples = static_cast<int>(20.0 * kRateHz);
    if (c.phase == Phase::Release) {
      // The attack ends by jumping onto its target from within 0.0001 of it.
      int n = 0;
      // The counter n is shared with the next loop, so maxSamples bounds the whole wait: the
      // attack finishing plus the fall to fromLevel.
      while (EnvelopeFromOutput(rig.Step(1.0)) < 0.99995 && n++ < maxSamples) {
      }
      start = 1.0;
      while (start > c.fromLevel && n++ < maxSamples) {
        start = EnvelopeFromOutput(rig.Step(1.0));
      }
      ASSERT_LT(n, maxSamples);
    }

    // A short window, so a level-dependent release changes little across it.
    const int window = std::max(4, static_cast<int>(0.05 * c.expectedSeconds * kRateHz));
    double end = start;
    for (int k = 0; k < window; ++k) {
      end = EnvelopeFromOutput(rig.Step(1.0));
    }
    // For an exponential, distance shrinks by exp(window / (rate × tau)), so tau = window / (rate
    // × ln(start/end)). With 288 samples and tau 0.06 s the ratio is exp(0.05).
    const double measuredSeconds = window / (kRateHz * std::log(distance(start) / distance(end)));
    EXPECT_NEAR(measuredSeconds, c.expectedSeconds, kTimeConstantTolerance * c.expectedSeconds);
  }
}

TEST(GateFilter, StrikeBelowTheCurrentLevelLandsOnItsTargetAtOnce) {
  struct Case {
    const char* name;
    double firstAmount;
    double secondAmount;
    double expectedLevel; // on the sample right after the second strike
  };
  const Case cases[] = {
      {"amount 0 shuts an open gate", 1.0, 0.0, 0.0},
      {"a weaker strike drops to its level", 1.0, 0.3, 0.3},
      {"amounts clamp to 0..1", 2.0, -1.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fe_test::FlavorRig<GateFilter> rig(kRateHz, 1000.0, 0.0, 1.0);
    rig.flavor.Reset();
    for (int n = 0; n < static_cast<int>(0.05 * kRateHz); ++n) {
      rig.Step(1.0);
    }
    rig.flavor.Strike(c.firstAmount);
    // Gives the first strike 1920 samples to raise the envelope before the second, weaker strike
    // arrives.
    for (int n = 0; n < static_cast<int>(0.02 * kRateHz); ++n) {
      rig.Step(1.0);
    }
    rig.flavor.Strike(c.secondAmount);
    // A target below the current level is reached on the very next sample, with no release glide.
    EXPECT_NEAR(EnvelopeFromOutput(rig.Step(1.0)), c.expectedLevel, 1e-9);
  }
}

TEST(GateFilter, EngineGateStaysShutUntilAStrikeAndClosesAfterItsTail) {
  constexpr double kEngineRateHz = 48000.0;
  constexpr int kBlockFrames = 256;
  constexpr float kSilenceLevel = 1e-6f;
  constexpr double kOpenRms = 0.05;
  struct Case {
    const char* name;
    double typeNorm;
    std::function<void(Engine&)> strike;
  };
  const Case cases[] = {
      {"PING at TYPE 0.5", 0.5, [](Engine& e) { e.SetParam(kParamPing, 1.0); }},
      {"engine strike at TYPE 0.75", 0.75, [](Engine& e) { e.Strike(1.0); }},
      {"note-on at TYPE 1", 1.0, [](Engine& e) { e.NoteOn(60, 1.0); }},
      {"strike pad at TYPE 1", 1.0, [](Engine& e) { e.PerformStrike(1.0); }},
  };
  // 14400 frames is 0.3 s at 48 kHz.
  constexpr std::size_t kToneFrames = 14400;
  std::vector<float> tone(kToneFrames);
  for (std::size_t n = 0; n < kToneFrames; ++n) {
    tone[n] = static_cast<float>(
        0.5 * std::sin(2.0 * std::numbers::pi * 300.0 * static_cast<double>(n) / kEngineRateHz));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    fe_test::PrepareWith(engine, kEngineRateHz, kBlockFrames,
                         {{kParamFlavor, kFlavorGate},
                          {kParamType, c.typeNorm},
                          {kParamPingSense, 0.0}, // no triggers from the input's own envelope
                          {kParamGateTail, 0.25},
                          {kParamGateShape, 1.0}}); // release time constant 15 ms at every level
    const std::vector<float> silence(kToneFrames, 0.0f);

    std::vector<float> left = tone;
    std::vector<float> right = tone;
    fe_test::RenderInPlace(engine, left, right, kBlockFrames);
    EXPECT_LE(fe_test::MaxAbsDifference(left, silence), kSilenceLevel);
    EXPECT_LE(fe_test::MaxAbsDifference(right, silence), kSilenceLevel);

    c.strike(engine);
    // The gate is checked open over the first 1200 frames (25 ms) after the strike.
    left.assign(tone.begin(), tone.begin() + 1200);
    right = left;
    fe_test::RenderInPlace(engine, left, right, kBlockFrames);
    EXPECT_GT(fe_test::Rms(left), kOpenRms);
    EXPECT_GT(fe_test::Rms(right), kOpenRms);

    // 35 time constants later the envelope has fallen below its floor and is 0 again.
    left = tone;
    right = tone;
    fe_test::RenderInPlace(engine, left, right, kBlockFrames);
    // Only the last 2400 frames (50 ms) of the second pass must be silent, which leaves the first
    // part of the pass for the release to fall through.
    constexpr std::size_t kClosedFrom = kToneFrames - 2400;
    EXPECT_LE(fe_test::MaxAbsDifference(left, silence, kClosedFrom), kSilenceLevel);
    EXPECT_LE(fe_test::MaxAbsDifference(right, silence, kClosedFrom), kSilenceLevel);
  }
}

} // namespace
} // namespace fe
