// The perform section through the engine: each effect's render compared with the render of an engine
// that reaches the same sound through ordinary parameters.

#include "tests/engine/support/engine_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fe_test::DefaultValues;
using fe_test::MaxDifference;
using fe_test::PreparedEngine;
using fe_test::Render;
using fe_test::Seconds;

// Moving the positions, setting a tempo and striking at velocity 0 must change nothing while no
// perform effect is held.
TEST(PerformThroughEngine, DefaultsLeaveEveryFlavorUntouched) {
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(0.15), 21);
  for (int flavor = 0; flavor < fe::kFlavorCount; ++flavor) {
    SCOPED_TRACE(fe::kFlavorNames[static_cast<std::size_t>(flavor)]);
    fe_test::ParamValues values = DefaultValues();
    values[fe::kParamFlavor] = flavor;
    values[fe::kParamMove] = 0.6;
    values[fe::kParamPerfX] = 0.9; // positions alone engage nothing
    values[fe::kParamPerfWahPos] = 0.1;

    auto performed = PreparedEngine(values);
    performed->SetTempo(97.0);
    performed->PerformStrike(0.0);

    // The reference engine gets no SetTempo and no PerformStrike, so any difference in the render
    // comes from the perform section.
    auto plain = std::make_unique<fe::Engine>();
    plain->SetParam(fe::kParamCutoff, values[fe::kParamCutoff]);
    plain->Prepare(fe_test::kEngineRateHz, fe_test::kEngineBlock);
    fe_test::SendValues(*plain, values, fe::kParamChaosBite);

    // Exact equality: even rounding-level differences would fail here.
    EXPECT_EQ(MaxDifference(Render(*performed, input), Render(*plain, input)), 0.0);
  }
}

// Held KILL ends at a 30 Hz cutoff, TYPE 0 and no modulation, whatever the cutoff, TYPE and modulation.
TEST(PerformThroughEngine, KillHeldSoundsLikeThirtyHertzUnmodulated) {
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(1.5), 4);
  fe_test::ParamValues killed = DefaultValues();
  killed[fe::kParamCutoff] = 5000.0;
  killed[fe::kParamType] = 0.6;
  killed[fe::kParamSource] = fe::kSourceWave;
  killed[fe::kParamMove] = 1.0;
  killed[fe::kParamPerfKill] = 1.0;
  auto killedEngine = PreparedEngine(killed);

  fe_test::ParamValues reference = DefaultValues();
  reference[fe::kParamCutoff] = 30.0;
  auto referenceEngine = PreparedEngine(reference);

  const fe_test::Stereo a = Render(*killedEngine, input);
  const fe_test::Stereo b = Render(*referenceEngine, input);
  // For the first 100 ms the killed render still differs, because KILL closes over its attack.
  EXPECT_GT(MaxDifference(a, b, 0, Seconds(0.1)), 0.01) << "KILL takes about 60 ms to close";
  // In the last quarter second the renders agree despite cutoff 5000, TYPE 0.6 and full wave
  // modulation on the killed engine.
  EXPECT_LT(MaxDifference(a, b, Seconds(1.25), Seconds(1.5)), 1e-5);
}

TEST(PerformThroughEngine, DryHeldGivesTheDelayedInputAndReleasesBack) {
  struct Case {
    double processing;
    int latency;
  };
  // The delay the dry signal carries depends on processing: 46 frames at 1.0, 31 at 0.0.
  const Case cases[] = {{1.0, 46}, {0.0, 31}};
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(1.0), 9);
  // A multiple of kEngineBlock, like every event frame in this file.
  const int releaseFrame = fe_test::kEngineBlock * 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latency);
    fe_test::ParamValues values = DefaultValues();
    values[fe::kParamProcessing] = c.processing;
    values[fe::kParamDrive] = 0.7;
    auto dryEngine = PreparedEngine(values);
    // Set after PreparedEngine, so DRY is held from the first sample.
    dryEngine->SetParam(fe::kParamPerfDry, 1.0);
    const fe_test::Stereo dry = Render(*dryEngine, input, [&](fe::Engine& e, int frame) {
      if (frame == releaseFrame) {
        e.SetParam(fe::kParamPerfDry, 0.0);
      }
    });
    double worst = 0.0;
    // Checking starts at 0.2 s, well past DRY's 10 ms attack and past the latency, so the index d
    // never wraps below zero.
    for (int i = Seconds(0.2); i < releaseFrame; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const auto d = k - static_cast<std::size_t>(c.latency);
      worst = std::max(worst, static_cast<double>(std::fabs(dry.left[k] - input.left[d])));
      worst = std::max(worst, static_cast<double>(std::fabs(dry.right[k] - input.right[d])));
    }
    EXPECT_LT(worst, 1e-6);

    auto wetEngine = PreparedEngine(values);
    const fe_test::Stereo wet = Render(*wetEngine, input);
    // In the first 10 ms after release the output is still fading back from dry.
    EXPECT_GT(MaxDifference(dry, wet, releaseFrame, releaseFrame + Seconds(0.01)), 0.01);
    EXPECT_LT(MaxDifference(dry, wet, releaseFrame + Seconds(0.3), Seconds(1.0)), 1e-6)
        << "the wet path ran on all along; after the release the output is the plain engine's";
  }
}

// Held RISE sweeps the cutoff down to 300 Hz (from 1000 Hz) in four beats and pulls PEAK toward 0.6;
// after release it returns in half a beat and the output is the unperformed one again.
TEST(PerformThroughEngine, RiseSweepsInFourBeatsAtTheHostTempo) {
  struct Case {
    double tempoBpm;
  };
  const Case cases[] = {{120.0}, {200.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempoBpm);
    // Four beats last 2 s at 120 bpm and 1.2 s at 200 bpm. RISE is held 0.5 s past the end of the
    // sweep.
    const double sweepSeconds = 240.0 / c.tempoBpm;
    const double releaseSeconds = sweepSeconds + 0.5;
    const fe_test::Stereo input = fe_test::StereoNoise(Seconds(releaseSeconds + 1.0), 13);
    fe_test::ParamValues values = DefaultValues();
    values[fe::kParamPeak] = 0.6;
    auto risen = PreparedEngine(values);
    risen->SetParam(fe::kParamPerfRise, 1.0);
    // Rounded down to a multiple of kEngineBlock so the frame test in the callback can match.
    const int releaseFrame = Seconds(releaseSeconds) / fe_test::kEngineBlock * fe_test::kEngineBlock;
    const fe_test::Stereo a = Render(*risen, input, [&](fe::Engine& e, int frame) {
      // The tempo is sent on every callback, so the sweep length follows it throughout.
      e.SetTempo(c.tempoBpm);
      if (frame == releaseFrame) {
        e.SetParam(fe::kParamPerfRise, 0.0);
      }
    });

    // The reference sits at the sweep's 300 Hz bottom for the whole render.
    fe_test::ParamValues bottom = values;
    bottom[fe::kParamCutoff] = 300.0;
    const fe_test::Stereo b = Render(*PreparedEngine(bottom), input);
    const fe_test::Stereo plain = Render(*PreparedEngine(values), input);

    EXPECT_GT(MaxDifference(a, b, Seconds(sweepSeconds - 0.4), Seconds(sweepSeconds - 0.2)), 1e-3)
        << "still sweeping shortly before four beats";
    EXPECT_LT(MaxDifference(a, b, Seconds(sweepSeconds + 0.1), releaseFrame), 1e-5)
        << "at the bottom after four beats";
    // The sweep returns in half a beat, 30/bpm seconds: 0.25 s at 120 bpm.
    const int returned = releaseFrame + Seconds(30.0 / c.tempoBpm);
    // Between 100 ms and 50 ms before the return the output must still differ from the plain one.
    EXPECT_GT(MaxDifference(a, plain, returned - Seconds(0.1), returned - Seconds(0.05)), 1e-3);
    // From 0.6 s after the return to the end the output is the plain render again.
    EXPECT_LT(MaxDifference(a, plain, returned + Seconds(0.6), static_cast<int>(input.left.size())), 1e-5);
  }
}

// A perform strike adds up to 3 octaves within 1 ms and decays with 180 ms: the same render as the
// curve given as per-frame cutoff offsets.
TEST(PerformThroughEngine, PerformStrikeKicksTheCutoffAndDecays) {
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(1.5), 17);
  const int strikeFrame = fe_test::kEngineBlock * 4;
  // The second strike comes 30 blocks later, while the first is still decaying.
  const int secondFrame = strikeFrame + fe_test::kEngineBlock * 30;
  fe_test::ParamValues values = DefaultValues();
  values[fe::kParamCutoff] = 300.0;
  values[fe::kParamPeak] = 0.7;

  auto struck = PreparedEngine(values);
  const fe_test::Stereo a = Render(*struck, input, [&](fe::Engine& e, int frame) {
    if (frame == strikeFrame) {
      e.PerformStrike(1.0);
    }
    if (frame == secondFrame) {
      e.PerformStrike(0.5);
    }
  });

  // Rebuilds the strike curve frame by frame. Each strike ramps linearly over 48 frames toward
  // min(3, level + 3 × velocity). Then each frame multiplies the level by exp(−1/(0.18 × rate)),
  // and anything below 1e-6 becomes 0.
  std::vector<float> offsets(input.left.size(), 0.0f);
  const double decay = std::exp(-1.0 / (0.18 * fe_test::kEngineRateHz));
  double level = 0.0;
  double target = 0.0;
  int ramp = 0;
  double step = 0.0;
  for (int i = strikeFrame; i < static_cast<int>(offsets.size()); ++i) {
    // A strike acts from the very frame it is sent on.
    if (i == strikeFrame || i == secondFrame) {
      const double velocity = i == strikeFrame ? 1.0 : 0.5;
      target = std::min(3.0, level + 3.0 * velocity);
      ramp = 48;
      step = (target - level) / 48.0;
    }
    if (ramp > 0) {
      // The last ramp step writes the target itself, so frame strikeFrame + 47 holds exactly 3.
      level = --ramp == 0 ? target : level + step;
    } else {
      level *= decay;
      level = level < 1e-6 ? 0.0 : level;
    }
    offsets[static_cast<std::size_t>(i)] = static_cast<float>(level);
  }
  EXPECT_FLOAT_EQ(offsets[static_cast<std::size_t>(strikeFrame + 47)], 3.0f);
  // 0.18 s further on the level is 3/e ≈ 1.10.
  EXPECT_NEAR(offsets[static_cast<std::size_t>(strikeFrame + 47 + Seconds(0.18))], 3.0 / std::exp(1.0), 1e-4);

  auto shifted = PreparedEngine(values);
  const fe_test::Stereo b = Render(*shifted, input, {}, &offsets);
  // Within 1e-5 over the whole render, including the overlapping second strike.
  EXPECT_LT(MaxDifference(a, b), 1e-5);
  const fe_test::Stereo plain = Render(*PreparedEngine(values), input);
  // In the first 50 ms after the strike the output moves clearly away from the unstruck render.
  EXPECT_GT(MaxDifference(a, plain, strikeFrame, strikeFrame + Seconds(0.05)), 0.01);
}

TEST(PerformThroughEngine, PerformStrikeOnGateStrikesTheGate) {
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(0.5), 19, 0.3f);
  fe_test::ParamValues values = DefaultValues();
  values[fe::kParamFlavor] = fe::kFlavorGate;
  values[fe::kParamGateStrike] = 0.6;
  const int strikeFrame = fe_test::kEngineBlock * 3;
  // Takes a function pointer so a captureless lambda or nullptr, meaning no strike, can be passed.
  auto render = [&](void (*strike)(fe::Engine&)) {
    auto engine = PreparedEngine(values);
    return Render(*engine, input, [&](fe::Engine& e, int frame) {
      if (frame == strikeFrame && strike != nullptr) {
        strike(e);
      }
    });
  };
  const fe_test::Stereo pad = render([](fe::Engine& e) { e.PerformStrike(0.8); });
  // In the gate flavor PerformStrike must produce exactly what Strike does at the same velocity.
  EXPECT_EQ(MaxDifference(pad, render([](fe::Engine& e) { e.Strike(0.8); })), 0.0);
  // And that strike must be audible against no strike at all.
  EXPECT_GT(MaxDifference(pad, render(nullptr)), 0.01);
}

// The XY pad's commit ends the XY effect at once: once the DC blocker has settled, the output is the
// unperformed engine's, while a plain release still glides back for a quarter of a second.
TEST(PerformThroughEngine, SnapSmoothingEndsTheXyPadWithoutATail) {
  const fe_test::Stereo input = fe_test::StereoNoise(Seconds(1.0), 23);
  fe_test::ParamValues values = DefaultValues();
  values[fe::kParamPerfX] = 0.2;
  values[fe::kParamPerfY] = 0.9;
  const int commitFrame = fe_test::kEngineBlock * 40;
  // XY is held from the start and let go at commitFrame; with snap, SnapSmoothing follows the
  // release in the same callback.
  auto render = [&](bool snap) {
    auto engine = PreparedEngine(values);
    engine->SetParam(fe::kParamPerfXy, 1.0);
    return Render(*engine, input, [&](fe::Engine& e, int frame) {
      if (frame == commitFrame) {
        e.SetParam(fe::kParamPerfXy, 0.0);
        if (snap) {
          e.SnapSmoothing();
        }
      }
    });
  };
  const fe_test::Stereo plain = Render(*PreparedEngine(values), input);
  const fe_test::Stereo snapped = render(true);
  const fe_test::Stereo released = render(false);
  // While XY is held, the positions 0.2 and 0.9 change the sound.
  EXPECT_GT(MaxDifference(snapped, plain, 0, commitFrame), 0.01);
  // The window starts 0.3 s after the commit, past the quarter-second release glide.
  const int from = commitFrame + Seconds(0.3);
  const int to = commitFrame + Seconds(0.4);
  // With the snap the output already matches the plain render in that window.
  EXPECT_LT(MaxDifference(snapped, plain, from, to), 1e-5);
  // Without the snap the difference there stays above 1e-3.
  EXPECT_GT(MaxDifference(released, plain, from, to), 1e-3);
}

} // namespace
